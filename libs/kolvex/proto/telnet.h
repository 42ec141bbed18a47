#pragma once
// Telnet framing (RFC 854/855) and the Com Port Control option (RFC 2217),
// as far as a serial device server needs them. Shared by the PC side
// (rfc2217.cpp) and the emulator's server.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kvproto::telnet {

enum Code : std::uint8_t {
    SE = 240,
    NOP = 241,
    GA = 249,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
};

enum Option : std::uint8_t {
    OptBinary = 0,
    OptEcho = 1,
    OptSga = 3, // suppress go-ahead
    OptComPort = 44,
};

// Commands of the Com Port option, client to server; the server answers each
// with the code + kServerReply and the value it now uses.
enum ComPort : std::uint8_t {
    CpSignature = 0,
    CpSetBaud = 1,
    CpSetDataSize = 2,
    CpSetParity = 3,
    CpSetStopSize = 4,
    CpSetControl = 5,
    CpNotifyLineState = 6,
    CpNotifyModemState = 7,
    CpFlowSuspend = 8,
    CpFlowResume = 9,
    CpLineStateMask = 10,
    CpModemStateMask = 11,
    CpPurge = 12,
};
constexpr std::uint8_t kServerReply = 100;
constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kStopOne = 1;
constexpr std::uint8_t kNoFlowControl = 1;

// Appends data to out with every IAC byte doubled.
void escape(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out);
// IAC verb option.
void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& out);
// IAC SB option body IAC SE, IAC bytes of the body doubled.
void subnegotiation(std::uint8_t option, const std::vector<std::uint8_t>& body,
                    std::vector<std::uint8_t>& out);
// A Com Port command with a 4-byte value (network order) or a 1-byte value.
std::vector<std::uint8_t> comPort32(std::uint8_t command, std::uint32_t value);
std::vector<std::uint8_t> comPort8(std::uint8_t command, std::uint8_t value);

// Splits a Telnet stream into data bytes and commands, across reads.
class Parser {
public:
    struct Events {
        virtual ~Events() = default;
        // WILL, WONT, DO or DONT for an option.
        virtual void option(std::uint8_t verb, std::uint8_t option) = 0;
        // The bytes between IAC SB and IAC SE, IAC IAC undone; the first is the option.
        virtual void subnegotiation(const std::vector<std::uint8_t>& body) = 0;
    };
    // Appends the data bytes of in to data; commands go to events as they end.
    void feed(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& data,
              Events& events);
    void reset() { *this = Parser{}; }
    // Without the binary option the sender puts NUL after a CR (NVT): dropped here.
    bool dropNulAfterCr = false;

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    // The byte after an IAC.
    void command(std::uint8_t b, std::vector<std::uint8_t>& data);
    static constexpr std::size_t kMaxSub = 256; // longer bodies are cut: no server needs more
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    bool afterCr_ = false;
    std::vector<std::uint8_t> sub_;
};

} // namespace kvproto::telnet
