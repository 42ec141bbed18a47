// The emulator's device on a virtual clock: memory, answers, speed changes,
// the byte rate and the faults.
#include <gtest/gtest.h>

#include "device.h"

using namespace kolvarsim;
using namespace kvproto;
using namespace std::chrono_literals;

namespace {

// The PC end of a line to one device, on a clock of its own.
class Wire {
public:
    explicit Wire(Device& d) : d_(d) {}
    Clock::time_point now = Clock::time_point{} + 1h;

    // Sends a request (with the given number, or the next one) and answers
    // the frames the device sends back by now.
    std::vector<Frame> ask(std::uint8_t cmd, const std::vector<std::uint8_t>& payload = {},
                           int seq = -1) {
        std::vector<std::uint8_t> bytes;
        encode(cmd, seq < 0 ? next_++ : static_cast<std::uint8_t>(seq), payload.data(),
               payload.size(), bytes);
        d_.receive(bytes.data(), bytes.size(), now);
        return collect();
    }
    // Runs the device up to now, a millisecond at a time as its loop would,
    // and decodes what it sent.
    std::vector<Frame> collect() {
        raw.clear();
        if (ran_ == Clock::time_point{})
            ran_ = now - 1ms;
        do {
            ran_ = std::min(ran_ + 1ms, now);
            d_.tick(ran_);
            const std::size_t n = d_.writable(ran_);
            raw.insert(raw.end(), d_.out(), d_.out() + n);
            d_.sent(n, ran_);
            d_.tick(ran_);
        } while (ran_ < now);
        std::vector<Frame> frames;
        decoder_.feed(raw.data(), raw.size(), frames);
        return frames;
    }
    // The single answer's payload; empty when there is none.
    std::vector<std::uint8_t> answer(std::uint8_t cmd, const std::vector<std::uint8_t>& p = {}) {
        const auto frames = ask(cmd, p);
        if (frames.size() != 1 || frames[0].command != (cmd | kReply))
            return {};
        return frames[0].payload;
    }
    std::vector<std::uint8_t> raw;

private:
    Clock::time_point ran_{};
    Device& d_;
    Decoder decoder_;
    std::uint8_t next_ = 1;
};

std::vector<std::uint8_t> block(std::uint32_t offset, std::uint16_t len) {
    std::vector<std::uint8_t> p;
    put32(p, offset);
    put16(p, len);
    return p;
}

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() { d.realRate = false; }
    Device d{1000};
    Wire w{d};
};

TEST_F(DeviceTest, MemoryIsCellsPaddedWithNul) {
    EXPECT_EQ(d.fill(std::string(6001, 'a')), 6001u);
    EXPECT_EQ(d.usedCells(), 751u);
    EXPECT_EQ(d.occupied(), std::string(6001, 'a') + std::string(7, '\0'));
    // The exchange's next bytes go on in the padded cell.
    d.fill("abcde");
    d.append("XYZ");
    EXPECT_EQ(d.occupied(), "abcdeXYZ");
    d.resize(2);
    EXPECT_EQ(d.fill(std::string(20, 'q')), 16u);
    EXPECT_EQ(d.append("more"), 0u);
    d.clear();
    EXPECT_EQ(d.usedCells(), 0u);
    EXPECT_EQ(d.occupied(), "");
}

TEST_F(DeviceTest, StatusBlockAndTheAlarm) {
    d.resize(100);
    d.settings.alarm = 90;
    d.fill(std::string(89 * 8, 'x'));
    StatusBlock s;
    ASSERT_TRUE(decodeStatus(w.answer(CmdConnect), s));
    EXPECT_EQ(s.cells, 100u);
    EXPECT_EQ(s.used, 89u);
    EXPECT_EQ(s.alarm, 90);
    EXPECT_EQ(s.version1, 3);
    EXPECT_EQ(s.version2, 1);
    EXPECT_EQ(s.version3, 12);
    EXPECT_EQ(s.flags, 0);
    d.append("y");
    ASSERT_TRUE(decodeStatus(w.answer(CmdStatus), s));
    EXPECT_EQ(s.flags, 1);
    d.faults.notReady = true;
    ASSERT_TRUE(decodeStatus(w.answer(CmdStatus), s));
    EXPECT_EQ(s.result, ResNotReady);
}

TEST_F(DeviceTest, SettingsWaitForApply) {
    w.answer(CmdConnect);
    EXPECT_EQ(w.answer(CmdSet, {0, 6}), std::vector<std::uint8_t>{ResOk});
    EXPECT_EQ(w.answer(CmdSet, {3, 75}), std::vector<std::uint8_t>{ResOk});
    EXPECT_EQ(d.settings.speed, 0);
    for (const auto& bad :
         std::vector<std::vector<std::uint8_t>>{{0, 7}, {1, 4}, {2, 2}, {3, 101}, {4, 0}, {0}, {}})
        EXPECT_EQ(w.answer(CmdSet, bad), std::vector<std::uint8_t>{ResBadParam});
    StatusBlock s;
    ASSERT_TRUE(decodeStatus(w.answer(CmdApply), s));
    EXPECT_EQ(s.speed, 6);
    EXPECT_EQ(s.alarm, 75);
    EXPECT_EQ(d.settings.alarm, 75);
    EXPECT_EQ(w.answer(0x55), std::vector<std::uint8_t>{ResBadParam});
}

TEST_F(DeviceTest, ARepeatedRequestIsAnsweredNotDoneAgain) {
    d.fill("data");
    const auto first = w.ask(CmdErase, {}, 40);
    d.fill("new data");
    const auto again = w.ask(CmdErase, {}, 40);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].payload, first[0].payload);
    EXPECT_EQ(d.usedCells(), 1u);
    EXPECT_EQ(d.stats.erases, 1u);
    w.ask(CmdErase, {}, 41);
    EXPECT_EQ(d.usedCells(), 0u);
    // A new session starts afresh: the same number is a new request.
    w.ask(CmdConnect);
    d.fill("x");
    w.ask(CmdErase, {}, 41);
    EXPECT_EQ(d.stats.erases, 3u);
}

TEST_F(DeviceTest, ReadoutCoversTheCellsUsedAtItsStart) {
    d.fill("0123456789");
    auto start = w.answer(CmdReadStart);
    ASSERT_EQ(start.size(), 5u);
    EXPECT_EQ(get32(start.data() + 1), 16u);
    d.append("more that came later");
    auto b = w.answer(CmdReadBlock, block(4, 100));
    ASSERT_GE(b.size(), 5u);
    EXPECT_EQ(get32(b.data() + 1), 4u);
    // The cell that was partly written at the start was closed: what came
    // since went to the next cell, and the readout's cells never change.
    EXPECT_EQ(std::string(b.begin() + 5, b.end()), std::string("456789\0\0\0\0\0\0", 12));
    EXPECT_EQ(d.occupied(), std::string("0123456789\0\0\0\0\0\0", 16) + "more that came later" +
                                std::string(4, '\0'));
    b = w.answer(CmdReadBlock, block(99, 10));
    EXPECT_EQ(b.size(), 5u); // beyond the end: no bytes
    d.fill(std::string(8000, 'z'));
    w.answer(CmdReadStart);
    EXPECT_EQ(w.answer(CmdReadBlock, block(0, 65535)).size(), 5u + kMaxBlock);
}

std::vector<std::uint8_t> count32(std::uint32_t n) {
    std::vector<std::uint8_t> p;
    put32(p, n);
    return p;
}

TEST_F(DeviceTest, EraseUpToRemovesOnlyWhatAReadoutFixed) {
    const std::vector<std::uint8_t> refused{ResBadParam};
    d.fill("first record\r\n"); // 14 bytes, 2 cells
    // Nothing fixed by a readout yet: nothing may go.
    EXPECT_EQ(w.answer(CmdEraseTo, count32(8)), refused);
    const auto start = w.answer(CmdReadStart);
    ASSERT_EQ(start.size(), 5u);
    ASSERT_EQ(get32(start.data() + 1), 16u);
    d.append("second record\r\n");
    // Not whole cells, beyond the readout, or no count at all.
    for (const auto& bad : std::vector<std::vector<std::uint8_t>>{
             count32(12), count32(24), count32(17), {0x10, 0, 0}, {}})
        EXPECT_EQ(w.answer(CmdEraseTo, bad), refused);
    EXPECT_EQ(d.usedCells(), 4u);
    // What the readout covered goes; what came meanwhile moves to the front.
    auto a = w.answer(CmdEraseTo, count32(8));
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], ResOk);
    EXPECT_EQ(get32(a.data() + 1), 3u);
    EXPECT_EQ(d.occupied(), std::string("cord\r\n\0\0second record\r\n\0", 24));
    a = w.answer(CmdEraseTo, count32(8));
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(get32(a.data() + 1), 2u);
    EXPECT_EQ(d.occupied(), std::string("second record\r\n\0", 16));
    EXPECT_EQ(w.answer(CmdEraseTo, count32(8)), refused); // all of it gone already
    EXPECT_EQ(d.stats.erases, 2u);
    // Zero removes nothing; a failing erase keeps the memory.
    EXPECT_EQ(w.answer(CmdEraseTo, count32(0)).at(0), ResOk);
    w.answer(CmdReadStart);
    d.faults.eraseFails = true;
    EXPECT_EQ(w.answer(CmdEraseTo, count32(16)).at(0), ResEraseFailed);
    EXPECT_EQ(d.usedCells(), 2u);
    d.faults.eraseFails = false;
    // A full erase drops what the readout fixed.
    d.append("x");
    w.answer(CmdErase);
    d.fill("0123456789abcdef");
    EXPECT_EQ(w.answer(CmdEraseTo, count32(16)), refused);
    EXPECT_EQ(d.usedCells(), 2u);
}

TEST_F(DeviceTest, RecordsAddedAtASteadyRate) {
    d.resize(20);
    d.setAddRate(50, w.now);
    EXPECT_LE(d.nextDue(w.now), w.now + 20ms);
    w.now += 1s;
    w.collect();
    EXPECT_EQ(d.feed.records(), 50u);
    const std::string given = d.feed.given();
    ASSERT_GT(given.size(), 160u); // more than the memory holds
    // As printed, one whole line each; what did not fit is lost.
    EXPECT_EQ(given.back(), '\n');
    EXPECT_EQ(d.occupied(), given.substr(0, 160));
    EXPECT_EQ(d.stats.addedBytes, 160u);
    EXPECT_EQ(d.stats.lostBytes, given.size() - 160);
    // The same records as the next readouts of the generator would hold.
    callgen::Options o;
    o.bytes = 64 * 1024;
    o.seed = 2;
    o.lastDate = 0;
    const std::string generated = callgen::generate(o);
    EXPECT_EQ(generated.compare(0, given.size(), given), 0);
    d.setAddRate(0, w.now);
    w.now += 1s;
    w.collect();
    EXPECT_EQ(d.feed.records(), 50u);
    EXPECT_EQ(d.nextDue(w.now), Clock::time_point::max());
}

TEST_F(DeviceTest, NewSpeedNeedsItsCheckWithinTheWindow) {
    d.switchWindowMs = 500;
    auto ack = w.answer(CmdBaud, {4});
    ASSERT_EQ(ack.size(), 3u);
    EXPECT_EQ(get16(ack.data() + 1), 500u);
    EXPECT_EQ(d.baud(), 115200);
    w.now += 499ms;
    w.collect();
    EXPECT_EQ(d.baud(), 115200);
    w.now += 2ms;
    w.collect();
    EXPECT_EQ(d.baud(), 9600); // nothing heard: back

    w.answer(CmdBaud, {3});
    EXPECT_EQ(w.answer(CmdVerify, {3}), std::vector<std::uint8_t>{ResOk});
    w.now += 1s;
    w.collect();
    EXPECT_EQ(d.baud(), 57600);
    EXPECT_EQ(w.answer(CmdBaud, {5}), std::vector<std::uint8_t>{ResBadParam});
    w.answer(CmdDisconnect);
    EXPECT_EQ(d.baud(), 9600);

    d.faults.baudFails = true;
    w.answer(CmdBaud, {4});
    EXPECT_TRUE(w.ask(CmdVerify, {4}).empty());
    w.now += 501ms;
    w.collect();
    EXPECT_EQ(d.baud(), 9600);
    EXPECT_EQ(w.answer(CmdPing), std::vector<std::uint8_t>{ResOk});
}

TEST_F(DeviceTest, ARaisedSpeedFallsBackAfterLongSilence) {
    d.idleRevertMs = 1000;
    w.answer(CmdBaud, {4});
    w.answer(CmdVerify, {4});
    w.now += 999ms;
    w.collect();
    EXPECT_EQ(d.baud(), 115200);
    w.now += 2ms;
    w.collect();
    EXPECT_EQ(d.baud(), 9600);
}

TEST_F(DeviceTest, RealByteRate) {
    d.realRate = true;
    d.fill(std::string(8000, 'r'));
    EXPECT_TRUE(w.ask(CmdReadStart).empty()); // 14 bytes at 9600 take their time
    w.now += 30ms;
    EXPECT_EQ(w.collect().size(), 1u);
    EXPECT_TRUE(w.ask(CmdReadBlock, block(0, 960)).empty());
    // 973 bytes of answer at 960 a second.
    std::size_t got = 0;
    for (int ms = 0; ms <= 1100; ms += 50) {
        w.now += 50ms;
        got += w.collect().size() ? 1 : 0;
        if (ms < 950) {
            EXPECT_LE(d.writable(w.now) + w.raw.size(), 60u);
        }
    }
    EXPECT_EQ(got, 1u);
}

TEST_F(DeviceTest, Faults) {
    d.fill(std::string(1000, 'f'));
    d.faults.silent = true;
    EXPECT_TRUE(w.ask(CmdPing).empty());
    d.faults.silent = false;
    d.faults.eraseFails = true;
    EXPECT_EQ(w.answer(CmdErase), std::vector<std::uint8_t>{ResEraseFailed});
    EXPECT_EQ(d.usedCells(), 125u);
    d.faults.eraseFails = false;
    d.faults.notReady = true;
    EXPECT_EQ(w.answer(CmdReadStart), std::vector<std::uint8_t>{ResNotReady});
    d.faults.notReady = false;
    d.faults.corrupt = 1;
    EXPECT_TRUE(w.ask(CmdPing).empty());
    EXPECT_FALSE(w.raw.empty());
    d.faults.corrupt = 0;
    d.faults.garbage = true;
    EXPECT_TRUE(w.ask(CmdPing).empty());
    EXPECT_FALSE(w.raw.empty());
    d.faults.garbage = false;
    // The line drops after 100 bytes of readout, in the middle of an answer.
    d.faults.dropAfter = 100;
    w.answer(CmdReadStart);
    EXPECT_EQ(w.answer(CmdReadBlock, block(0, 64)).size(), 5u + 64);
    EXPECT_TRUE(w.ask(CmdReadBlock, block(64, 64)).empty());
    EXPECT_EQ(w.raw.size(), kHeaderSize + 5 + 36);
    EXPECT_TRUE(d.faults.silent);
    EXPECT_TRUE(w.ask(CmdPing).empty());
}

} // namespace
