#pragma once
// Frames on the line:
//   A5 | command | sequence | length (2, little-endian) | header check | payload | CRC-16 (2, LE)
// The header check is a CRC-8 of command..length, so a damaged length is seen at once;
// the CRC-16 (CCITT, init FFFF) covers command..payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol.h"

namespace kvproto {

constexpr std::uint8_t kSof = 0xA5;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kTrailerSize = 2;
constexpr std::size_t kMaxPayload = kMaxBlock + 16;
constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload + kTrailerSize;

std::uint16_t crc16(const std::uint8_t* data, std::size_t n, std::uint16_t crc = 0xFFFF);
std::uint8_t crc8(const std::uint8_t* data, std::size_t n);

struct Frame {
    std::uint8_t command = 0;
    std::uint8_t seq = 0;
    std::vector<std::uint8_t> payload;
};

// Appends the encoded frame to out.
void encode(std::uint8_t command, std::uint8_t seq, const std::uint8_t* payload, std::size_t n,
            std::vector<std::uint8_t>& out);
inline void encode(const Frame& f, std::vector<std::uint8_t>& out) {
    encode(f.command, f.seq, f.payload.data(), f.payload.size(), out);
}

// Streaming frame reader: takes any bytes, resynchronises on the next A5 after
// anything that is not a good frame, and never keeps more than one frame.
class Decoder {
public:
    // Feeds n bytes; complete good frames are appended to out.
    void feed(const std::uint8_t* data, std::size_t n, std::vector<Frame>& out);
    // Bytes skipped or frames rejected since the last reset.
    unsigned errors() const { return errors_; }
    void reset();

private:
    void skipToStart();
    std::vector<std::uint8_t> buf_;
    bool headerOk_ = false;
    unsigned errors_ = 0;
};

// Little-endian field helpers.
inline void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
inline std::uint32_t get16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | get16(p + 2) << 16;
}

void encodeStatus(const StatusBlock& s, std::vector<std::uint8_t>& out);
// False when the payload is too short to be a status block.
bool decodeStatus(const std::vector<std::uint8_t>& payload, StatusBlock& s);

} // namespace kvproto
