#pragma once
// The line under the protocol: a serial port, a TCP link to a serial device
// server (raw, or Telnet with RFC 2217), or an in-process pair for tests.
// Every wait ends at a deadline.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kvproto {

using Clock = std::chrono::steady_clock;

class Transport {
public:
    virtual ~Transport() = default;
    // Writes all n bytes; false on an error or when the deadline passes first.
    virtual bool write(const std::uint8_t* data, std::size_t n, Clock::time_point deadline) = 0;
    // Waits for bytes until the deadline: answers the count read, 0 when the
    // deadline passed, -1 when the line is gone.
    virtual long read(std::uint8_t* buf, std::size_t max, Clock::time_point deadline) = 0;
    // Sets this side's line speed once the output has left; false when the line
    // has no speed of its own (TCP) or the speed cannot be set (a device
    // server answered another one).
    virtual bool setBaud(int bitsPerSecond) = 0;
    virtual bool hasBaud() const = 0;
    // The line should follow a speed change but cannot: a device server that
    // refused the Com Port option.
    virtual bool speedRefused() const { return false; }
    // Drops bytes that arrived and were not read yet.
    virtual void discardInput() = 0;
    // The descriptor, for poll loops (the emulator).
    virtual int fd() const = 0;
};

// A serial device (or pseudo-terminal) at 9600 8N1, raw, no flow control,
// locked against a second user. Null when it cannot be opened.
std::unique_ptr<Transport> openSerial(const std::string& path);
// TCP to host:port, connected within timeoutMs. Null on failure.
std::unique_ptr<Transport> openTcp(const std::string& host, const std::string& port, int timeoutMs);
// Telnet with the Com Port option (RFC 2217) over a connected TCP line: the
// options agreed and the server's port set to 9600 8N1 without flow control,
// each answer waited for within timeoutMs (at least 1 s while setting up;
// later speed changes within timeoutMs). Null when the server does not answer
// or cannot set that. A server that refuses the option gives a line
// at its own settings that cannot change speed.
std::unique_ptr<Transport> openRfc2217(std::unique_ptr<Transport> tcp, int timeoutMs);
// A serial path, "tcp://host:port" or "rfc2217://host:port".
std::unique_ptr<Transport> openLine(const std::string& target, int timeoutMs);
// Two connected ends in one process.
std::pair<std::unique_ptr<Transport>, std::unique_ptr<Transport>> openPair();

// Where port n (1-8) leads: the environment variable KV3_PORT<n>, else the
// line COM<n>= of KV3PORTS.INI in the current folder, else /dev/ttyS<n-1>.
// Empty (no line) when a KV3PORTS.INI is there but is no plain file that can
// be read (a FIFO, a device, a folder, no permission): refused, not waited on.
std::string portTarget(int port);
// The whole of a regular file of at most 1 MB, opened without blocking; false
// for anything else.
bool readPlainFile(const std::string& path, std::string& text);

} // namespace kvproto
