#include "link.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <thread>

namespace kvproto {

namespace {

int envInt(const char* name, int lo, int hi, int fallback) {
    const char* s = std::getenv(name);
    if (!s || !*s)
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    return *end == 0 && v >= lo && v <= hi ? static_cast<int>(v) : fallback;
}

constexpr std::size_t kSmallAnswer = 64; // any answer but a readout block
constexpr int kMaxWindowMs = 10000;      // the longest speed-check window believed
constexpr auto kWindowMargin = std::chrono::milliseconds(50);
// Bytes of a block answer besides the data: frame, result and offset.
constexpr int kBlockOverhead = static_cast<int>(kHeaderSize + kTrailerSize) + 5;
constexpr int kShortTryMs = 250; // a call's one try while the device is silent

std::uint8_t resultStatus(std::uint8_t result) {
    switch (result) {
    case ResOk:
        return StOk;
    case ResBadParam:
        return StBadParam;
    case ResNotReady:
        return StNoAnswer;
    case ResEraseFailed:
        return StEraseFailed;
    default:
        return StBadAnswer;
    }
}

} // namespace

std::uint8_t Link::failure(Wait last) {
    switch (last) {
    case Wait::Garbled:
    case Wait::Skipped:
        return StBadAnswer; // bytes came, but no fitting answer
    case Wait::Gone:
        return StPort; // the port itself failed: adapter unplugged, connection closed
    default:
        return StNoAnswer;
    }
}

LinkConfig LinkConfig::fromEnvironment() {
    LinkConfig c;
    c.timeoutMs = envInt("KV3_TIMEOUT_MS", 10, 60000, c.timeoutMs);
    c.retries = envInt("KV3_RETRIES", 0, 10, c.retries);
    return c;
}

Link::Link(std::unique_ptr<Transport> line, LinkConfig config, Reopen reopen)
    : line_(std::move(line)), config_(config), reopen_(std::move(reopen)),
      // Another start than the last session's, so the device does not take a
      // request for a repeat of an old one.
      seq_(static_cast<std::uint8_t>(Clock::now().time_since_epoch().count() >> 10)) {}

Clock::duration Link::lineTime(std::size_t bytes) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(static_cast<long long>(bytes) * 10'000'000LL / rate_));
}

bool Link::send(std::uint8_t cmd, std::uint8_t seq, const std::vector<std::uint8_t>& payload,
                int timeoutMs) {
    std::vector<std::uint8_t> frame;
    encode(cmd, seq, payload.data(), payload.size(), frame);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs) + 2 * lineTime(frame.size());
    return line_->write(frame.data(), frame.size(), deadline);
}

template <typename Accept>
Link::Wait Link::await(Accept accept, int timeoutMs, std::size_t maxBytes) {
    // Frames that came in one read with an earlier answer go first.
    while (!pending_.empty()) {
        const Frame f = std::move(pending_.front());
        pending_.pop_front();
        const Wait w = accept(f);
        if (w != Wait::Garbled)
            return w;
    }
    const auto silence = std::chrono::milliseconds(timeoutMs);
    const auto start = Clock::now();
    const auto end = start + silence + 2 * lineTime(maxBytes);
    auto last = start;
    bool heard = false;
    std::uint8_t buf[4096];
    std::vector<Frame> frames;
    while (true) {
        const long n = line_->read(buf, sizeof buf, std::min(last + silence, end));
        if (n < 0)
            return Wait::Gone;
        if (n == 0)
            return heard ? Wait::Garbled : Wait::Silent;
        heard = true;
        last = Clock::now();
        frames.clear();
        decoder_.feed(buf, static_cast<std::size_t>(n), frames);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Wait w = accept(frames[i]);
            if (w != Wait::Garbled) {
                pending_.insert(pending_.end(), std::make_move_iterator(frames.begin() + i + 1),
                                std::make_move_iterator(frames.end()));
                return w;
            }
        }
    }
}

void Link::discardInput() {
    line_->discardInput();
    decoder_.reset();
    pending_.clear();
}

void Link::dropReadAhead() {
    inFlight_.clear();
    requested_ = delivered_ + static_cast<std::uint32_t>(block_.size() - pos_);
}

std::uint8_t Link::exchange(std::uint8_t cmd, const std::vector<std::uint8_t>& payload,
                            Frame& answer, std::size_t minAnswer, int attempts, int timeoutMs) {
    dropReadAhead();
    if (attempts <= 0)
        attempts = 1 + config_.retries;
    if (timeoutMs <= 0)
        timeoutMs = config_.timeoutMs;
    if (cmd == CmdConnect)
        failing_ = false;
    // A repeat keeps the number, so the device answers it without doing it twice.
    const std::uint8_t seq = seq_++;
    bool reopened = false, relocated = false;
    for (;;) {
        int tries = attempts, wait = timeoutMs;
        if (failing_) {
            tries = 1;
            wait = std::min(wait, kShortTryMs);
        }
        Wait last = Wait::Silent;
        for (int i = 0; i < tries; ++i) {
            discardInput();
            if (!send(cmd, seq, payload, wait)) {
                last = Wait::Gone;
                break;
            }
            last = await(
                [&](const Frame& f) {
                    if (f.command != (cmd | kReply) || f.seq != seq || f.payload.size() < minAnswer)
                        return Wait::Garbled; // an old answer or not ours: keep listening
                    answer = f;
                    return Wait::Got;
                },
                wait, kSmallAnswer);
            if (last == Wait::Got) {
                failing_ = searched_ = false;
                return StOk;
            }
            if (last == Wait::Gone)
                break;
        }
        // The port's device went away: once a call, it is looked for again
        // at the same place (an adapter plugged in again).
        if (last == Wait::Gone && !reopened) {
            reopened = true;
            if (reopenLine())
                continue;
        }
        failing_ = failing_ || last != Wait::Gone;
        // Not a byte came back: the device may be at another speed. Having
        // heard nothing at the speed asked, it did not take the request.
        if (!relocated && last == Wait::Silent && relocate(cmd)) {
            relocated = true;
            continue;
        }
        return failure(last);
    }
}

namespace {

// In place of a line that could not be opened again: every use fails as gone.
class GoneLine : public Transport {
public:
    bool write(const std::uint8_t*, std::size_t, Clock::time_point) override { return false; }
    long read(std::uint8_t*, std::size_t, Clock::time_point) override { return -1; }
    bool setBaud(int) override { return false; }
    bool hasBaud() const override { return false; }
    void discardInput() override {}
    int fd() const override { return -1; }
};

} // namespace

bool Link::reopenLine() {
    if (!reopen_)
        return false;
    // The old one first: a serial port is locked by whoever holds it open.
    line_ = std::make_unique<GoneLine>();
    auto line = reopen_();
    if (!line)
        return false;
    line_ = std::move(line);
    rate_ = kBaseBaud;
    decoder_.reset();
    pending_.clear();
    return true;
}

bool Link::relocate(std::uint8_t cmd) {
    // A check of a new speed and a disconnect have their own way back.
    if (searched_ || searching_ || cmd == CmdVerify || cmd == CmdDisconnect || !line_->hasBaud() ||
        line_->speedRefused())
        return false;
    searched_ = searching_ = true;
    const int before = rate_;
    // A raised link: the device fell back after a quiet spell. The base
    // speed: a program that ended during a transfer left the device raised
    // (fastest first: the usual transfer speed).
    std::vector<int> speeds;
    if (before != kBaseBaud) {
        speeds.push_back(kBaseBaud);
    } else {
        speeds.assign(kBaudRates.rbegin(), kBaudRates.rend() - 1);
        // Last the base speed once more: a device left raised falls back by
        // itself after its quiet spell, which may end while we ask.
        speeds.push_back(kBaseBaud);
    }
    bool found = false;
    for (const int s : speeds) {
        if (!line_->setBaud(s))
            continue;
        rate_ = s;
        // At a raised speed a disconnect: after its answer the device goes
        // back to the base speed.
        Frame a;
        if (exchange(s == kBaseBaud ? CmdPing : CmdDisconnect, {}, a, 1, 1, kShortTryMs) != StOk)
            continue;
        found = s == kBaseBaud || line_->setBaud(kBaseBaud);
        if (found)
            rate_ = kBaseBaud;
        break;
    }
    if (!found) {
        line_->setBaud(before);
        rate_ = before;
    } else if (before != kBaseBaud && cmd != CmdBaud) {
        // Raised again for the rest of the transfer; when that fails the
        // link goes on at the base speed.
        const auto code = std::find(kBaudRates.begin(), kBaudRates.end(), before);
        baud(static_cast<std::uint8_t>(code - kBaudRates.begin()));
    }
    searching_ = false;
    return found;
}

std::uint8_t Link::request(std::uint8_t cmd, const std::vector<std::uint8_t>& payload) {
    Frame a;
    if (const std::uint8_t st = exchange(cmd, payload, a, 1))
        return st;
    return resultStatus(a.payload[0]);
}

std::uint8_t Link::statusRequest(std::uint8_t cmd) {
    Frame a;
    if (const std::uint8_t st = exchange(cmd, {}, a, 1))
        return st;
    const std::uint8_t result = a.payload[0];
    if (result == ResOk || result == ResNotReady) {
        StatusBlock s;
        if (!decodeStatus(a.payload, s) || s.protocol < 1)
            return StBadAnswer;
        status_ = s;
    }
    return resultStatus(result);
}

std::uint8_t Link::connect() {
    sessionRead_ = false;
    claim_ = 0;
    return statusRequest(CmdConnect);
}

std::uint8_t Link::ping() {
    return request(CmdPing, {});
}

std::uint8_t Link::refresh() {
    return statusRequest(CmdStatus);
}

std::uint8_t Link::set(std::uint8_t key, std::uint8_t value) {
    return request(CmdSet, {key, value});
}

std::uint8_t Link::apply() {
    return statusRequest(CmdApply);
}

void Link::endReadout() {
    state_ = ReadState::Idle;
    total_ = delivered_ = requested_ = claim_ = 0;
    inFlight_.clear();
    block_.clear();
    pos_ = 0;
}

std::uint8_t Link::erase() {
    const std::uint8_t st = request(CmdErase, {});
    if (st == StOk) {
        status_.used = 0;
        endReadout();
    }
    return st;
}

std::uint8_t Link::eraseDelivered() {
    if (!sessionRead_)
        return StBadParam;
    // An older device takes 09 for an unknown command: asked nothing, so
    // that records it holds are never put at risk.
    if (status_.protocol < 2)
        return StUnsupported;
    // After a readout only what was delivered goes: the records that the
    // exchange stored meanwhile stay for the next readout.
    std::vector<std::uint8_t> p;
    put32(p, std::max(claim_, delivered_ / kCellBytes * kCellBytes));
    Frame a;
    if (const std::uint8_t st = exchange(CmdEraseTo, p, a, 1))
        return st;
    // Refused: the device no longer holds what was read (so nothing was erased).
    if (a.payload[0] == ResBadParam)
        return StEraseFailed;
    if (a.payload[0] != ResOk)
        return resultStatus(a.payload[0]);
    if (a.payload.size() >= 5)
        status_.used = get32(a.payload.data() + 1);
    endReadout();
    return StOk;
}

std::uint8_t Link::disconnect() {
    const std::uint8_t st = request(CmdDisconnect, {});
    // The device goes back to the base speed after its answer; so does this side.
    if (rate_ != kBaseBaud && line_->setBaud(kBaseBaud))
        rate_ = kBaseBaud;
    state_ = ReadState::Idle;
    return st;
}

std::uint8_t Link::baud(std::uint8_t code) {
    if (code >= kBaudRates.size())
        return StBadParam;
    const int wanted = kBaudRates[code];
    // A line without a speed of its own (TCP), or the speed already in use:
    // only make sure the device is there. A device server that refused to set
    // its port cannot follow a change: that is no success.
    if (!line_->hasBaud() || wanted == rate_) {
        const std::uint8_t st = ping();
        return st == StOk && wanted != rate_ && line_->speedRefused() ? std::uint8_t{StNoAnswer}
                                                                      : st;
    }
    Frame a;
    if (const std::uint8_t st = exchange(CmdBaud, {code}, a, 3))
        return st;
    if (a.payload[0] != ResOk)
        return resultStatus(a.payload[0]);
    const auto windowEnd =
        Clock::now() +
        std::chrono::milliseconds(std::min<int>(get16(a.payload.data() + 1), kMaxWindowMs));
    const int old = rate_;
    // A device server answers the speed it set; another one is not used.
    const bool switched = line_->setBaud(wanted);
    if (switched)
        rate_ = wanted;
    // The device waits for a check at the new speed within its window.
    while (switched) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(windowEnd - Clock::now());
        if (left.count() < 10)
            break;
        const int t = std::min<int>(config_.timeoutMs, static_cast<int>(left.count()));
        const std::uint8_t st = exchange(CmdVerify, {code}, a, 1, 1, t);
        if (st == StOk && a.payload[0] == ResOk)
            return StOk;
        if (st == StOk)
            break;
    }
    // Nothing heard at the new speed, or this side could not take it: the
    // device goes back when its window is over, and so do we; a port that
    // failed shows in the ping.
    std::this_thread::sleep_until(windowEnd + kWindowMargin);
    line_->setBaud(old);
    rate_ = old;
    const std::uint8_t st = ping();
    return st ? st : std::uint8_t{StNoAnswer};
}

std::uint8_t Link::readStart() {
    Frame a;
    // Counted from the request on: a start whose answer was lost may have
    // fixed a readout on the device all the same.
    if (sessionRead_)
        claim_ = std::max(claim_, delivered_ / kCellBytes * kCellBytes);
    sessionRead_ = true;
    state_ = ReadState::Idle;
    if (const std::uint8_t st = exchange(CmdReadStart, {}, a, 1))
        return st;
    if (a.payload[0] != ResOk)
        return resultStatus(a.payload[0]);
    if (a.payload.size() < 5)
        return StBadAnswer;
    total_ = get32(a.payload.data() + 1);
    delivered_ = requested_ = 0;
    inFlight_.clear();
    block_.clear();
    pos_ = 0;
    state_ = ReadState::Running;
    return StOk;
}

std::uint16_t Link::blockLength() const {
    // A call that has to wait for a block waits for the whole frame (its CRC
    // decides before a byte of it is handed out): about 50 ms of the line
    // (rate / 200 bytes), 576 bytes of frame at 115200. Below 19200 the floor
    // of 64 data bytes keeps the overhead bearable (80 ms at 9600).
    return static_cast<std::uint16_t>(std::clamp(rate_ / 200 - kBlockOverhead, 64, int{kMaxBlock}));
}

std::size_t Link::readAhead(std::uint16_t len) const {
    // Blocks kept asked for: about a quarter of a second of the line, so the
    // device streams on while the caller takes its time between bytes.
    const int frame = len + kBlockOverhead;
    return static_cast<std::size_t>(std::max(2, (rate_ / 40 + frame - 1) / frame));
}

std::uint8_t Link::fetchBlock() {
    const std::uint16_t len = blockLength();
    const std::size_t window = readAhead(len);
    // Answers to requests given up on may still come first.
    const std::size_t maxBytes = 2 * window * (len + kBlockOverhead);
    const int attempts = failing_ ? 1 : 1 + config_.retries;
    const int wait = failing_ ? std::min(config_.timeoutMs, kShortTryMs) : config_.timeoutMs;
    Wait last = Wait::Silent;
    for (int attempt = 0; attempt < attempts;) {
        while (inFlight_.size() < window && requested_ < total_) {
            std::vector<std::uint8_t> p;
            put32(p, requested_);
            put16(p, len);
            const std::uint8_t seq = seq_++;
            if (!send(CmdReadBlock, seq, p, wait))
                return StPort;
            inFlight_.push_back({requested_, seq});
            requested_ += std::min<std::uint32_t>(len, total_ - requested_);
        }
        last = await(
            [&](const Frame& f) {
                if (f.command != (CmdReadBlock | kReply) || f.payload.size() < 5 ||
                    f.payload[0] != ResOk)
                    return Wait::Garbled;
                const auto asked = std::find_if(inFlight_.begin(), inFlight_.end(),
                                                [&](const Asked& a) { return a.seq == f.seq; });
                const std::uint32_t offset = get32(f.payload.data() + 1);
                const std::size_t n = f.payload.size() - 5;
                // Not asked for now: an answer to a request given up on.
                if (asked == inFlight_.end() || asked->offset != offset)
                    return Wait::Garbled;
                // The device answers in order: the ones before were lost (or
                // the last block came short, leaving a gap).
                if (asked != inFlight_.begin() || offset != delivered_)
                    return Wait::Skipped;
                if (n == 0 || n > total_ - delivered_)
                    return Wait::Garbled;
                block_.assign(f.payload.begin() + 5, f.payload.end());
                pos_ = 0;
                return Wait::Got;
            },
            wait, maxBytes);
        if (last == Wait::Got) {
            inFlight_.erase(inFlight_.begin());
            failing_ = searched_ = false;
            return StOk;
        }
        if (last == Wait::Gone)
            break;
        // Ask again from the first byte missing; answers to the requests
        // dropped here are known by their numbers and ignored.
        ++attempt;
        discardInput();
        inFlight_.clear();
        requested_ = delivered_;
        // Silence to the end: the device may have fallen back to the base
        // speed (a long pause of the caller); found, it is read on from here
        // at the speed the link has now.
        if (attempt == attempts && last == Wait::Silent && relocate(CmdReadBlock))
            return fetchBlock();
    }
    failing_ = last != Wait::Gone;
    return failure(last);
}

std::int32_t Link::readSlow() {
    switch (state_) {
    case ReadState::Idle:
        return StBadParam;
    case ReadState::Failed:
        return percent() << 16 | failStatus_;
    case ReadState::Done:
        return 100 << 16 | kEndOfData;
    case ReadState::Running:
        break;
    }
    if (delivered_ >= total_) {
        state_ = ReadState::Done;
        return 100 << 16 | kEndOfData;
    }
    block_.clear();
    pos_ = 0;
    if (const std::uint8_t st = fetchBlock()) {
        state_ = ReadState::Failed;
        failStatus_ = st;
        return percent() << 16 | st;
    }
    return readNext();
}

} // namespace kvproto
