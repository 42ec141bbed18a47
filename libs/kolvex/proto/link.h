#pragma once
// The PC side of the link protocol: one open line to one Kolvar. Every call
// answers a status of the device library and returns within its timeout.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "frame.h"
#include "transport.h"

namespace kvproto {

// Statuses of the device library (kolvex.h).
enum Status : std::uint8_t {
    StOk = 0,
    StBadParam = 1,
    StPort = 2,
    StNoAnswer = 3,
    StBadAnswer = 4,
    StEraseFailed = 5,
    StUnsupported = 8,
};
constexpr std::uint8_t kEndOfData = 127;

struct LinkConfig {
    int timeoutMs = 500; // silence after a request, or within an answer, that ends an attempt
    int retries = 2;     // attempts after the first
    // KV3_TIMEOUT_MS (10-60000) and KV3_RETRIES (0-10) when set.
    static LinkConfig fromEnvironment();
};

class Link {
public:
    // Opens the line again: a port whose device went away and came back (a
    // USB adapter replugged, a new pseudo-terminal at the same path). Null
    // when it cannot be opened.
    using Reopen = std::function<std::unique_ptr<Transport>()>;

    Link(std::unique_ptr<Transport> line, LinkConfig config, Reopen reopen = {});

    std::uint8_t connect();
    std::uint8_t ping();
    std::uint8_t refresh(); // fetches the status block; 3 when the device is not ready
    // Values of the last status block (connect, refresh, apply).
    const StatusBlock& status() const { return status_; }
    std::uint8_t set(std::uint8_t key, std::uint8_t value);
    std::uint8_t apply();
    // Empties the whole memory.
    std::uint8_t erase();
    // Removes only the whole cells that this session's readouts (since the
    // last connect) delivered; 1 without a readout start, 8 from a device
    // that does not know Erase up to.
    std::uint8_t eraseDelivered();
    std::uint8_t baud(std::uint8_t code);
    std::uint8_t disconnect();

    std::uint8_t readStart();
    // The next readout item as KV3_Get(65) answers it: bits 0-7 status, 8-15
    // the byte, 16-31 the percent. One call per byte: the common case only
    // takes a byte from the block at hand.
    std::int32_t readNext() {
        if (pos_ < block_.size()) {
            const std::uint8_t b = block_[pos_++];
            ++delivered_;
            return percent() << 16 | b << 8;
        }
        return readSlow();
    }

    int rate() const { return rate_; }

private:
    enum class Wait { Got, Silent, Garbled, Gone, Skipped };
    enum class ReadState { Idle, Running, Done, Failed };

    std::int32_t percent() const {
        return total_ ? static_cast<std::int32_t>(std::uint64_t{delivered_} * 100 / total_) : 100;
    }
    static std::uint8_t failure(Wait last);
    std::int32_t readSlow();
    std::uint8_t fetchBlock();
    std::uint16_t blockLength() const;
    // Nothing at all was heard: looks for the device at the other speeds.
    bool relocate(std::uint8_t cmd);
    void endReadout();
    std::size_t readAhead(std::uint16_t len) const;
    // Sends cmd and waits for its answer (at least minAnswer bytes of payload),
    // attempts times (0: 1 + retries), each ending after timeoutMs of silence
    // (0: the configured timeout).
    std::uint8_t exchange(std::uint8_t cmd, const std::vector<std::uint8_t>& payload, Frame& answer,
                          std::size_t minAnswer, int attempts = 0, int timeoutMs = 0);
    // A request whose answer is a result byte; its status.
    std::uint8_t request(std::uint8_t cmd, const std::vector<std::uint8_t>& payload);
    // A request answered by a status block, which is kept.
    std::uint8_t statusRequest(std::uint8_t cmd);
    // Reads frames until accept says Got (or Skipped: a later block came first),
    // silence of timeoutMs, or the time for maxBytes at the line's speed is over.
    template <typename Accept> Wait await(Accept accept, int timeoutMs, std::size_t maxBytes);
    bool send(std::uint8_t cmd, std::uint8_t seq, const std::vector<std::uint8_t>& payload,
              int timeoutMs);
    Clock::duration lineTime(std::size_t bytes) const;
    void dropReadAhead();
    void discardInput();
    // The line is gone: a new one at the same place, at the base speed.
    bool reopenLine();

    std::unique_ptr<Transport> line_;
    LinkConfig config_;
    Reopen reopen_;
    Decoder decoder_;
    std::deque<Frame> pending_; // decoded, not yet looked at
    std::uint8_t seq_;
    int rate_ = kBaseBaud;
    StatusBlock status_;

    ReadState state_ = ReadState::Idle;
    std::uint8_t failStatus_ = StOk;
    std::uint32_t total_ = 0;
    std::uint32_t delivered_ = 0;
    // A block request on the line; its answer is known by the number.
    struct Asked {
        std::uint32_t offset;
        std::uint8_t seq;
    };
    std::uint32_t requested_ = 0; // end of what has been asked for
    std::vector<Asked> inFlight_; // oldest first
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0;
    // A call found no fitting answer: until the device answers again (or a
    // connect), each call tries once, briefly, so the clean-up after a
    // failure is quick.
    bool failing_ = false;
    // Looked for the device at the other speeds since it last answered.
    bool searched_ = false;
    bool searching_ = false;
    // A readout was started since the last connect; claim_: the whole cells
    // that the earlier readouts of this session delivered.
    bool sessionRead_ = false;
    std::uint32_t claim_ = 0;
};

} // namespace kvproto
