/*
 * Runs the Telnet side of the RFC 2217 mode. receive passes client bytes through the shared Telnet
 * parser, which calls back option and subnegotiation. Their replies are written through out_,
 * which points at the caller's buffer only while receive runs. The port settings the client
 * negotiates are kept here and compared with the device's by differs. send escapes device bytes
 * and, with the iac fault, mixes unprompted commands in. reset must be called for each new client.
 */
#include "comport.h"

namespace kolvarsim {

using namespace kvproto::telnet;

// rng_ and commands_ are not touched, so the command count and the noise sequence carry on across
// clients.
void ComPortServer::reset() {
    parser_.reset();
    us_.fill(false);
    him_.fill(false);
    baud_ = 9600;
    dataSize_ = 8;
    parity_ = kParityNone;
    stopSize_ = kStopOne;
    control_ = kNoFlowControl;
    sinceNoise_ = 0;
}

// Only speed, data size, parity and stop size are compared; flow control does not count.
bool ComPortServer::differs(int deviceBaud) const {
    return baud_ != deviceBaud || dataSize_ != 8 || parity_ != kParityNone || stopSize_ != kStopOne;
}

void ComPortServer::receive(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& data,
                            std::vector<std::uint8_t>& out) {
    // option and answer write through out_, so they must only run as parser callbacks inside this
    // call.
    out_ = &out;
    parser_.feed(in, n, data, *this);
    out_ = nullptr;
}

void ComPortServer::send(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out) {
    if (!faults_.telnetNoise) {
        escape(in, n, out);
        return;
    }
    // Commands a server may send at any moment, some with IAC in their body,
    // every few data bytes (so also between an IAC and its double's neighbours).
    static const std::vector<std::uint8_t> kNoise[] = {
        {IAC, NOP},
        {IAC, SB, OptComPort, CpNotifyModemState + kServerReply, IAC, IAC, IAC, SE},
        {IAC, SB, OptComPort, CpNotifyLineState + kServerReply, 0x60, IAC, SE},
        {IAC, GA},
        {IAC, WILL, OptEcho},
        {IAC, DO, 24}, // terminal type
        {IAC, SB, OptComPort, CpFlowResume + kServerReply, IAC, SE},
    };
    for (std::size_t i = 0; i < n; ++i) {
        // The threshold is redrawn for every byte (5 to 44), so commands come at irregular gaps;
        // the counter restarts after each insertion.
        if (++sinceNoise_ >= 5 + rng_() % 40) {
            sinceNoise_ = 0;
            const auto& cmd = kNoise[rng_() % std::size(kNoise)];
            out.insert(out.end(), cmd.begin(), cmd.end());
        }
        // Escaping one byte at a time lets a command fall between any two data bytes while an IAC
        // data byte still goes out as its doubled pair.
        escape(in + i, 1, out);
    }
}

void ComPortServer::option(std::uint8_t verb, std::uint8_t opt) {
    // The client's WILL and DO; answered only when they change something.
    const bool comPort = opt == OptComPort && !faults_.refuseComPort;
    switch (verb) {
    case WILL:
        if (opt == OptBinary || opt == OptSga || comPort) {
            // Answering only when the state changes stops two peers from acknowledging each
            // other's acknowledgements forever.
            if (!him_[opt])
                negotiate(DO, opt, *out_);
            him_[opt] = true;
        } else {
            negotiate(DONT, opt, *out_);
        }
        break;
    case WONT:
        if (him_[opt])
            negotiate(DONT, opt, *out_);
        him_[opt] = false;
        break;
    case DO:
        // This side offers only binary and suppress-go-ahead; the Com Port option is accepted only
        // as the client's (its WILL).
        if (opt == OptBinary || opt == OptSga) {
            if (!us_[opt])
                negotiate(WILL, opt, *out_);
            us_[opt] = true;
        } else {
            negotiate(WONT, opt, *out_);
        }
        break;
    case DONT:
        if (us_[opt])
            negotiate(WONT, opt, *out_);
        us_[opt] = false;
        break;
    default:
        break;
    }
}

void ComPortServer::answer(std::uint8_t command, const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(command + kServerReply)};
    body.insert(body.end(), value.begin(), value.end());
    kvproto::telnet::subnegotiation(OptComPort, body, *out_);
}

void ComPortServer::subnegotiation(const std::vector<std::uint8_t>& body) {
    // Ignored unless the client has agreed to the Com Port option; body[0] is the option and
    // body[1] the command.
    if (body.size() < 2 || body[0] != OptComPort || !him_[OptComPort])
        return;
    // Counts every accepted Com Port subnegotiation, including commands that get no answer.
    ++commands_;
    const std::uint8_t cmd = body[1];
    const std::uint8_t v = body.size() > 2 ? body[2] : 0;
    // A one-byte setting: 0 asks for the present value.
    auto setting = [&](std::uint8_t& field, std::uint8_t lo, std::uint8_t hi) {
        // Out-of-range values, including 0, leave the field as it is and answer its present value.
        // Data size 7 is stored and answered 7, while 0 or 9 answers the present 8.
        if (v >= lo && v <= hi)
            field = v;
        answer(cmd, {field});
    };
    switch (cmd) {
    case CpSignature:
        answer(cmd, {'k', 'o', 'l', 'v', 'a', 'r', '-', 's', 'i', 'm'});
        break;
    case CpSetBaud: {
        if (body.size() != 6)
            return;
        // Four big-endian bytes: 00 00 25 80 asks for 9600. A value of 0 or less leaves said at
        // the present speed, so it acts as a query.
        const auto asked =
            static_cast<int>(std::uint32_t{body[2]} << 24 | body[3] << 16 | body[4] << 8 | body[5]);
        int said = baud_;
        if (asked > 0) {
            // With portmax 19200, a request for 115200 stores and answers 19200. With fakebaud the
            // requested speed is echoed and baud_ keeps its old value.
            const int can = faults_.portMax > 0 ? std::min(asked, faults_.portMax) : asked;
            said = faults_.fakeBaud ? asked : can;
            if (!faults_.fakeBaud)
                baud_ = can;
        }
        answer(cmd, {static_cast<std::uint8_t>(said >> 24), static_cast<std::uint8_t>(said >> 16),
                     static_cast<std::uint8_t>(said >> 8), static_cast<std::uint8_t>(said)});
        break;
    }
    case CpSetDataSize:
        setting(dataSize_, 5, 8);
        break;
    case CpSetParity:
        setting(parity_, 1, 5);
        break;
    case CpSetStopSize:
        setting(stopSize_, 1, 3);
        break;
    case CpSetControl:
        // Flow control only; break, DTR and RTS are answered as they are asked.
        if (v <= 3)
            setting(control_, 1, 3);
        else
            answer(cmd, {v});
        break;
    case CpLineStateMask:
    case CpModemStateMask:
    case CpPurge:
        // Masks and purge are acknowledged by echoing their value and have no other effect.
        answer(cmd, {v});
        break;
    default:
        break;
    }
}

} // namespace kolvarsim
