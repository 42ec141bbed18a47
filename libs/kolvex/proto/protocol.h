#pragma once
// The Kolvar link protocol, shared by the device library and the emulator.
// Described in libs/kolvex/PROTOCOL.md; keep the two in step.

#include <array>
#include <cstdint>

namespace kvproto {

// Requests; an answer carries the request's command with kReply set.
enum Command : std::uint8_t {
    CmdConnect = 0x01,
    CmdPing = 0x02,
    CmdStatus = 0x03,
    CmdSet = 0x04,
    CmdApply = 0x05,
    CmdErase = 0x06,
    CmdBaud = 0x07,
    CmdVerify = 0x08,
    CmdEraseTo = 0x09,
    CmdReadStart = 0x10,
    CmdReadBlock = 0x11,
    CmdDisconnect = 0x1F,
};
constexpr std::uint8_t kReply = 0x80;

// First byte of every answer's payload.
enum Result : std::uint8_t {
    ResOk = 0,
    ResBadParam = 1,
    ResNotReady = 3,
    ResEraseFailed = 5,
};

// 2: the readout start closes a partly written last cell, and Erase up to
// removes what a readout delivered, no more.
constexpr std::uint8_t kProtocolVersion = 2;

// Link speeds by code, as KV3_Baud takes them; code 0 is the speed of an idle link.
constexpr std::array<int, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
constexpr int kBaseBaud = 9600;

// The device's memory is cells of 8 bytes; a readout covers whole cells.
constexpr std::uint32_t kCellBytes = 8;

// Largest data part of one readout block.
constexpr std::uint16_t kMaxBlock = 4096;

// Layout of the status block (answer to Connect, Status and Apply).
struct StatusBlock {
    std::uint8_t result = ResOk;
    std::uint8_t protocol = kProtocolVersion;
    std::uint8_t speed = 0, parity = 0, word7 = 0, alarm = 0;
    std::uint8_t version1 = 0, version2 = 0, version3 = 0;
    std::uint32_t cells = 0, used = 0;
    std::uint8_t flags = 0; // bit 0: the alarm threshold is reached
};
constexpr std::size_t kStatusBlockSize = 18;

} // namespace kvproto
