// The link protocol in-process: frames from any bytes, port mapping, and the
// PC side against the emulator's device on a socket pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "device.h"
#include "frame.h"
#include "link.h"
#include "server.h"
#include "telnet.h"

using namespace kvproto;

namespace {

std::vector<std::uint8_t> frameOf(std::uint8_t cmd, std::uint8_t seq,
                                  const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out;
    encode(cmd, seq, payload.data(), payload.size(), out);
    return out;
}

std::vector<Frame> decodeAll(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 0) {
    Decoder d;
    std::vector<Frame> out;
    if (chunk == 0)
        chunk = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        d.feed(bytes.data() + i, std::min(chunk, bytes.size() - i), out);
    return out;
}

TEST(Frame, RoundTripInAnyPieces) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{kMaxBlock}, kMaxPayload}) {
        std::vector<std::uint8_t> payload(size);
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = static_cast<std::uint8_t>(i * 7 + 0xA5); // start bytes inside too
        auto bytes = frameOf(CmdReadBlock | kReply, 9, payload);
        const auto second = frameOf(CmdPing, 10, {});
        bytes.insert(bytes.end(), second.begin(), second.end());
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{0}}) {
            const auto frames = decodeAll(bytes, chunk);
            ASSERT_EQ(frames.size(), 2u) << size << "/" << chunk;
            EXPECT_EQ(frames[0].command, CmdReadBlock | kReply);
            EXPECT_EQ(frames[0].seq, 9);
            EXPECT_EQ(frames[0].payload, payload);
            EXPECT_EQ(frames[1].command, CmdPing);
        }
    }
}

TEST(Frame, ADamagedByteLosesOnlyItsOwnFrame) {
    std::vector<std::uint8_t> payload(240);
    std::mt19937 rng(5);
    for (auto& b : payload)
        b = static_cast<std::uint8_t>(rng() % 60 ? rng() : kSof); // a few start bytes inside
    const auto good = frameOf(CmdReadBlock | kReply, 3, payload);
    const auto next = frameOf(CmdReadBlock | kReply, 4, payload);
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            auto bytes = good;
            bytes[at] ^= flip;
            bytes.insert(bytes.end(), next.begin(), next.end());
            const auto frames = decodeAll(bytes);
            ASSERT_EQ(frames.size(), 1u) << at << "/" << int{flip};
            EXPECT_EQ(frames[0].seq, 4);
        }
    }
}

TEST(Frame, GarbageBeforeAndAnImpossibleLengthAreSkipped) {
    std::vector<std::uint8_t> bytes{0x00, 0xA5, 0xA5, 0x13};
    // A header that checks out but claims more than any frame holds.
    std::vector<std::uint8_t> header{kSof, CmdPing, 1, 0xFF, 0xFF, 0};
    header[5] = crc8(header.data() + 1, 4);
    bytes.insert(bytes.end(), header.begin(), header.end());
    const auto good = frameOf(CmdPing, 2, {});
    bytes.insert(bytes.end(), good.begin(), good.end());
    const auto frames = decodeAll(bytes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].seq, 2);
}

TEST(Frame, RandomBytesNeverGiveAFrameThatDoesNotCheck) {
    std::mt19937 rng(42);
    std::vector<std::uint8_t> bytes(1 << 20);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng() % 4 == 0 ? kSof : rng());
    Decoder d;
    std::vector<Frame> frames;
    d.feed(bytes.data(), bytes.size(), frames);
    for (const Frame& f : frames) {
        // Each frame decoded encodes back to bytes found in the input.
        const auto again = frameOf(f.command, f.seq, f.payload);
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), again.begin(), again.end()), bytes.end());
    }
    EXPECT_GT(d.errors(), 0u);
}

TEST(Frame, StatusBlockRoundTrip) {
    StatusBlock s;
    s.speed = 6;
    s.alarm = 97;
    s.version2 = 1;
    s.version3 = 12;
    s.cells = 262144;
    s.used = 751;
    s.flags = 1;
    std::vector<std::uint8_t> bytes;
    encodeStatus(s, bytes);
    ASSERT_EQ(bytes.size(), kStatusBlockSize);
    StatusBlock t;
    ASSERT_TRUE(decodeStatus(bytes, t));
    EXPECT_EQ(t.cells, 262144u);
    EXPECT_EQ(t.used, 751u);
    EXPECT_EQ(t.alarm, 97);
    EXPECT_EQ(t.version3, 12);
    bytes.pop_back();
    EXPECT_FALSE(decodeStatus(bytes, t));
}

// Port mapping runs in a folder of its own.
class PortMap : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("kv3ports-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        ::unsetenv("KV3_PORT3");
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        ::unsetenv("KV3_PORT3");
    }
    void writeIni(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::filesystem::path old_, dir_;
};

TEST_F(PortMap, DefaultIsTheSerialDevice) {
    EXPECT_EQ(portTarget(1), "/dev/ttyS0");
    EXPECT_EQ(portTarget(8), "/dev/ttyS7");
}

TEST_F(PortMap, FileInAnyCaseWithWindows1250Text) {
    // "ą" is B9 in Windows-1250.
    writeIni("Kv3Ports.ini", "[x]\r\ncom1 = /dev/ttyUSB0 \r\nCOM3=/tmp/\xB9\r\nCOM33=/x\r\n");
    EXPECT_EQ(portTarget(1), "/dev/ttyUSB0");
    EXPECT_EQ(portTarget(3), "/tmp/\xC4\x85");
    EXPECT_EQ(portTarget(2), "/dev/ttyS1");
    ::setenv("KV3_PORT3", "tcp://192.0.2.5:4001", 1);
    EXPECT_EQ(portTarget(3), "tcp://192.0.2.5:4001");
}

// A KV3PORTS.INI that is no plain file (a FIFO would block a reader for
// ever): no line at all, at once, rather than a wait or another port.
TEST_F(PortMap, APortsFileThatIsNoPlainFileIsRefused) {
    const auto fifo = dir_ / "KV3PORTS.INI";
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(dir_ / "kv3ports.ini"); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", fifo); }},
        {"dangling link", [&] { std::filesystem::create_symlink(dir_ / "nothing", fifo); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Should the reader wait on the FIFO after all, a writer that comes
        // and goes ends the wait, and the check below fails instead.
        std::atomic<bool> done{false};
        std::thread unblock([&] {
            for (int i = 0; i < 500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        EXPECT_EQ(portTarget(1), "");
        done = true;
        unblock.join();
        ::setenv("KV3_PORT3", "/dev/ttyUSB5", 1);
        EXPECT_EQ(portTarget(3), "/dev/ttyUSB5"); // the variable still wins
        ::unsetenv("KV3_PORT3");
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(e.path());
    }
    // A link to a plain file is read as the file.
    writeIni("ports.txt", "COM1=/dev/ttyUSB1\r\n");
    std::filesystem::create_symlink(dir_ / "ports.txt", fifo);
    EXPECT_EQ(portTarget(1), "/dev/ttyUSB1");
}

TEST(Line, MalformedTcpTargetsDoNotOpen) {
    for (const char* t : {"tcp://", "tcp://host", "tcp://:4001", "tcp://host:"})
        EXPECT_EQ(openLine(t, 100), nullptr) << t;
}

// The emulator's device in a thread of this process, on one end of a socket pair.
class InProcess : public ::testing::Test {
protected:
    void SetUp() override {
        auto [pc, dev] = openPair();
        ASSERT_TRUE(pc && dev);
        device_.realRate = false;
        deviceEnd_ = std::move(dev);
        server_.useLine(deviceEnd_->fd());
        pcEnd_ = std::move(pc);
    }
    void start() {
        thread_ = std::thread([this] { server_.run(&stop_); });
    }
    void TearDown() override {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    kolvarsim::Device device_{4096};
    kolvarsim::Server server_{device_};
    std::unique_ptr<Transport> deviceEnd_, pcEnd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(InProcess, ReadoutThroughDamagedFrames) {
    std::string data(20001, '\0');
    std::mt19937 rng(1);
    for (auto& c : data)
        c = static_cast<char>(rng());
    device_.fill(data);
    device_.faults.corrupt = 0.1;
    start();
    Link link(std::move(pcEnd_), LinkConfig{100, 8});
    EXPECT_EQ(link.connect(), StOk);
    EXPECT_EQ(link.status().used, 2501u);
    EXPECT_EQ(link.baud(4), StOk); // no speed of its own: only a check
    EXPECT_EQ(link.readStart(), StOk);
    std::string got;
    std::int32_t item;
    while (((item = link.readNext()) & 0xFF) == 0)
        got += static_cast<char>(item >> 8);
    EXPECT_EQ(item, 100 << 16 | kEndOfData);
    data.resize(20008, '\0');
    EXPECT_EQ(got, data);
}

// The device driven in step with the PC, its answers coming a few bytes a
// read as from a line: answers still on their way when the PC drops its input
// arrive after it, as they do on a real line. One byte of the output may be
// damaged.
class StepLine : public Transport {
public:
    explicit StepLine(kolvarsim::Device& device) : device_(device) {}
    bool write(const std::uint8_t* data, std::size_t n, Clock::time_point) override {
        device_.receive(data, n, Clock::now());
        return true;
    }
    long read(std::uint8_t* buf, std::size_t max, Clock::time_point) override {
        const auto now = Clock::now();
        device_.tick(now);
        const std::size_t n = std::min({max, device_.writable(now), std::size_t{16}});
        std::copy_n(device_.out(), n, buf);
        if (damageAt >= sent_ && damageAt < sent_ + n)
            buf[damageAt - sent_] ^= 0x10;
        sent_ += n;
        device_.sent(n, now);
        return static_cast<long>(n); // nothing to come: as if the timeout passed
    }
    bool setBaud(int) override { return false; }
    bool hasBaud() const override { return false; }
    void discardInput() override {}
    int fd() const override { return -1; }

    std::size_t sent() const { return sent_; }
    std::size_t damageAt = SIZE_MAX;

private:
    kolvarsim::Device& device_;
    std::size_t sent_ = 0;
};

// A damaged block is asked for again while later blocks are already on their
// way; those answers must not count as further losses: one retry is enough.
TEST(Readout, ADamagedBlockInTheWindowIsAskedForAgain) {
    constexpr std::size_t kFrame = 64 + 13; // a block at 9600 bit/s, as a frame
    for (const std::size_t block : {0u, 1u, 7u, 15u}) {
        SCOPED_TRACE(block);
        kolvarsim::Device device(4096);
        device.realRate = false;
        std::string data(1024, '\0');
        std::mt19937 rng(static_cast<unsigned>(block));
        for (auto& c : data)
            c = static_cast<char>(rng());
        device.fill(data);
        auto line = std::make_unique<StepLine>(device);
        StepLine& step = *line;
        Link link(std::move(line), LinkConfig{100, 1});
        ASSERT_EQ(link.connect(), StOk);
        ASSERT_EQ(link.readStart(), StOk);
        step.damageAt = step.sent() + block * kFrame + 30;
        std::string got;
        std::int32_t item;
        while (((item = link.readNext()) & 0xFF) == 0)
            got += static_cast<char>(item >> 8);
        EXPECT_EQ(item, 100 << 16 | kEndOfData);
        EXPECT_EQ(got, data);
    }
}

// Telnet framing: whatever way a stream is cut into reads, the same data and
// the same commands come out.
struct TelnetCase {
    const char* what;
    std::vector<std::uint8_t> in, data;
    std::vector<std::string> events;
};

struct Recorder : telnet::Parser::Events {
    void option(std::uint8_t verb, std::uint8_t opt) override {
        events.push_back("opt " + std::to_string(verb) + " " + std::to_string(opt));
    }
    void subnegotiation(const std::vector<std::uint8_t>& body) override {
        std::string e = "sb";
        for (const std::uint8_t b : body)
            e += " " + std::to_string(b);
        events.push_back(e);
    }
    std::vector<std::string> events;
};

TEST(Telnet, StreamsCutAnywhere) {
    using namespace telnet;
    const TelnetCase cases[] = {
        {"doubled IAC is one data byte", {1, IAC, IAC, 2, IAC, IAC}, {1, IAC, 2, IAC}, {}},
        {"commands between data",
         {1, IAC, NOP, 2, IAC, WILL, OptEcho, 3, IAC, GA},
         {1, 2, 3},
         {"opt 251 1"}},
        {"subnegotiation with IAC in its body",
         {7, IAC, SB, OptComPort, 107, IAC, IAC, 5, IAC, SE, 8},
         {7, 8},
         {"sb 44 107 255 5"}},
        {"subnegotiation never ended: the command after it counts",
         {IAC, SB, OptComPort, 101, 0, IAC, DO, OptSga, 9},
         {9},
         {"opt 253 3"}},
        {"empty subnegotiation is dropped", {IAC, SB, IAC, SE, 4}, {4}, {}},
        {"CR NUL stays without the NVT rule", {'\r', 0, 'x'}, {'\r', 0, 'x'}, {}},
    };
    for (const TelnetCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t chunk :
             {c.in.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            SCOPED_TRACE(chunk);
            Parser p;
            Recorder r;
            std::vector<std::uint8_t> data;
            for (std::size_t i = 0; i < c.in.size(); i += chunk)
                p.feed(c.in.data() + i, std::min(chunk, c.in.size() - i), data, r);
            EXPECT_EQ(data, c.data);
            EXPECT_EQ(r.events, c.events);
        }
    }
    Parser nvt;
    nvt.dropNulAfterCr = true;
    Recorder r;
    std::vector<std::uint8_t> data;
    const std::uint8_t in[] = {'\r', 0, 'a', 0, '\r', '\n'};
    nvt.feed(in, sizeof in, data, r);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{'\r', 'a', 0, '\r', '\n'}));
}

// A device server scripted in a thread on one end of a socket pair: it agrees
// to the Com Port option, refuses binary mode when told to, and answers every
// Com Port command with the value asked for, except as set below.
class ScriptedServer : telnet::Parser::Events {
public:
    explicit ScriptedServer(bool binary) : binary_(binary) {
        auto [pc, server] = openPair();
        pc_ = std::move(pc);
        end_ = std::move(server);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer() override {
        stop_ = true;
        thread_.join();
    }
    // What reached the serial side.
    std::vector<std::uint8_t> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return data_;
    }
    // Raw bytes from the server to the PC.
    void send(const std::vector<std::uint8_t>& raw) {
        end_->write(raw.data(), raw.size(), Clock::now() + std::chrono::seconds(1));
    }

    std::unique_ptr<Transport> pc_;
    std::atomic<int> maxBaud{0};  // answers and sets no more than this
    std::atomic<int> dataSize{8}; // answers this data size whatever is asked

private:
    void run() {
        std::uint8_t buf[512];
        while (!stop_) {
            const long n =
                end_->read(buf, sizeof buf, Clock::now() + std::chrono::milliseconds(20));
            if (n < 0)
                return;
            out_.clear();
            std::lock_guard<std::mutex> lock(mutex_);
            parser_.feed(buf, static_cast<std::size_t>(n), data_, *this);
            if (!out_.empty())
                end_->write(out_.data(), out_.size(), Clock::now() + std::chrono::seconds(1));
        }
    }
    void option(std::uint8_t verb, std::uint8_t opt) override {
        using namespace telnet;
        const bool yes = opt == OptComPort || opt == OptSga || (binary_ && opt == OptBinary);
        if (verb == WILL)
            negotiate(yes ? DO : DONT, opt, out_);
        else if (verb == DO)
            negotiate(yes && opt != OptComPort ? WILL : WONT, opt, out_);
    }
    void subnegotiation(const std::vector<std::uint8_t>& body) override {
        using namespace telnet;
        std::vector<std::uint8_t> reply(body.begin() + 1, body.end());
        reply[0] += kServerReply;
        if (body[1] == CpSetBaud && body.size() == 6) {
            const int asked = body[2] << 24 | body[3] << 16 | body[4] << 8 | body[5];
            const int said = maxBaud > 0 ? std::min<int>(asked, maxBaud) : asked;
            reply = comPort32(CpSetBaud + kServerReply, static_cast<std::uint32_t>(said));
        } else if (body[1] == CpSetDataSize) {
            reply = {CpSetDataSize + kServerReply, static_cast<std::uint8_t>(dataSize.load())};
        }
        telnet::subnegotiation(OptComPort, reply, out_);
    }

    bool binary_;
    std::unique_ptr<Transport> end_;
    telnet::Parser parser_;
    std::vector<std::uint8_t> out_, data_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// 9600 8N1 is what the protocol needs: a server that sets anything else gives
// no line. A speed is used only when the server answers the one asked for.
TEST(Rfc2217, TheServersAnswersDecide) {
    {
        ScriptedServer s(true);
        s.dataSize = 7;
        EXPECT_EQ(openRfc2217(std::move(s.pc_), 200), nullptr);
    }
    ScriptedServer s(true);
    s.maxBaud = 57600;
    auto line = openRfc2217(std::move(s.pc_), 200);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->hasBaud());
    EXPECT_FALSE(line->setBaud(115200));
    EXPECT_TRUE(line->setBaud(38400));
    EXPECT_TRUE(line->setBaud(9600));
}

// A server without binary mode: CR goes out as CR NUL and comes back without
// the NUL (NVT); IAC is doubled either way.
TEST(Rfc2217, WithoutBinaryModeTheNvtRulesHold) {
    ScriptedServer s(false);
    auto line = openRfc2217(std::move(s.pc_), 200);
    ASSERT_NE(line, nullptr);
    const std::uint8_t out[] = {'\r', 1, 0xFF, '\r'};
    ASSERT_TRUE(line->write(out, sizeof out, Clock::now() + std::chrono::seconds(1)));
    const std::vector<std::uint8_t> expected{'\r', 0, 1, 0xFF, '\r', 0};
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (s.received().size() < expected.size() && Clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(s.received(), expected);
    s.send({'\r', 0, 'x', telnet::IAC, telnet::IAC, '\r', '\n'});
    std::vector<std::uint8_t> got;
    std::uint8_t buf[16];
    long n;
    while (got.size() < 5 &&
           (n = line->read(buf, sizeof buf, Clock::now() + std::chrono::seconds(5))) > 0)
        got.insert(got.end(), buf, buf + n);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{'\r', 'x', 0xFF, '\r', '\n'}));
}

} // namespace
