// A serial device server's port over Telnet with the Com Port Control option
// (RFC 2217): the PC asks the server to set its port's speed and framing, so a
// speed change of the link reaches the far serial line.
#include <algorithm>
#include <array>

#include "protocol.h"
#include "telnet.h"
#include "transport.h"

namespace kvproto {

namespace {

using namespace telnet;

class Rfc2217Line : public Transport, private Parser::Events {
public:
    Rfc2217Line(std::unique_ptr<Transport> tcp, int answerMs)
        : tcp_(std::move(tcp)), answer_(std::chrono::milliseconds(answerMs)) {}

    // Options first (binary both ways, no go-ahead, Com Port), then 9600 8N1
    // without flow control. False when the server does not take part or cannot
    // set that framing: the line would not carry the protocol.
    bool start() {
        std::vector<std::uint8_t> out;
        for (const std::uint8_t opt : {OptBinary, OptSga, OptComPort})
            ask(WILL, opt, out);
        for (const std::uint8_t opt : {OptBinary, OptSga})
            ask(DO, opt, out);
        // A server is given at least a second for each answer while the line
        // is set up: it may open its serial port first.
        const auto deadline =
            Clock::now() + std::max<Clock::duration>(answer_, std::chrono::seconds(1));
        if (!tcp_->write(out.data(), out.size(), deadline))
            return false;
        while (std::any_of(opts_.begin(), opts_.end(),
                           [](const Opt& o) { return o.usAsked || o.himAsked; })) {
            if (pump(deadline) <= 0)
                return false;
        }
        parser_.dropNulAfterCr = !opts_[OptBinary].him;
        if (!opts_[OptComPort].us)
            return true; // refused: the link works at the server's own settings
        const auto wait = std::max<Clock::duration>(answer_, std::chrono::seconds(1));
        return set(comPort32(CpSetBaud, kBaseBaud), wait) &&
               set(comPort8(CpSetDataSize, 8), wait) &&
               set(comPort8(CpSetParity, kParityNone), wait) &&
               set(comPort8(CpSetStopSize, kStopOne), wait) &&
               set(comPort8(CpSetControl, kNoFlowControl), wait);
    }

    bool write(const std::uint8_t* data, std::size_t n, Clock::time_point deadline) override {
        if (gone_)
            return false;
        out_.clear();
        if (opts_[OptBinary].us) {
            escape(data, n, out_);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                escape(data + i, 1, out_);
                if (data[i] == '\r')
                    out_.push_back(0);
            }
        }
        return tcp_->write(out_.data(), out_.size(), deadline);
    }

    long read(std::uint8_t* buf, std::size_t max, Clock::time_point deadline) override {
        while (pos_ == data_.size()) {
            data_.clear();
            pos_ = 0;
            const long r = pump(deadline);
            if (r <= 0)
                return r;
        }
        const std::size_t n = std::min(max, data_.size() - pos_);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf);
        pos_ += n;
        return static_cast<long>(n);
    }

    // The server answers the speed it set; only the one asked for is used.
    bool setBaud(int bps) override {
        return opts_[OptComPort].us && bps > 0 &&
               set(comPort32(CpSetBaud, static_cast<std::uint32_t>(bps)), answer_);
    }
    bool hasBaud() const override { return opts_[OptComPort].us; }
    bool speedRefused() const override { return !opts_[OptComPort].us; }

    void discardInput() override {
        // Through the parser, so that a command cut by the drop stays whole.
        while (pump(Clock::now()) > 0) {
        }
        data_.clear();
        pos_ = 0;
    }
    int fd() const override { return tcp_->fd(); }

private:
    struct Opt {
        bool us = false, usAsked = false;   // this side's WILL
        bool him = false, himAsked = false; // the server's WILL
    };
    struct Answer {
        bool came = false;
        std::vector<std::uint8_t> value;
    };

    static bool offered(std::uint8_t opt) {
        return opt == OptBinary || opt == OptSga || opt == OptComPort;
    }
    static bool wanted(std::uint8_t opt) { return opt == OptBinary || opt == OptSga; }

    void ask(std::uint8_t verb, std::uint8_t opt, std::vector<std::uint8_t>& out) {
        (verb == WILL ? opts_[opt].usAsked : opts_[opt].himAsked) = true;
        negotiate(verb, opt, out);
    }

    // One read from the server; data to data_, commands answered. As
    // Transport::read: bytes read, 0 at the deadline, -1 when the line is gone.
    long pump(Clock::time_point deadline) {
        if (gone_)
            return -1;
        std::uint8_t raw[4096];
        const long n = tcp_->read(raw, sizeof raw, deadline);
        if (n < 0) {
            gone_ = true;
            return -1;
        }
        if (n == 0)
            return 0;
        replies_.clear();
        parser_.feed(raw, static_cast<std::size_t>(n), data_, *this);
        if (!replies_.empty() &&
            !tcp_->write(replies_.data(), replies_.size(), Clock::now() + answer_))
            return -1;
        return n;
    }

    // Sends one Com Port command and waits for the server's answer; true when
    // it answers the value asked for.
    bool set(const std::vector<std::uint8_t>& command, Clock::duration wait) {
        Answer& a = answers_[command[0]];
        a.came = false;
        std::vector<std::uint8_t> out;
        telnet::subnegotiation(OptComPort, command, out);
        const auto deadline = Clock::now() + wait;
        if (!tcp_->write(out.data(), out.size(), deadline))
            return false;
        while (!a.came) {
            if (pump(deadline) <= 0)
                return false;
        }
        return std::equal(a.value.begin(), a.value.end(), command.begin() + 1, command.end());
    }

    // RFC 854's rules, kept short: agree to what is wanted, refuse the rest,
    // and answer a change of state only, so no negotiation loops.
    void option(std::uint8_t verb, std::uint8_t opt) override {
        Opt& o = opts_[opt];
        switch (verb) {
        case DO:
            if (!offered(opt)) {
                negotiate(WONT, opt, replies_);
            } else if (!o.us) {
                if (!o.usAsked)
                    negotiate(WILL, opt, replies_);
                o.us = true;
            }
            o.usAsked = false;
            break;
        case DONT:
            if (o.us)
                negotiate(WONT, opt, replies_);
            o.us = o.usAsked = false;
            break;
        case WILL:
            if (!wanted(opt)) {
                negotiate(DONT, opt, replies_);
            } else if (!o.him) {
                if (!o.himAsked)
                    negotiate(DO, opt, replies_);
                o.him = true;
            }
            o.himAsked = false;
            break;
        case WONT:
            if (o.him)
                negotiate(DONT, opt, replies_);
            o.him = o.himAsked = false;
            break;
        default:
            break;
        }
        if (opt == OptBinary)
            parser_.dropNulAfterCr = !o.him;
    }

    void subnegotiation(const std::vector<std::uint8_t>& body) override {
        // Answers to this side's commands; notifications of line and modem
        // state, and flow control of the server's buffer, do not matter to a
        // protocol that asks and waits.
        if (body.size() < 2 || body[0] != OptComPort || body[1] < kServerReply ||
            body[1] - kServerReply >= static_cast<int>(answers_.size()))
            return;
        Answer& a = answers_[body[1] - kServerReply];
        a.came = true;
        a.value.assign(body.begin() + 2, body.end());
    }

    std::unique_ptr<Transport> tcp_;
    Clock::duration answer_;
    Parser parser_;
    std::array<Opt, 256> opts_{};
    std::array<Answer, CpPurge + 1> answers_{};
    std::vector<std::uint8_t> data_; // data read from the server, from pos_ not yet handed out
    std::size_t pos_ = 0;
    std::vector<std::uint8_t> replies_, out_;
    bool gone_ = false;
};

} // namespace

std::unique_ptr<Transport> openRfc2217(std::unique_ptr<Transport> tcp, int timeoutMs) {
    if (!tcp)
        return nullptr;
    auto line = std::make_unique<Rfc2217Line>(std::move(tcp), timeoutMs);
    return line->start() ? std::move(line) : nullptr;
}

} // namespace kvproto
