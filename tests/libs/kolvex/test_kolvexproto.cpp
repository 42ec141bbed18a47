// The link protocol in-process: frames from any bytes, port mapping, and the
// PC side against the emulator's device on a socket pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

#include "device.h"
#include "frame.h"
#include "link.h"
#include "server.h"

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

} // namespace
