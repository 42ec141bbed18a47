#pragma once
// The emulator's I/O loop: the device on a pseudo-terminal, on TCP, or on any
// connected descriptor, plus the control lines. POSIX only (the emulator is a
// development tool).

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

#include "comport.h"
#include "device.h"

namespace kolvarsim {

class Server {
public:
    explicit Server(Device& device) : device_(device), comPort_(device.faults) {}
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A new pseudo-terminal; path gets its slave's name. With link not empty,
    // a symbolic link of that name points to it (replacing an older link).
    bool openPty(const std::string& link, std::string& path, std::string& error);
    // Listens on address:port (port 0: any free one, put into port).
    bool listenTcp(const std::string& address, int& port, std::string& error);
    // As listenTcp, as a serial device server with RFC 2217 (Telnet).
    bool listenRfc2217(const std::string& address, int& port, std::string& error);
    // An already connected line; not closed by the server.
    void useLine(int fd) { lineFd_ = fd; }
    // Control lines come from in and answers go to out; its end stops the loop.
    void useControl(int in, int out) {
        controlIn_ = in;
        controlOut_ = out;
    }
    // Runs until "quit", the end of the control input, or stop.
    void run(const std::atomic<bool>* stop = nullptr);

private:
    void serviceLine();
    bool serviceControl();
    void dropClient();
    void writeOut();
    // Telnet bytes for the client that the socket did not take yet; false when
    // some are left.
    bool flushNet();
    ssize_t writeLine(const std::uint8_t* data, std::size_t n);
    bool speedsDiffer();
    void garble(std::uint8_t* data, std::size_t n);

    Device& device_;
    int lineFd_ = -1;
    bool ownsLine_ = false;
    bool pty_ = false;
    int ptySlave_ = -1; // held open so the master never sees a hang-up
    int listenFd_ = -1;
    int controlIn_ = -1, controlOut_ = -1;
    std::string link_;
    std::string controlBuf_;
    bool telnet_ = false;
    ComPortServer comPort_;
    std::vector<std::uint8_t> netOut_, netIn_;
    bool quit_ = false;
};

} // namespace kolvarsim
