#pragma once
// The emulator as a serial device server (--rfc2217): Telnet with the Com Port
// Control option (RFC 2217) in front of the device, for one client at a time.
// It keeps the settings of its emulated serial port; while they differ from
// the device's the line carries only noise, as a real one would.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "device.h"
#include "telnet.h"

namespace kolvarsim {

class ComPortServer : private kvproto::telnet::Parser::Events {
public:
    // The server's faults are among the device's (refuse, iac, fakebaud, portmax).
    explicit ComPortServer(const Faults& faults) : faults_(faults) {}
    // A new client: nothing agreed, the port at 9600 8N1.
    void reset();
    // Bytes from the client: its data goes to data, answers to out.
    void receive(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& data,
                 std::vector<std::uint8_t>& out);
    // The device's bytes for the client, as Telnet data.
    void send(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out);
    // The port's settings differ from the device's 8N1 at deviceBaud.
    bool differs(int deviceBaud) const;
    int portBaud() const { return baud_; }
    std::uint64_t commands() const { return commands_; }

private:
    void option(std::uint8_t verb, std::uint8_t opt) override;
    void subnegotiation(const std::vector<std::uint8_t>& body) override;
    void answer(std::uint8_t command, const std::vector<std::uint8_t>& value);

    const Faults& faults_;
    kvproto::telnet::Parser parser_;
    std::array<bool, 256> us_{}, him_{}; // options in force, this side's and the client's
    std::vector<std::uint8_t>* out_ = nullptr;
    int baud_ = 9600;
    std::uint8_t dataSize_ = 8, parity_ = kvproto::telnet::kParityNone,
                 stopSize_ = kvproto::telnet::kStopOne, control_ = kvproto::telnet::kNoFlowControl;
    std::uint64_t commands_ = 0;
    std::size_t sinceNoise_ = 0;
    std::mt19937 rng_{7};
};

} // namespace kolvarsim
