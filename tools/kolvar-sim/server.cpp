/*
 * Serves the device on a pseudo-terminal or on a TCP socket, optionally as an RFC 2217 Telnet
 * port, from a single poll loop. Bytes read from the line are Telnet-decoded when needed, garbled
 * if the two sides' speeds differ, and passed to device_.receive(). Each turn ticks the device,
 * writes what writable() allows, then sleeps until nextDue() or until a descriptor is ready.
 * Newline-terminated commands on the control input go through execute(). lineFd_ is the current
 * line: the owned pty master, or one accepted client; while there is no client, the listener is
 * polled instead.
 */
#include "server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "control.h"

namespace kolvarsim {

namespace {

void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string lastError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

// Removes the symlink that openPty() created.
Server::~Server() {
    if (ownsLine_ && lineFd_ >= 0)
        ::close(lineFd_);
    if (ptySlave_ >= 0)
        ::close(ptySlave_);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (!link_.empty())
        ::unlink(link_.c_str());
}

// The master is the device's end and the slave path goes to the PC. The slave stays open here so
// the master does not see end-of-file when the PC closes its side.
bool Server::openPty(const std::string& link, std::string& path, std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = lastError("pseudo-terminal");
        if (master >= 0)
            ::close(master);
        return false;
    }
    char name[PATH_MAX];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        error = lastError("ptsname");
        ::close(master);
        return false;
    }
    path = name;
    lineFd_ = master;
    pty_ = true;
    ownsLine_ = true;
    nonBlocking(master);
    ptySlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (ptySlave_ >= 0 && ::tcgetattr(ptySlave_, &t) == 0) {
        // Raw at the base speed until the PC side sets its own mode: no echo,
        // no line editing.
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(ptySlave_, TCSANOW, &t);
    }
    // A file already at link is removed first. A failed symlink is reported while the pty stays
    // open.
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) != 0) {
            error = lastError("symlink");
            return false;
        }
        link_ = link;
    }
    return true;
}

// Port 0 asks the system for a free port; getsockname() reports the port actually bound back
// through port. The backlog is 1.
bool Server::listenTcp(const std::string& address, int& port, std::string& error) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        error = "bad address " + address;
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 1) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        error = lastError("listen");
        return false;
    }
    port = ntohs(a.sin_port);
    nonBlocking(listenFd_);
    return true;
}

bool Server::listenRfc2217(const std::string& address, int& port, std::string& error) {
    telnet_ = true;
    return listenTcp(address, port, error);
}

// Behind Telnet the device keeps its speed, and Telnet bytes not yet sent are discarded.
void Server::dropClient() {
    ::close(lineFd_);
    lineFd_ = -1;
    device_.lineReset(telnet_);
    netOut_.clear();
}

bool Server::speedsDiffer() {
    // The pty's settings are the PC side's: a PC that did not switch its port
    // with the device hears, and makes, only noise.
    if (telnet_)
        return comPort_.differs(device_.baud());
    termios t{};
    if (!pty_ || ::tcgetattr(lineFd_, &t) != 0)
        return false;
    // A pty speed that is not in this table counts as different.
    static constexpr std::pair<speed_t, int> speeds[] = {
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t s = ::cfgetospeed(&t);
    for (const auto& [code, bps] : speeds) {
        if (code == s)
            return bps != device_.baud();
    }
    return true;
}

// Bytes sent or heard at the wrong speed are modelled by inverting every bit, and they are
// counted.
void Server::garble(std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        data[i] ^= 0xFF;
    device_.stats.wrongSpeedBytes += n;
}

// Reads until the descriptor would block. In Telnet mode the Com Port layer splits the stream into
// data for the device (netIn_) and its own answers (netOut_), which are flushed at once.
void Server::serviceLine() {
    std::uint8_t buf[4096];
    while (true) {
        const ssize_t r = ::read(lineFd_, buf, sizeof buf);
        if (r > 0 && telnet_) {
            netIn_.clear();
            comPort_.receive(buf, static_cast<std::size_t>(r), netIn_, netOut_);
            device_.stats.portBaud = comPort_.portBaud();
            device_.stats.portCommands = comPort_.commands();
            flushNet();
            if (speedsDiffer())
                garble(netIn_.data(), netIn_.size());
            device_.receive(netIn_.data(), netIn_.size(), Clock::now());
            continue;
        }
        if (r > 0) {
            if (speedsDiffer())
                garble(buf, static_cast<std::size_t>(r));
            device_.receive(buf, static_cast<std::size_t>(r), Clock::now());
            continue;
        }
        // A TCP client that went away; a pseudo-terminal never ends (its
        // slave stays open here).
        if ((r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) && listenFd_ >= 0)
            dropClient();
        break;
    }
}

ssize_t Server::writeLine(const std::uint8_t* data, std::size_t n) {
    // A socket whose peer has gone gives an error, not SIGPIPE.
    return pty_ ? ::write(lineFd_, data, n) : ::send(lineFd_, data, n, MSG_NOSIGNAL);
}

// Writes as much of netOut_ as the descriptor takes and keeps the rest for later; returns true
// only when nothing is left.
bool Server::flushNet() {
    std::size_t off = 0;
    while (off < netOut_.size()) {
        const ssize_t w = writeLine(netOut_.data() + off, netOut_.size() - off);
        if (w <= 0)
            break;
        off += static_cast<std::size_t>(w);
    }
    netOut_.erase(netOut_.begin(), netOut_.begin() + static_cast<std::ptrdiff_t>(off));
    return netOut_.empty();
}

void Server::writeOut() {
    if (lineFd_ < 0)
        return;
    const auto now = Clock::now();
    // Over Telnet the device's bytes are taken only when the socket took the
    // last ones, so the byte rate stays the device's.
    if (telnet_ && !flushNet())
        return;
    const std::size_t n = device_.writable(now);
    if (n == 0)
        return;
    ssize_t w;
    if (telnet_) {
        std::vector<std::uint8_t> data(device_.out(), device_.out() + n);
        if (speedsDiffer())
            garble(data.data(), n);
        comPort_.send(data.data(), n, netOut_);
        flushNet();
        // Telnet escaping may put more than n bytes on the wire. The device is told all n have
        // gone, and the remainder waits in netOut_.
        w = static_cast<ssize_t>(n);
    } else if (speedsDiffer()) {
        std::vector<std::uint8_t> noise(device_.out(), device_.out() + n);
        garble(noise.data(), n);
        w = writeLine(noise.data(), n);
    } else {
        w = writeLine(device_.out(), n);
    }
    if (w > 0) {
        device_.sent(static_cast<std::size_t>(w), now);
        // A speed switch waiting for this answer to leave happens now, before
        // the PC's next bytes are read.
        device_.tick(Clock::now());
    }
}

// Returns false when the control input ends or fails, which ends run(). Lines stop being executed
// once a command sets quit_. A trailing CR is dropped and blank lines are skipped.
bool Server::serviceControl() {
    char buf[4096];
    const ssize_t r = ::read(controlIn_, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (r < 0)
        return true;
    controlBuf_.append(buf, static_cast<std::size_t>(r));
    std::size_t nl;
    while (!quit_ && (nl = controlBuf_.find('\n')) != std::string::npos) {
        std::string line = controlBuf_.substr(0, nl);
        controlBuf_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string answer = execute(device_, line, quit_) + "\n";
        for (std::size_t off = 0; off < answer.size();) {
            const ssize_t w = ::write(controlOut_, answer.data() + off, answer.size() - off);
            if (w <= 0 && errno != EINTR && errno != EAGAIN)
                return false;
            off += static_cast<std::size_t>(std::max<ssize_t>(w, 0));
        }
    }
    return true;
}

// Each turn ticks, writes, then polls the line for input (and for output when bytes wait), or the
// listener when there is no client, plus the control input.
void Server::run(const std::atomic<bool>* stop) {
    while (!quit_ && !(stop && stop->load())) {
        auto now = Clock::now();
        device_.tick(now);
        writeOut();
        now = Clock::now();
        std::vector<pollfd> fds;
        if (lineFd_ >= 0) {
            const bool out = device_.writable(now) > 0 || !netOut_.empty();
            fds.push_back({lineFd_, static_cast<short>(POLLIN | (out ? POLLOUT : 0)), 0});
        } else if (listenFd_ >= 0) {
            fds.push_back({listenFd_, POLLIN, 0});
        }
        if (controlIn_ >= 0)
            fds.push_back({controlIn_, POLLIN, 0});
        // Sleep until the device has something due (to the microsecond: the
        // byte rate is paced by it); look at the stop flag now and then.
        auto wait = std::chrono::nanoseconds(stop ? 50'000'000 : 1'000'000'000);
        const auto due = device_.nextDue(now);
        if (due != Clock::time_point::max())
            wait =
                std::clamp<std::chrono::nanoseconds>(due - now, std::chrono::nanoseconds(0), wait);
        // Splits the wait into seconds and nanoseconds for ppoll().
        const timespec ts{static_cast<time_t>(wait.count() / 1'000'000'000),
                          static_cast<long>(wait.count() % 1'000'000'000)};
        if (::ppoll(fds.data(), fds.size(), &ts, nullptr) < 0 && errno != EINTR)
            return;
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == controlIn_) {
                if (!serviceControl())
                    return;
            } else if (p.fd == listenFd_) {
                // TCP_NODELAY makes small answers go out at once. A new client starts a new line
                // session and a fresh Com Port state.
                const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c >= 0) {
                    const int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    lineFd_ = c;
                    device_.lineReset(telnet_);
                    comPort_.reset();
                    if (telnet_)
                        device_.stats.portBaud = comPort_.portBaud();
                    netOut_.clear();
                }
            } else if (p.fd == lineFd_ && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                serviceLine();
            }
        }
    }
}

} // namespace kolvarsim
