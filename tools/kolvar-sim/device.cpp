/*
 * Emulates the device's memory and its side of the framed link. Bytes come in through receive()
 * and are decoded into frames, each stamped with the moment its last byte would have landed;
 * tick() handles a frame once that moment has come. Answers go into a transmit queue that
 * writable() and sent() drain at baud/10 bytes a second when realRate is set, damaged as the
 * faults and rng_ decide. A speed switch, a revert to base speed and going silent all wait until
 * that queue is empty. RecordFeed supplies generated call records, which addDue() appends to
 * memory at a set rate; whatever does not fit is lost.
 */
#include "device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace kolvarsim {

using namespace kvproto;

namespace {
// nextDue() under a real rate waits for up to this many byte times, so the loop wakes once per 16
// bytes rather than once per byte; at 9600 baud that is about 16.7 ms.
constexpr std::size_t kPaceChunk = 16; // bytes written at once when the rate is real
// How far txClock_ may lag behind the present: after an idle spell the line may send at most 5 ms
// worth of bytes in one burst.
constexpr auto kMaxCredit = std::chrono::milliseconds(5);
constexpr std::size_t kFeedChunk = 64 * 1024; // quick to make: the loop does not stall

// Local date packed into one int as year * 10000 + month * 100 + day.
int todayDate() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}
} // namespace

void RecordFeed::configure(const callgen::Options& options) {
    options_ = options;
    // Fixed now, so that what was given can be generated again after midnight.
    if (options_.lastDate == 0)
        options_.lastDate = todayDate();
    options_.bytes = kFeedChunk;
    index_ = 0;
    current_.clear();
    pos_ = 0;
    records_ = 0;
}

// Chunk i is generated with seed + 1 + i, so no two chunks share a seed. A chunk depends only on
// options_ and its index, which is what lets given() generate the same bytes again.
std::string RecordFeed::chunk(std::uint32_t index) const {
    callgen::Options o = options_;
    o.seed = options_.seed + 1 + index;
    return callgen::generate(o);
}

// Hands out one line at a time from the current chunk and generates the next chunk when the
// current one is used up. An empty chunk gives an empty record that is not counted. A last line
// with no newline is handed out as it is.
std::string RecordFeed::next() {
    if (pos_ >= current_.size()) {
        current_ = chunk(index_++);
        pos_ = 0;
        if (current_.empty())
            return {};
    }
    const std::size_t nl = current_.find('\n', pos_);
    const std::size_t end = nl == std::string::npos ? current_.size() : nl + 1;
    std::string record = current_.substr(pos_, end - pos_);
    pos_ = end;
    ++records_;
    return record;
}

// Regenerates the used-up chunks (every index below index_ - 1) and adds the handed-out prefix of
// the current one. With index_ 3 and pos_ 100, that is chunks 0 and 1 plus the first 100 bytes of
// chunk 2.
std::string RecordFeed::given() const {
    std::string out;
    for (std::uint32_t i = 0; i + 1 < index_; ++i)
        out += chunk(i);
    if (index_ > 0)
        out += current_.substr(0, pos_);
    return out;
}

// Memory starts zeroed at cells × kCellSize bytes. The damage rng gets a fixed seed so runs repeat
// unless seedFaults() reseeds it.
Device::Device(std::uint32_t cells) : cells_(cells), mem_(std::size_t{cells} * kCellSize) {
    rng_.seed(1);
    feed.configure({});
}

void Device::resize(std::uint32_t cells) {
    cells_ = cells;
    mem_.assign(std::size_t{cells} * kCellSize, 0);
    bytes_ = 0;
    readTotal_ = readFixed_ = 0; // a readout under way ends with the old memory
}

// clear() zeroes the old used cells and ends any readout; the returned count can be smaller than
// bytes.size().
std::size_t Device::fill(const std::string& bytes) {
    clear();
    return append(bytes);
}

std::size_t Device::append(const std::string& bytes) {
    // Stores only what fits after bytes_ and drops the rest, which callers see through the
    // returned count. bytes_ counts bytes, not cells, so appends continue inside a partly written
    // cell unless ReadStart has rounded bytes_ up.
    const std::size_t n = std::min(bytes.size(), mem_.size() - bytes_);
    std::copy_n(bytes.begin(), n, mem_.begin() + static_cast<std::ptrdiff_t>(bytes_));
    bytes_ += n;
    return n;
}

void Device::clear() {
    // Only the used cells need zeroing, because everything past them is kept at zero by resize,
    // eraseTo and this method. Rounding up to whole cells also clears the padding of a partial
    // last cell.
    std::fill(mem_.begin(), mem_.begin() + static_cast<std::ptrdiff_t>(usedCells()) * kCellSize, 0);
    bytes_ = 0;
    readTotal_ = readFixed_ = 0;
}

void Device::eraseTo(std::uint32_t count) {
    // Rounds count down to whole cells and caps it at the used cells. Example: 5 used cells (40
    // bytes) and count 17 give n = 16; bytes 16..39 move to 0..23 and bytes 24..39 are zeroed.
    const std::size_t n =
        std::min<std::size_t>(count / kCellSize * kCellSize, usedCells() * kCellSize);
    const std::size_t used = usedCells() * kCellSize;
    std::memmove(mem_.data(), mem_.data() + n, used - n);
    std::fill(mem_.begin() + static_cast<std::ptrdiff_t>(used - n),
              mem_.begin() + static_cast<std::ptrdiff_t>(used), 0);
    bytes_ = bytes_ > n ? bytes_ - n : 0;
    // readFixed_ shrinks by the same n, so a later Erase up to still covers only bytes a readout
    // start had fixed.
    readFixed_ -= static_cast<std::uint32_t>(std::min<std::size_t>(n, readFixed_));
    readTotal_ = 0; // offsets of a readout under way no longer hold
}

// A negative rate becomes 0, meaning no records. The schedule restarts at now, so the k-th record
// is due k / rate seconds later.
void Device::setAddRate(double perSecond, Clock::time_point now) {
    addRate_ = std::max(0.0, perSecond);
    addStart_ = now;
    addDone_ = 0;
}

// Due time of record addDone_ + 1. At 4 a second with 3 records done, it is addStart_ + 1 s. A
// zero rate gives the latest time_point, so the loop never wakes for it.
Clock::time_point Device::nextAdd() const {
    if (addRate_ <= 0)
        return Clock::time_point::max();
    return addStart_ + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>((addDone_ + 1) / addRate_));
}

void Device::addDue(Clock::time_point now) {
    // Adds every record due by now, so a late tick adds several at once.
    while (addRate_ > 0 && nextAdd() <= now) {
        ++addDone_;
        const std::string record = feed.next();
        const std::size_t stored = append(record);
        stats.addedBytes += stored;
        stats.lostBytes += record.size() - stored;
    }
}

// Includes the NUL padding of a partial last cell, as a readout delivers it.
std::string Device::occupied() const {
    return std::string(mem_.begin(), mem_.begin() + usedCells() * kCellSize);
}

bool Device::alarmRaised() const {
    // Raised once used cells reach alarm percent of capacity, computed in 64 bits so used × 100
    // cannot overflow; 1000 cells at alarm 90 trip at 900 used. A memory of zero cells never
    // raises it.
    return cells_ > 0 && std::uint64_t{usedCells()} * 100 >= std::uint64_t{cells_} * settings.alarm;
}

// Ten bit times per byte: 10^10 ns divided by the baud rate, about 1.04 ms at 9600.
Clock::duration Device::byteTime() const {
    // Start bit, eight data bits, stop bit.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL) /
                                                       baud_);
}

// keepSpeed keeps the speed and any pending switch. Either way the session ends: no remembered
// answer, no half-decoded frame, nothing queued in either direction.
void Device::lineReset(bool keepSpeed) {
    if (!keepSpeed) {
        baud_ = oldBaud_ = kBaseBaud;
        pendingBaud_ = 0;
        pendingRevert_ = inWindow_ = false;
    }
    haveLast_ = goSilent_ = false;
    decoder_.reset();
    rx_.clear();
    tx_.clear();
    txPos_ = 0;
}

void Device::receive(const std::uint8_t* data, std::size_t n, Clock::time_point now) {
    // A silent device drops input without decoding it.
    if (faults.silent || goSilent_)
        return;
    // The bytes took their time on the line before the device had them; a
    // frame is there once its own last byte is, not the last of the read.
    rxClock_ = std::max(rxClock_, now);
    std::vector<Frame> frames;
    const unsigned before = decoder_.errors();
    // Decoding one byte at a time gives each completed frame the clock just after its own last
    // byte. Under realRate each byte advances rxClock_ by a byte time, so frames can be ready
    // later than now.
    for (std::size_t i = 0; i < n; ++i) {
        if (realRate)
            rxClock_ += byteTime();
        decoder_.feed(data + i, 1, frames);
        for (auto& f : frames)
            rx_.push_back({rxClock_, std::move(f)});
        frames.clear();
    }
    // The decoder's error count is cumulative; the rise during this call is what gets added.
    stats.badBytes += decoder_.errors() - before;
}

// Steps run in order: records are added, input and output are discarded while silent, switches
// that wait for an empty queue happen, the speed window and idle revert are checked, and only then
// are ready frames handled at the speed now in force.
void Device::tick(Clock::time_point now) {
    now_ = now;
    addDue(now);
    if (faults.silent) {
        rx_.clear();
        tx_.clear();
        txPos_ = 0;
    }
    // txIdle means every queued byte has left. Going silent, a speed switch and a revert all wait
    // for it, so the answer that asked for them leaves before they take effect.
    const bool txIdle = txPos_ == tx_.size();
    if (txIdle && goSilent_) {
        faults.silent = true;
        goSilent_ = false;
    }
    if (txIdle && pendingBaud_) {
        oldBaud_ = baud_;
        baud_ = pendingBaud_;
        pendingBaud_ = 0;
        inWindow_ = true;
        // A CmdVerify at the new speed closes the window; otherwise the check below restores
        // oldBaud_ when the window ends.
        windowEnd_ = now + std::chrono::milliseconds(switchWindowMs);
        ++stats.speedChanges;
    }
    if (txIdle && pendingRevert_) {
        baud_ = kBaseBaud;
        pendingRevert_ = false;
    }
    if (inWindow_ && now >= windowEnd_) {
        // Nothing was heard at the new speed: back to the one that worked.
        baud_ = oldBaud_;
        inWindow_ = false;
    }
    // A raised speed that has heard no frame for idleRevertMs falls back to base.
    if (!inWindow_ && baud_ != kBaseBaud &&
        now - lastFrame_ > std::chrono::milliseconds(idleRevertMs))
        baud_ = kBaseBaud;
    // rxClock_ never goes back, so rx_ is in ready order and only its front needs checking.
    while (!rx_.empty() && rx_.front().ready <= now) {
        const Frame f = std::move(rx_.front().frame);
        rx_.erase(rx_.begin());
        handle(f, now);
    }
}

// Without realRate everything queued may go; otherwise only the whole byte times elapsed since
// txClock_. At 9600 baud, 5 ms after txClock_ allows 4 bytes.
std::size_t Device::writable(Clock::time_point now) const {
    if (faults.silent)
        return 0;
    const std::size_t n = tx_.size() - txPos_;
    if (!realRate || n == 0)
        return n;
    if (now <= txClock_)
        return 0;
    const auto allowed = static_cast<std::size_t>((now - txClock_) / byteTime());
    return std::min(n, allowed);
}

// txClock_ marks when the bytes written so far finish on the line, one byte time per byte.
void Device::sent(std::size_t n, Clock::time_point now) {
    txPos_ += n;
    txClock_ += byteTime() * static_cast<long>(n);
    // A line cannot save up time it stood idle.
    txClock_ = std::max(txClock_, now - kMaxCredit);
    // Once everything has gone the buffer is emptied, so it does not keep growing; pointers from
    // out() no longer hold after that.
    if (txPos_ == tx_.size()) {
        tx_.clear();
        txPos_ = 0;
    }
}

// Takes the earliest of the next record, the next ready frame, the window end, the idle revert, a
// pending change that can happen at once, and the moment kPaceChunk more bytes may go. While
// silent, any traffic asks for an immediate tick so it can be discarded.
Clock::time_point Device::nextDue(Clock::time_point now) const {
    auto due = nextAdd();
    if (!rx_.empty())
        due = std::min(due, rx_.front().ready);
    if (inWindow_)
        due = std::min(due, windowEnd_);
    if (baud_ != kBaseBaud && !inWindow_)
        due = std::min(due, lastFrame_ + std::chrono::milliseconds(idleRevertMs));
    const std::size_t n = tx_.size() - txPos_;
    if (n == 0 && (pendingBaud_ || pendingRevert_ || goSilent_))
        due = now;
    if (n > 0 && !faults.silent)
        due = std::min(due, realRate
                                ? txClock_ + byteTime() * static_cast<long>(std::min(n, kPaceChunk))
                                : now);
    if (faults.silent && (!rx_.empty() || n > 0))
        due = now;
    return due;
}

void Device::queue(const std::vector<std::uint8_t>& bytes) {
    // queue() runs inside handle(), so now_ is the time of the tick that runs. If nothing was
    // queued, the new bytes may start no earlier than kMaxCredit before it.
    if (tx_.size() == txPos_)
        txClock_ = std::max(txClock_, now_ - kMaxCredit);
    tx_.insert(tx_.end(), bytes.begin(), bytes.end());
}

// The encoded answer is kept in lastReply_ so a repeated request can be answered by sending it
// again.
void Device::reply(std::uint8_t command, std::uint8_t seq,
                   const std::vector<std::uint8_t>& payload) {
    lastReply_.clear();
    encode(command | kReply, seq, payload.data(), payload.size(), lastReply_);
    transmit(lastReply_);
}

// Takes the frame by value, so corruption damages this copy and leaves lastReply_ intact. In
// garbage mode the whole answer is replaced by 4 to 64 random bytes. Corruption XORs one byte with
// a value from 1 to 255, so that byte always changes.
void Device::transmit(std::vector<std::uint8_t> frame) {
    ++stats.framesOut;
    if (faults.garbage) {
        std::uniform_int_distribution<int> len(4, 64), byte(0, 255);
        std::vector<std::uint8_t> junk(static_cast<std::size_t>(len(rng_)));
        for (auto& b : junk)
            b = static_cast<std::uint8_t>(byte(rng_));
        queue(junk);
        return;
    }
    if (faults.corrupt > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < faults.corrupt) {
        std::uniform_int_distribution<std::size_t> at(0, frame.size() - 1);
        frame[at(rng_)] ^= static_cast<std::uint8_t>(1 + rng_() % 255);
    }
    queue(frame);
}

// Reports the live settings rather than the staged ones, together with capacity, used cells and
// the alarm as flag bit 0.
std::vector<std::uint8_t> Device::statusBlock(std::uint8_t result) const {
    StatusBlock s;
    s.result = result;
    s.protocol = protocol;
    s.speed = settings.speed;
    s.parity = settings.parity;
    s.word7 = settings.word7;
    s.alarm = settings.alarm;
    s.version1 = version.major;
    s.version2 = version.minor;
    s.version3 = version.build;
    s.cells = cells_;
    s.used = usedCells();
    s.flags = alarmRaised() ? 1 : 0;
    std::vector<std::uint8_t> out;
    encodeStatus(s, out);
    return out;
}

// The payload is a 32-bit offset then a 16-bit length capped at kMaxBlock. Both are clipped to
// readTotal_, so a read past the end returns an empty block at readTotal_. The answer is ResOk,
// the start actually used, then the bytes.
std::vector<std::uint8_t> Device::readBlock(const Frame& f, bool& cut) {
    cut = false;
    if (f.payload.size() < 6)
        return {ResBadParam};
    const std::uint32_t offset = get32(f.payload.data());
    const std::uint32_t want = std::min<std::uint32_t>(get16(f.payload.data() + 4), kMaxBlock);
    const std::uint32_t from = std::min(offset, readTotal_);
    std::uint32_t n = std::min(want, readTotal_ - from);
    // dropAfter counts bytes over the whole readout, since readSent_ restarts at ReadStart. This
    // block is cut short to reach exactly that count: dropAfter 1000, with 900 sent and 256
    // wanted, gives 100 bytes.
    if (faults.dropAfter >= 0 && readSent_ + n > static_cast<std::uint64_t>(faults.dropAfter)) {
        n = static_cast<std::uint32_t>(static_cast<std::uint64_t>(faults.dropAfter) -
                                       std::min<std::uint64_t>(readSent_, faults.dropAfter));
        cut = true;
    }
    std::vector<std::uint8_t> p{ResOk};
    put32(p, from);
    p.insert(p.end(), mem_.begin() + from, mem_.begin() + from + n);
    readSent_ += n;
    stats.readoutBytes += n;
    return p;
}

void Device::handle(const Frame& f, Clock::time_point now) {
    // A speed that does not take: whatever the PC sends at it is noise here.
    if (inWindow_ && faults.baudFails)
        return;
    // Every path but a cut readout ends in reply(), which also sets the remembered answer below.
    ++stats.framesIn;
    lastFrame_ = now;
    const std::uint8_t cmd = f.command;
    // A request repeated after a lost answer gets the same answer, not a second run.
    if (haveLast_ && cmd == lastCmd_ && f.seq == lastSeq_ && cmd != CmdConnect &&
        cmd != CmdReadBlock) {
        transmit(lastReply_);
        return;
    }
    const auto& in = f.payload;
    std::vector<std::uint8_t> p;
    switch (cmd) {
    case CmdConnect:
        ++stats.connects;
        p = statusBlock(ResOk);
        // Connect copies the live settings into staged_, so Set changes start from them and take
        // effect only on Apply.
        staged_ = settings;
        break;
    case CmdPing:
        p = {ResOk};
        break;
    case CmdStatus:
        p = statusBlock(faults.notReady ? ResNotReady : ResOk);
        break;
    case CmdSet: {
        // A Set payload is a field index (speed, parity, word7, alarm) and then a value, and each
        // field has its own maximum; the alarm, for example, goes up to 100.
        static constexpr std::uint8_t limits[] = {6, 3, 1, 100};
        if (in.size() < 2 || in[0] > 3 || in[1] > limits[in[0]]) {
            p = {ResBadParam};
            break;
        }
        std::uint8_t* fields[] = {&staged_.speed, &staged_.parity, &staged_.word7, &staged_.alarm};
        *fields[in[0]] = in[1];
        p = {ResOk};
        break;
    }
    case CmdApply:
        settings = staged_;
        p = statusBlock(ResOk);
        break;
    case CmdErase:
        if (faults.eraseFails) {
            p = {ResEraseFailed};
        } else {
            clear();
            ++stats.erases;
            p = {ResOk};
        }
        break;
    case CmdEraseTo: {
        if (protocol < 2) {
            p = {ResBadParam}; // an unknown command to an older device
            break;
        }
        // Only what a readout start fixed, in whole cells: never a byte that
        // no readout could have delivered.
        const std::uint32_t count = in.size() >= 4 ? get32(in.data()) : 1;
        if (count % kCellSize || count > readFixed_) {
            p = {ResBadParam};
        } else if (faults.eraseFails) {
            p = {ResEraseFailed};
        } else {
            eraseTo(count);
            ++stats.erases;
            p = {ResOk};
        }
        // Unless the parameters were bad, the answer carries the used cells after the attempt,
        // unchanged if the erase failed.
        if (p[0] != ResBadParam)
            put32(p, usedCells());
        break;
    }
    case CmdBaud:
        if (in.empty() || in[0] >= kBaudRates.size()) {
            p = {ResBadParam};
            break;
        }
        // The switch is only scheduled; tick() makes it once this acknowledgement has left. The
        // acknowledgement tells the PC how long it has to verify.
        pendingBaud_ = kBaudRates[in[0]];
        p = {ResOk};
        put16(p, static_cast<std::uint32_t>(switchWindowMs));
        break;
    case CmdVerify:
        // Succeeds only when the PC names the speed now in force. Closing the window keeps that
        // speed.
        if (!in.empty() && in[0] < kBaudRates.size() && kBaudRates[in[0]] == baud_) {
            inWindow_ = false;
            p = {ResOk};
        } else {
            p = {ResBadParam};
        }
        break;
    case CmdReadStart:
        if (faults.notReady) {
            p = {ResNotReady};
            break;
        }
        // The partly written last cell is closed (its rest stays NUL): the
        // exchange's next bytes go to the next cell, so the cells this
        // readout covers never change under it, and erasing them later
        // loses nothing that came meanwhile.
        bytes_ = usedCells() * kCellSize;
        // With 13 bytes stored, bytes_ has just become 16, so this readout covers 16 bytes and new
        // records start at byte 16.
        readTotal_ = readFixed_ = static_cast<std::uint32_t>(bytes_);
        readSent_ = 0;
        p = {ResOk};
        put32(p, readTotal_);
        break;
    case CmdReadBlock: {
        bool cut = false;
        p = readBlock(f, cut);
        // The answer is encoded whole and then loses its trailer, so the PC gets a frame it cannot
        // finish. goSilent_ silences the device once these bytes have left, and pending input is
        // discarded. reply() does not run, so the remembered answer stays the previous one.
        if (cut) {
            // The line drops in the middle of this answer.
            std::vector<std::uint8_t> frame;
            encode(cmd | kReply, f.seq, p.data(), p.size(), frame);
            frame.resize(frame.size() - kTrailerSize);
            queue(frame);
            goSilent_ = true;
            rx_.clear();
            return;
        }
        break;
    }
    case CmdDisconnect:
        // The return to base speed happens after this OK has left.
        pendingRevert_ = true;
        p = {ResOk};
        break;
    default:
        p = {ResBadParam};
        break;
    }
    haveLast_ = true;
    lastCmd_ = cmd;
    lastSeq_ = f.seq;
    reply(cmd, f.seq, p);
}

} // namespace kolvarsim
