/*
 * A C interface over vorlib::Engine objects kept in a map keyed by integer handles. VRL_Open
 * creates an engine and VRL_Close destroys it. Every other handle call goes through withEngine,
 * which holds one global mutex across the lookup and the engine call, so calls on different
 * handles are also serialized and a close cannot run in the middle of another call. C++ exceptions
 * never cross the boundary: they are turned into status bytes. withTotals and withTariff add
 * output copying and flag checks on top of withEngine. VRL_DateToLong and VRL_FilterLines need no
 * engine.
 */
#include "engine.h"
#include "vorlib.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

// Handles are numbers never given out twice, so a closed handle stays invalid.
namespace {

// Guards gEngines and gLastHandle; every access to either happens with this lock held.
std::mutex gMutex;
std::map<int32_t, std::unique_ptr<vorlib::Engine>> gEngines;
// Only ever grows, so the first handle is 1 and 0 is free to mean failure in VRL_Open.
int32_t gLastHandle = 0;

// Runs op on the handle's engine under the lock; VRL_ERR_ARGUMENT for an
// unknown handle.
template <typename Op> uint8_t withEngine(int32_t handle, Op op) {
    try {
        std::lock_guard lock(gMutex);
        const auto it = gEngines.find(handle);
        if (it == gEngines.end())
            return uint8_t{VRL_ERR_ARGUMENT};
        // The lock is still held while op runs, so the engine cannot be erased by VRL_Close during
        // the call.
        return op(*it->second);
    } catch (const std::bad_alloc&) {
        return uint8_t{VRL_ERR_MEMORY};
    } catch (...) {
        // Any exception other than bad_alloc, whatever its cause, is reported as VRL_ERR_DISK.
        return uint8_t{VRL_ERR_DISK};
    }
}

// withEngine for the totals calls: the result is copied out, zero on failure.
template <typename Op> uint8_t withTotals(int32_t handle, VRL_Totals* out, Op op) {
    // A null output pointer is refused before the engine is looked up.
    if (!out)
        return 4;
    vorlib::Totals t;
    const uint8_t status = withEngine(handle, [&](vorlib::Engine& e) { return op(e, t); });
    // On any failure the partial sums are dropped, so the caller gets all zeros rather than a
    // half-filled result.
    if (status != 0)
        t = vorlib::Totals();
    *out = {t.lines, t.calls, t.talkSeconds, t.ringSeconds, t.cost, t.noCost};
    return status;
}

// The message into the caller's buffer, cut to fit.
void putMessage(char* buffer, const std::string& text) {
    if (!buffer)
        return;
    // At most VRL_MESSAGE_SIZE - 1 bytes are copied so the terminator always fits; longer text is
    // cut.
    const std::size_t n = std::min(text.size(), std::size_t{VRL_MESSAGE_SIZE - 1});
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Validates the tariff flags, runs op with the decoded flag, and always writes the resulting
// message to the caller's buffer, including on failure.
template <typename Op> uint8_t withTariff(int32_t handle, int32_t flags, char* message, Op op) {
    std::string text;
    uint8_t status = VRL_ERR_ARGUMENT;
    // Any set bit other than VRL_TARIFF_EVERY is rejected without touching the engine, and the
    // status stays VRL_ERR_ARGUMENT.
    if (flags & ~VRL_TARIFF_EVERY)
        text = "Nieznane ustawienie taryfy.";
    else
        status = withEngine(handle, [&](vorlib::Engine& e) {
            return op(e, (flags & VRL_TARIFF_EVERY) != 0, text);
        });
    putMessage(message, text);
    return status;
}

} // namespace

extern "C" {

VRL_API int32_t VRL_CALL VRL_Open(void) {
    try {
        std::lock_guard lock(gMutex);
        // Once the counter reaches INT32_MAX no further handles are given out, because reusing one
        // would revive closed handles.
        if (gLastHandle == INT32_MAX)
            return 0;
        gEngines.emplace(++gLastHandle, std::make_unique<vorlib::Engine>());
        return gLastHandle;
    } catch (...) {
        return 0;
    }
}

VRL_API void VRL_CALL VRL_Close(int32_t handle) {
    std::lock_guard lock(gMutex);
    // Erasing an unknown or already closed handle does nothing.
    gEngines.erase(handle);
}

VRL_API uint8_t VRL_CALL VRL_InsertDataBlock(int32_t handle, char* path, int32_t position) {
    return withEngine(handle, [&](vorlib::Engine& e) { return e.insert(path, position); });
}

VRL_API uint8_t VRL_CALL VRL_InsertDataBlocks(int32_t handle, char** paths, int32_t count,
                                              int32_t position, uint8_t* statuses) {
    return withEngine(
        handle, [&](vorlib::Engine& e) { return e.insertMany(paths, count, position, statuses); });
}

VRL_API uint8_t VRL_CALL VRL_RemoveDataBlock(int32_t handle, int32_t position) {
    return withEngine(handle, [&](vorlib::Engine& e) { return e.remove(position); });
}

VRL_API uint8_t VRL_CALL VRL_Filter(int32_t handle, char* filter, int32_t* count) {
    // The count is zeroed first so the caller sees 0 even when the handle is unknown and the
    // engine never runs.
    if (count)
        *count = 0;
    return withEngine(handle, [&](vorlib::Engine& e) { return e.filter(filter, count); });
}

VRL_API uint8_t VRL_CALL VRL_GetReportLine(int32_t handle, char* buffer, int32_t index) {
    return withEngine(handle, [&](vorlib::Engine& e) { return e.line(buffer, index); });
}

VRL_API int64_t VRL_CALL VRL_DateToLong(int32_t year, uint8_t month, uint8_t day, uint8_t hour,
                                        uint8_t minute, uint8_t second) {
    // Mixed radix of 256 per field below the year: strictly growing for every
    // argument, impossible dates included; years beyond +-4 million saturate.
    constexpr int64_t kYearLimit = int64_t{1} << 22;
    // kYearLimit is 2^22, so y * 2^40 stays within +-2^62 and the sum cannot overflow int64.
    const int64_t y = year > kYearLimit ? kYearLimit : year < -kYearLimit ? -kYearLimit : year;
    // The fields below the year are each at most 255 and sum to under 2^40, so they never carry
    // into the year. For example, 2026-01-05 06:44:39 gives 2026·2^40 + 1·2^32 + 5·2^24 + 6·2^16 +
    // 44·2^8 + 39, and this is above any 2025 value.
    return y * (int64_t{1} << 40) + (int64_t{month} << 32) + (int64_t{day} << 24) +
           (int64_t{hour} << 16) + (int64_t{minute} << 8) + second;
}

VRL_API uint8_t VRL_CALL VRL_GetTotals(int32_t handle, int32_t first, int32_t count,
                                       VRL_Totals* totals) {
    return withTotals(handle, totals, [&](vorlib::Engine& e, vorlib::Totals& t) {
        return e.totals(first, count, t);
    });
}

VRL_API uint8_t VRL_CALL VRL_GetMarkedTotals(int32_t handle, const uint8_t* marks, int32_t count,
                                             VRL_Totals* totals) {
    return withTotals(handle, totals, [&](vorlib::Engine& e, vorlib::Totals& t) {
        return e.markedTotals(marks, count, t);
    });
}

VRL_API uint8_t VRL_CALL VRL_Group(int32_t handle, int32_t by, int32_t* groups) {
    // The group count is cleared before the call, as in VRL_Filter.
    if (groups)
        *groups = 0;
    return withEngine(handle, [&](vorlib::Engine& e) { return e.group(by, groups); });
}

VRL_API uint8_t VRL_CALL VRL_GetGroup(int32_t handle, int32_t index, char* key,
                                      VRL_Totals* totals) {
    // The key is cleared up front so a failed call leaves an empty string, matching the zeroed
    // totals.
    if (key)
        key[0] = '\0';
    return withTotals(handle, totals, [&](vorlib::Engine& e, vorlib::Totals& t) {
        return e.groupAt(index, key, t);
    });
}

VRL_API uint8_t VRL_CALL VRL_GetFields(int32_t handle, int32_t index, VRL_Fields* fields) {
    if (!fields)
        return VRL_ERR_ARGUMENT;
    return withEngine(handle, [&](vorlib::Engine& e) { return e.fields(index, *fields); });
}

VRL_API uint8_t VRL_CALL VRL_GetNumber(int32_t handle, int32_t index, char* buffer) {
    if (!buffer)
        return VRL_ERR_ARGUMENT;
    // The buffer starts as an empty string in case the engine does not write to it.
    buffer[0] = '\0';
    return withEngine(handle, [&](vorlib::Engine& e) { return e.number(index, buffer); });
}

VRL_API uint8_t VRL_CALL VRL_HideDigits(int32_t handle, int32_t digits) {
    return withEngine(handle, [&](vorlib::Engine& e) { return e.hideDigits(digits); });
}

VRL_API uint8_t VRL_CALL VRL_SetTariff(int32_t handle, const char* path, int32_t flags,
                                       char* message) {
    return withTariff(handle, flags, message, [&](vorlib::Engine& e, bool every, std::string& m) {
        return e.setTariffFile(path, every, m);
    });
}

VRL_API uint8_t VRL_CALL VRL_SetTariffText(int32_t handle, const char* text, int32_t size,
                                           int32_t flags, char* message) {
    // A null text is accepted only with size 0, which means empty tariff text. The message buffer
    // is cleared on this early return as well.
    if (size < 0 || (text == nullptr && size != 0)) {
        putMessage(message, {});
        return VRL_ERR_ARGUMENT;
    }
    return withTariff(handle, flags, message, [&](vorlib::Engine& e, bool every, std::string& m) {
        return e.setTariff(text, static_cast<std::size_t>(size), every, m);
    });
}

VRL_API uint8_t VRL_CALL VRL_FilterLines(const char* filter, const char* const* lines,
                                         const uint8_t* isCall, int32_t count, uint8_t* match) {
    try {
        // This call has no handle and takes no lock. Exceptions other than bad_alloc become
        // VRL_ERR_ARGUMENT here, not VRL_ERR_DISK.
        return vorlib::filterLines(filter, lines, isCall, count, match);
    } catch (const std::bad_alloc&) {
        return uint8_t{VRL_ERR_MEMORY};
    } catch (...) {
        return uint8_t{VRL_ERR_ARGUMENT};
    }
}

VRL_API uint8_t VRL_CALL VRL_GetVersion(uint8_t* major, uint8_t* minor, int32_t* rest) {
    if (!major || !minor)
        return VRL_ERR_ARGUMENT;
    *major = 1;
    *minor = 0;
    // rest is optional; major and minor are required.
    if (rest)
        *rest = 0;
    return VRL_OK;
}
}
