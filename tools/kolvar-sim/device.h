#pragma once
// The Kolvar as the PC sees it over its link: memory of 8-byte cells, the
// exchange-side settings, and the device side of the link protocol. No I/O of
// its own: the loop (server.h) feeds it bytes and writes out what it allows,
// so it runs the same on a pseudo-terminal, on TCP or inside a test.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "callgen.h"
#include "frame.h"

namespace kolvarsim {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDefaultCells = 262144; // 2 MB
constexpr std::uint32_t kCellSize = 8;

struct Settings {
    std::uint8_t speed = 0; // 0 AUTO, 1-6 = 300..9600
    std::uint8_t parity = 0;
    std::uint8_t word7 = 0;
    std::uint8_t alarm = 90;
};

struct Version {
    std::uint8_t major = 3, minor = 1, build = 12;
};

struct Faults {
    bool silent = false;      // answers nothing, sends nothing
    double corrupt = 0;       // share of answers sent with one byte damaged
    long long dropAfter = -1; // the line goes silent after this many readout bytes
    bool eraseFails = false;
    bool notReady = false;  // status and readout start answer "not ready"
    bool baudFails = false; // a new speed never takes: nothing heard at it
    bool garbage = false;   // answers are random bytes
    // The serial device server in front (--rfc2217):
    bool refuseComPort = false; // refuses the Com Port option, as a plain Telnet server
    bool telnetNoise = false;   // puts Telnet commands between the data bytes
    bool fakeBaud = false;      // answers every speed asked for but keeps its port's
    int portMax = 0;            // its port goes no faster than this (0: any), and says so
};

struct Stats {
    std::uint64_t framesIn = 0, badBytes = 0, framesOut = 0, readoutBytes = 0;
    std::uint64_t speedChanges = 0, erases = 0, connects = 0;
    std::uint64_t addedBytes = 0, lostBytes = 0; // records printed while it runs
    std::uint64_t wrongSpeedBytes = 0; // heard or sent while the PC's port had another speed
    // The serial device server in front (--rfc2217): its port's speed and the
    // Com Port commands it was sent.
    std::uint64_t portBaud = 0, portCommands = 0;
};

// Call records as the exchange prints them while the emulator runs: the lines
// of generated readouts (format and date as --generate; seeds from seed + 1
// on, a readout of 64 kB each), one after another, never twice the same.
class RecordFeed {
public:
    void configure(const callgen::Options& options);
    // The next record: one line of the generated output, its CR LF included.
    std::string next();
    std::uint64_t records() const { return records_; }
    // Every byte handed out so far, in order (generated again).
    std::string given() const;

private:
    std::string chunk(std::uint32_t index) const;

    callgen::Options options_;
    std::uint32_t index_ = 0;
    std::string current_;
    std::size_t pos_ = 0;
    std::uint64_t records_ = 0;
};

class Device {
public:
    explicit Device(std::uint32_t cells = kDefaultCells);

    // Memory. Bytes are stored from the start of the memory, cell by cell; a
    // partly written last cell counts as used and reads out padded with NUL.
    std::uint32_t cells() const { return cells_; }
    std::uint32_t usedCells() const { return static_cast<std::uint32_t>((bytes_ + 7) / 8); }
    void resize(std::uint32_t cells); // empties the memory
    // Replaces the contents; answers how many bytes fitted.
    std::size_t fill(const std::string& bytes);
    // Stores more bytes after the present ones, as the exchange sends them.
    std::size_t append(const std::string& bytes);
    void clear();
    // Removes the first cells (count bytes, whole cells) as Erase up to does:
    // the cells after them move to the front.
    void eraseTo(std::uint32_t count);
    // The used cells' bytes, as a readout delivers them.
    std::string occupied() const;

    Settings settings;
    Version version;
    Faults faults;
    bool realRate = true;      // the link carries baud/10 bytes a second
    int switchWindowMs = 1000; // how long a new speed waits for its verify
    int idleRevertMs = 5000;   // a raised speed falls back after this much silence
    // The protocol version it says in its status block; 1 knows no Erase up to.
    std::uint8_t protocol = kvproto::kProtocolVersion;
    // Records the exchange prints while the emulator runs, so many a second
    // (0: none). Bytes that find the memory full are lost, as on the device.
    RecordFeed feed;
    void setAddRate(double perSecond, Clock::time_point now);
    double addRate() const { return addRate_; }
    Stats stats;
    // Seeds the choice of damaged answers and of garbage.
    void seedFaults(std::uint32_t seed) { rng_.seed(seed); }

    // The line. receive() takes bytes as they arrive; tick() runs what is due;
    // writable() is how many of out() may go on the line now; sent() takes them.
    void receive(const std::uint8_t* data, std::size_t n, Clock::time_point now);
    void tick(Clock::time_point now);
    std::size_t writable(Clock::time_point now) const;
    const std::uint8_t* out() const { return tx_.data() + txPos_; }
    void sent(std::size_t n, Clock::time_point now);
    // The next moment at which tick() or writable() has something to do.
    Clock::time_point nextDue(Clock::time_point now) const;
    // A new line (a new TCP client): no session, the base speed. Behind a
    // serial device server (keepSpeed) the device sees no new line: its
    // speed stays, as a real one's does when the server restarts.
    void lineReset(bool keepSpeed = false);
    int baud() const { return baud_; }
    bool alarmRaised() const;

private:
    struct Pending {
        Clock::time_point ready;
        kvproto::Frame frame;
    };
    Clock::duration byteTime() const;
    void handle(const kvproto::Frame& f, Clock::time_point now);
    void reply(std::uint8_t command, std::uint8_t seq, const std::vector<std::uint8_t>& payload);
    // Puts an answer on the line, damaged as the faults say.
    void transmit(std::vector<std::uint8_t> frame);
    void queue(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> statusBlock(std::uint8_t result) const;
    std::vector<std::uint8_t> readBlock(const kvproto::Frame& f, bool& cut);

    std::uint32_t cells_;
    std::vector<std::uint8_t> mem_;
    std::size_t bytes_ = 0;
    Settings staged_;

    int baud_ = 9600;
    int oldBaud_ = 9600;
    int pendingBaud_ = 0;        // switch once the acknowledgement has left
    bool pendingRevert_ = false; // back to base speed once the answer has left
    bool inWindow_ = false;
    Clock::time_point windowEnd_{};
    Clock::time_point lastFrame_{};

    kvproto::Decoder decoder_;
    std::vector<Pending> rx_;
    Clock::time_point rxClock_{};
    std::vector<std::uint8_t> tx_;
    std::size_t txPos_ = 0;
    Clock::time_point txClock_{};
    Clock::time_point now_{}; // of the tick that runs

    std::uint32_t readTotal_ = 0;
    std::uint64_t readSent_ = 0;
    // Bytes from the start that a readout start has fixed and that no erase
    // has removed yet: what Erase up to may remove.
    std::uint32_t readFixed_ = 0;

    double addRate_ = 0;
    Clock::time_point addStart_{};
    std::uint64_t addDone_ = 0; // records added since addStart_
    void addDue(Clock::time_point now);
    Clock::time_point nextAdd() const;

    bool goSilent_ = false; // the line drops once the bytes queued have left

    bool haveLast_ = false;
    std::uint8_t lastSeq_ = 0, lastCmd_ = 0;
    std::vector<std::uint8_t> lastReply_;
    std::mt19937 rng_;
};

} // namespace kolvarsim
