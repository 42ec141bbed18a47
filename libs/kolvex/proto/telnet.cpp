/*
 * Builds Telnet output and parses Telnet input for the Com Port option. escape doubles IAC bytes;
 * negotiate and subnegotiation append whole commands; comPort32 and comPort8 build Com Port
 * bodies. Parser::feed walks the input one byte at a time through the states Data, Iac, Verb, Sub
 * and SubIac, with command handling the byte after an IAC. The state is kept between calls, so a
 * command split across two reads is completed by the next feed.
 */
#include "telnet.h"

namespace kvproto::telnet {

void escape(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
    // Room for n bytes plus one per 64 as a guess for doubled IACs; push_back still grows past it.
    out.reserve(out.size() + n + n / 64);
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == IAC)
            out.push_back(IAC);
        out.push_back(data[i]);
    }
}

void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {IAC, verb, option});
}

void subnegotiation(std::uint8_t option, const std::vector<std::uint8_t>& body,
                    std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {IAC, SB});
    // The option byte is escaped like the body, so an option of 255 is sent doubled.
    escape(&option, 1, out);
    escape(body.data(), body.size(), out);
    out.insert(out.end(), {IAC, SE});
}

std::vector<std::uint8_t> comPort32(std::uint8_t command, std::uint32_t value) {
    // Big-endian: 9600 (0x00002580) gives {command, 0x00, 0x00, 0x25, 0x80}.
    return {command, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::vector<std::uint8_t> comPort8(std::uint8_t command, std::uint8_t value) {
    return {command, value};
}

void Parser::command(std::uint8_t b, std::vector<std::uint8_t>& data) {
    if (b == IAC) {
        data.push_back(IAC);
        // An escaped 255 is data but not a CR, so a NUL that follows it is kept.
        afterCr_ = false;
        state_ = State::Data;
    } else if (b >= WILL) {
        verb_ = b;
        state_ = State::Verb;
    } else if (b == SB) {
        sub_.clear();
        state_ = State::Sub;
    } else {
        state_ = State::Data; // NOP, GA, AYT, ...: nothing to do for a serial line
    }
}

void Parser::feed(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& data,
                  Events& events) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        switch (state_) {
        case State::Data:
            if (b == IAC) {
                state_ = State::Iac;
            } else {
                // A NUL is dropped only right after a CR, and afterCr_ carries over between feed
                // calls.
                if (!(b == 0 && afterCr_ && dropNulAfterCr))
                    data.push_back(b);
                afterCr_ = b == '\r';
            }
            break;
        case State::Iac:
            command(b, data);
            break;
        case State::Verb:
            state_ = State::Data;
            events.option(verb_, b);
            break;
        case State::Sub:
            if (b == IAC)
                state_ = State::SubIac;
            else if (sub_.size() < kMaxSub)
                sub_.push_back(b);
            break;
        case State::SubIac:
            if (b == IAC) {
                if (sub_.size() < kMaxSub)
                    sub_.push_back(IAC);
                state_ = State::Sub;
            } else if (b == SE) {
                state_ = State::Data;
                // An empty body is not passed on, so handlers can read body[0] without a size
                // check.
                if (!sub_.empty())
                    events.subnegotiation(sub_);
            } else {
                // A command inside a subnegotiation that was never ended: the
                // subnegotiation is void, the command counts (RFC 855).
                command(b, data);
            }
            break;
        }
    }
}

} // namespace kvproto::telnet
