// POSIX side of the line: termios serial ports, sockets. The only file of the
// library with system calls.
#include "transport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kvproto {

namespace {

// Rounds the time left up to whole milliseconds, so a deadline 0.3 ms away polls for 1 ms instead
// of 0 and a busy loop; a passed deadline gives 0, and a far one is capped at INT_MAX for poll.
int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Waits for events on fd until the deadline; false when it passed.
bool waitFor(int fd, short events, Clock::time_point deadline, short& revents) {
    // A signal that interrupts poll restarts it with the time left taken again from the same
    // deadline, so interruptions never lengthen the whole wait.
    while (true) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, msUntil(deadline));
        if (r > 0) {
            revents = p.revents;
            return true;
        }
        // r == 0 is poll's timeout; any other error ends the wait as if the deadline had passed.
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Owns one descriptor and closes it in the destructor; copying is deleted so it is closed once.
// Reads and writes try the descriptor first and only poll when it has nothing to give or take.
class FdTransport : public Transport {
public:
    explicit FdTransport(int fd) : fd_(fd) {}
    ~FdTransport() override { ::close(fd_); }
    FdTransport(const FdTransport&) = delete;
    FdTransport& operator=(const FdTransport&) = delete;

    // Partial writes move on; EAGAIN or EINTR waits for POLLOUT; a passed deadline or
    // POLLERR/POLLNVAL gives false, possibly with part of the frame already sent.
    bool write(const std::uint8_t* data, std::size_t n, Clock::time_point deadline) override {
        while (n > 0) {
            const ssize_t w = writeSome(data, n);
            if (w > 0) {
                data += w;
                n -= static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            short rev = 0;
            if (!waitFor(fd_, POLLOUT, deadline, rev) || (rev & (POLLERR | POLLNVAL)))
                return false;
        }
        return true;
    }

    // Returns the count of the first read that gets data, 0 when the deadline passes with nothing,
    // and -1 when the line failed; Link::await takes these as data, silence and a gone line.
    long read(std::uint8_t* buf, std::size_t max, Clock::time_point deadline) override {
        while (true) {
            const ssize_t r = ::read(fd_, buf, max);
            if (r > 0) {
                // Set again after every read that got data, since the Linux quick-ack mode is not
                // permanent.
                if (quickAck_) {
                    const int one = 1;
                    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
                }
                return r;
            }
            // On a socket a read of 0 is the peer closing the connection.
            if (r == 0 && closesOnZero())
                return -1;
            if (r < 0 && errno != EAGAIN && errno != EINTR)
                return -1;
            short rev = 0;
            if (!waitFor(fd_, POLLIN, deadline, rev))
                return 0;
            // POLLHUP without POLLIN means the peer hung up with nothing left to read; with POLLIN
            // the remaining bytes are read first and the hang-up shows on a later call.
            if ((rev & (POLLERR | POLLNVAL)) || ((rev & POLLHUP) && !(rev & POLLIN)))
                return -1;
        }
    }

    // Empties what is there now without waiting: the loop ends at the first read returning 0 or
    // failing, EAGAIN included.
    void discardInput() override {
        std::uint8_t junk[512];
        while (::read(fd_, junk, sizeof junk) > 0) {
        }
    }

    // Sockets carry no speed, so Link::baud only pings on them.
    bool setBaud(int) override { return false; }
    bool hasBaud() const override { return false; }
    int fd() const override { return fd_; }
    // Acknowledges TCP data at once: a device server that waits for the
    // acknowledgement of its last small segment (Nagle) would otherwise wait
    // for the delayed one, about 40 ms.
    bool quickAck_ = false;

protected:
    virtual bool closesOnZero() const { return true; }
    // A socket whose peer has gone must give an error, not SIGPIPE to the program.
    virtual ssize_t writeSome(const std::uint8_t* data, std::size_t n) {
        return ::send(fd_, data, n, MSG_NOSIGNAL);
    }
    int fd_;
};

class SerialTransport : public FdTransport {
public:
    using FdTransport::FdTransport;

    bool setBaud(int bps) override {
        const speed_t s = speedOf(bps);
        termios t{};
        if (s == B0 || ::tcgetattr(fd_, &t) != 0)
            return false;
        // Let the last request leave at the old speed, but never wait for a
        // line that does not drain (tcdrain could).
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        int queued = 0;
        // TIOCOUTQ counts bytes the driver still holds; 1 ms steps up to one second keep a stalled
        // port from hanging the call. If bytes remain when the second is up, tcdrain is skipped
        // and the speed changes anyway.
        while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (queued == 0)
            ::tcdrain(fd_); // the UART's own few bytes
        ::cfsetispeed(&t, s);
        ::cfsetospeed(&t, s);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    bool hasBaud() const override { return true; }
    // tcflush drops what the driver holds; the base loop then empties anything that arrived since.
    void discardInput() override {
        ::tcflush(fd_, TCIFLUSH);
        FdTransport::discardInput();
    }

    // Any rate not listed gives B0, which setBaud takes as refusal before touching the port: 4800
    // returns false.
    static speed_t speedOf(int bps) {
        switch (bps) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
        }
    }

protected:
    // A terminal in raw mode reads 0 when nothing is there.
    bool closesOnZero() const override { return false; }
    // ::send works only on sockets, so a terminal uses plain write.
    ssize_t writeSome(const std::uint8_t* data, std::size_t n) override {
        return ::write(fd_, data, n);
    }
};

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

// Opens a port for exclusive raw use at 9600; null when the path cannot be opened, is not a
// terminal, is locked by another holder, or cannot be set up.
std::unique_ptr<Transport> openSerial(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Wrapped before the checks so each early return closes the descriptor through the destructor.
    auto line = std::make_unique<SerialTransport>(fd);
    termios t{};
    // Not a terminal, or somebody else holds it: the port cannot be used.
    if (::tcgetattr(fd, &t) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    ::cfmakeraw(&t);
    // CLOCAL lets the port work without modem control lines and CREAD turns the receiver on;
    // clearing CRTSCTS, CSTOPB and PARENB gives one stop bit, no parity and no hardware handshake.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    // Without software flow control, bytes 0x11 and 0x13 inside frames pass as data.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Read returns at once with what is there, possibly 0, which is why closesOnZero is false for
    // serial ports.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return nullptr;
    ::tcflush(fd, TCIOFLUSH);
    return line;
}

// Tries each address until one connects; all tries share one deadline of timeoutMs, so a slow
// first address leaves less time for the next.
std::unique_ptr<Transport> openTcp(const std::string& host, const std::string& port,
                                   int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0)
        return nullptr;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_ptr<Transport> line;
    for (addrinfo* a = list; a && !line; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // Wrapped at once so a failed candidate's socket is closed when the loop moves on.
        auto candidate = std::make_unique<FdTransport>(fd);
        if (!setNonBlocking(fd))
            continue;
        // A non-blocking connect usually fails with EINPROGRESS; writability marks its end and
        // SO_ERROR tells success from refusal.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            short rev = 0;
            int err = 0;
            socklen_t len = sizeof err;
            if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, deadline, rev) ||
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
                continue;
        }
        // Sends each small request frame at once instead of holding it for an acknowledgement.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        candidate->quickAck_ = true;
        line = std::move(candidate);
    }
    ::freeaddrinfo(list);
    return line;
}

std::pair<std::unique_ptr<Transport>, std::unique_ptr<Transport>> openPair() {
    int fds[2];
    // An empty pair when the sockets cannot be made.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return {};
    setNonBlocking(fds[0]);
    setNonBlocking(fds[1]);
    return {std::make_unique<FdTransport>(fds[0]), std::make_unique<FdTransport>(fds[1])};
}

// Reads a regular file of at most 1 MiB into text; false for a missing file, any other kind of
// file, a larger one, or a read error.
bool readPlainFile(const std::string& path, std::string& text) {
    // Opened without blocking: a FIFO without a writer would wait forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    constexpr off_t kMaxSize = 1 << 20; // a ports file is a few lines
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSize;
    text.clear();
    char buf[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read of 0 is end of file and success; a negative one other than EINTR is failure.
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        // Checked again while reading, since the file may grow after fstat.
        ok = text.size() <= static_cast<std::size_t>(kMaxSize);
    }
    ::close(fd);
    return ok;
}

} // namespace kvproto
