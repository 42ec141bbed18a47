/*
 * Frames the device link's byte stream and checks it. encode writes a frame as a start byte, then
 * command, sequence and 16-bit length with a CRC-8 over those four bytes, then the payload, then a
 * trailing CRC-16. Decoder::feed takes raw bytes in pieces of any size and keeps a partial frame
 * in buf_ between calls. It drops bytes until a start byte, counting them in errors_, and emits
 * each frame whose two checks pass. encodeStatus and decodeStatus write and read the device status
 * block at fixed offsets.
 */
#include "frame.h"

#include <algorithm>
#include <array>

namespace kvproto {

namespace {

// Entry i is the CRC of byte i shifted into the high bits with polynomial 0x1021, most significant
// bit first, so crc16 handles a whole byte per lookup.
constexpr std::array<std::uint16_t, 256> makeCrc16Table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<std::uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}
constexpr auto kCrc16Table = makeCrc16Table();

} // namespace

// crc is the running value, so a range can be checked in pieces by passing the previous result
// back in.
std::uint16_t crc16(const std::uint8_t* data, std::size_t n, std::uint16_t crc) {
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>(crc << 8) ^ kCrc16Table[((crc >> 8) ^ data[i]) & 0xFF];
    return crc;
}

std::uint8_t crc8(const std::uint8_t* data, std::size_t n) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

void encode(std::uint8_t command, std::uint8_t seq, const std::uint8_t* payload, std::size_t n,
            std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.push_back(kSof);
    out.push_back(command);
    out.push_back(seq);
    put16(out, static_cast<std::uint32_t>(n));
    // The header check covers command, sequence and length, but not the start byte.
    out.push_back(crc8(out.data() + start + 1, 4));
    out.insert(out.end(), payload, payload + n);
    // Covers everything after the start byte up to the payload's end, the header check byte
    // included.
    put16(out, crc16(out.data() + start + 1, kHeaderSize - 1 + n));
}

void Decoder::reset() {
    buf_.clear();
    headerOk_ = false;
    errors_ = 0;
}

// Needs a non-empty buf_. The search begins one byte in, so the failed start byte is always
// dropped. Every dropped byte counts as an error.
void Decoder::skipToStart() {
    // Resynchronise at the next start byte after the one that failed.
    auto next = std::find(buf_.begin() + 1, buf_.end(), kSof);
    errors_ += static_cast<unsigned>(next - buf_.begin());
    buf_.erase(buf_.begin(), next);
    headerOk_ = false;
}

void Decoder::feed(const std::uint8_t* data, std::size_t n, std::vector<Frame>& out) {
    std::size_t i = 0;
    // Takes up to want bytes in the buffer; false when the input ran out first.
    auto fill = [&](std::size_t want) {
        if (buf_.size() < want) {
            const std::size_t take = std::min(want - buf_.size(), n - i);
            buf_.insert(buf_.end(), data + i, data + i + take);
            i += take;
        }
        return buf_.size() >= want;
    };
    while (true) {
        // With nothing buffered, noise is skipped in the input itself and never copied into buf_.
        if (buf_.empty()) {
            // Fast path: skip to the next start byte.
            const std::uint8_t* sof = std::find(data + i, data + n, kSof);
            errors_ += static_cast<unsigned>(sof - (data + i));
            i = static_cast<std::size_t>(sof - data);
            if (i == n)
                return;
        } else if (buf_[0] != kSof) {
            skipToStart();
            continue;
        }
        if (!fill(kHeaderSize))
            return;
        if (!headerOk_) {
            // The length limit rejects a corrupt length at once, rather than waiting for a payload
            // that may never come.
            if (crc8(buf_.data() + 1, 4) != buf_[5] || get16(buf_.data() + 3) > kMaxPayload) {
                skipToStart();
                continue;
            }
            headerOk_ = true;
        }
        const std::size_t len = get16(buf_.data() + 3);
        const std::size_t need = kHeaderSize + len + kTrailerSize;
        if (!fill(need))
            return;
        // A start byte inside a bad frame's payload may begin the real next frame, which is why
        // resynchronising looks inside the buffer.
        if (crc16(buf_.data() + 1, kHeaderSize - 1 + len) != get16(buf_.data() + need - 2)) {
            skipToStart();
            continue;
        }
        Frame f;
        f.command = buf_[1];
        f.seq = buf_[2];
        f.payload.assign(buf_.begin() + kHeaderSize, buf_.begin() + kHeaderSize + len);
        out.push_back(std::move(f));
        buf_.erase(buf_.begin(), buf_.begin() + need);
        headerOk_ = false;
    }
}

void encodeStatus(const StatusBlock& s, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {s.result, s.protocol, s.speed, s.parity, s.word7, s.alarm, s.version1,
                           s.version2, s.version3});
    put32(out, s.cells);
    put32(out, s.used);
    out.push_back(s.flags);
}

// False only when the payload is too short. Longer payloads are accepted, and their extra bytes
// are ignored.
bool decodeStatus(const std::vector<std::uint8_t>& p, StatusBlock& s) {
    if (p.size() < kStatusBlockSize)
        return false;
    s.result = p[0];
    s.protocol = p[1];
    s.speed = p[2];
    s.parity = p[3];
    s.word7 = p[4];
    s.alarm = p[5];
    s.version1 = p[6];
    s.version2 = p[7];
    s.version3 = p[8];
    s.cells = get32(p.data() + 9);
    s.used = get32(p.data() + 13);
    s.flags = p[17];
    return true;
}

} // namespace kvproto
