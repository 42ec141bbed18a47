// The C functions of the device library: handles, parameter checks, and the
// link protocol of proto/link.h behind each handle. Calls may come from more
// than one thread: the device manager fetches a readout's bytes on a worker
// thread while its window thread may still ask for the library version
// (handle 0 touches no link). Nothing here locks: calls that touch links or
// the handle table must not overlap, which the caller sees to.
#include "kolvex.h"

#include <map>
#include <memory>
#include <string>

#include "link.h"

namespace {

using kvproto::Link;

constexpr std::int32_t kLibraryVersion = 1 << 8 | 1; // 1.1: KV3_EraseDelivered

std::map<std::int32_t, std::unique_ptr<Link>>& links() {
    static std::map<std::int32_t, std::unique_ptr<Link>> table;
    return table;
}
std::int32_t lastHandle = 0;

Link* find(std::int32_t handle) {
    if (handle <= 0)
        return nullptr;
    const auto it = links().find(handle);
    return it == links().end() ? nullptr : it->second.get();
}

// A local port whose device went away may come back at its path (a USB
// adapter plugged in again, a link to a new pseudo-terminal). A numbered
// pseudo-terminal never does: its number goes to the next terminal opened,
// whoever's it is. A network line is not opened again either: the device
// server behind it decides what its port is.
bool reopenable(const std::string& target) {
    return target.find("://") == std::string::npos && target.rfind("/dev/pts/", 0) != 0;
}

// Nothing may leave the C interface as an exception.
template <typename R, typename F> R guarded(R onError, F f) noexcept {
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

std::uint8_t onLink(std::int32_t handle, std::uint8_t (Link::*op)()) {
    return guarded<std::uint8_t>(kvproto::StBadParam, [&] {
        Link* l = find(handle);
        return l ? (l->*op)() : std::uint8_t{kvproto::StBadParam};
    });
}

} // namespace

extern "C" {

KV3_API int32_t KV3_CALL KV3_Open(uint8_t port) {
    if (port < 1 || port > 8)
        return 0;
    return guarded<std::int32_t>(0, [&]() -> std::int32_t {
        const auto config = kvproto::LinkConfig::fromEnvironment();
        const std::string target = kvproto::portTarget(port);
        auto line = kvproto::openLine(target, config.timeoutMs);
        if (!line)
            return 0;
        do {
            lastHandle = lastHandle == INT32_MAX ? 1 : lastHandle + 1;
        } while (find(lastHandle));
        kvproto::Link::Reopen reopen;
        if (reopenable(target))
            reopen = [target, config] { return kvproto::openLine(target, config.timeoutMs); };
        links()[lastHandle] = std::make_unique<Link>(std::move(line), config, std::move(reopen));
        return lastHandle;
    });
}

KV3_API uint8_t KV3_CALL KV3_Connect(int32_t handle) {
    return onLink(handle, &Link::connect);
}

KV3_API uint8_t KV3_CALL KV3_Stay(int32_t handle) {
    return onLink(handle, &Link::ping);
}

KV3_API uint8_t KV3_CALL KV3_Erase(int32_t handle) {
    return onLink(handle, &Link::erase);
}

KV3_API uint8_t KV3_CALL KV3_EraseDelivered(int32_t handle) {
    return onLink(handle, &Link::eraseDelivered);
}

KV3_API uint8_t KV3_CALL KV3_Baud(int32_t handle, uint8_t code) {
    return guarded<std::uint8_t>(kvproto::StBadParam, [&] {
        Link* l = find(handle);
        return l ? l->baud(code) : std::uint8_t{kvproto::StBadParam};
    });
}

KV3_API int32_t KV3_CALL KV3_Get(int32_t handle, uint8_t selector) {
    return guarded<std::int32_t>(kvproto::StBadParam, [&]() -> std::int32_t {
        Link* l = find(handle);
        if (selector == KV3_SEL_READNEXT && l)
            return l->readNext();
        if (selector == KV3_SEL_LIBVERSION && (handle == 0 || l))
            return kLibraryVersion;
        if (!l)
            return kvproto::StBadParam;
        const kvproto::StatusBlock& s = l->status();
        switch (selector) {
        case KV3_SEL_REFRESH:
            return l->refresh();
        case KV3_SEL_SPEED:
            return s.speed;
        case KV3_SEL_PARITY:
            return s.parity;
        case KV3_SEL_WORD7:
            return s.word7;
        case KV3_SEL_ALARM:
            return s.alarm;
        case KV3_SEL_VERSION2:
            return s.version2;
        case KV3_SEL_VERSION3:
            return s.version3;
        case KV3_SEL_MEMSIZE:
            return static_cast<std::int32_t>(s.cells);
        case KV3_SEL_USED:
            return static_cast<std::int32_t>(s.used);
        case KV3_SEL_READSTART:
            return l->readStart();
        default:
            return kvproto::StBadParam;
        }
    });
}

KV3_API uint8_t KV3_CALL KV3_Set(int32_t handle, uint8_t key, uint8_t value) {
    return guarded<std::uint8_t>(kvproto::StBadParam, [&]() -> std::uint8_t {
        Link* l = find(handle);
        if (!l)
            return kvproto::StBadParam;
        switch (key) {
        case KV3_KEY_SPEED:
        case KV3_KEY_PARITY:
        case KV3_KEY_WORD7:
        case KV3_KEY_ALARM: {
            static constexpr std::uint8_t limits[] = {6, 3, 1, 100};
            return value <= limits[key] ? l->set(key, value) : std::uint8_t{kvproto::StBadParam};
        }
        case KV3_KEY_APPLY:
            return value == 0 ? l->apply() : std::uint8_t{kvproto::StBadParam};
        default:
            return kvproto::StBadParam;
        }
    });
}

KV3_API uint8_t KV3_CALL KV3_Disconnect(int32_t handle) {
    return onLink(handle, &Link::disconnect);
}

KV3_API uint8_t KV3_CALL KV3_Close(int32_t handle) {
    return guarded<std::uint8_t>(kvproto::StBadParam, [&] {
        return links().erase(handle) ? std::uint8_t{kvproto::StOk}
                                     : std::uint8_t{kvproto::StBadParam};
    });
}
}
