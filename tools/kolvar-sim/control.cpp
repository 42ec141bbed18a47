/*
 * Parses and runs control lines against a Device. execute splits a line into whitespace-separated
 * words and dispatches on the first word, with exact word counts. "set" goes to setValue, "fault"
 * and "clear" go to setFault, and "fill" and "append" take their bytes from source. Every path
 * returns one line starting with "OK" or "ERR". The file also provides parseFormat, readFile and
 * settingsLine, which the command-line parser uses as well.
 */
#include "control.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace kolvarsim {

namespace {

// Runs of blanks produce no empty words, so "set  speed 3" has three words.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The whole string must be consumed: signs are rejected for unsigned types, "+3", " 3" and "3x"
// fail, and values that do not fit T fail with a range error.
template <typename T> bool number(const std::string& s, T& value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Two hex digits per byte, either case: "0d0A" gives the bytes 0x0D and 0x0A. An odd length fails
// before anything is written.
bool fromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        if (std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16).ptr != hex.data() + i + 2)
            return false;
        bytes += static_cast<char>(v);
    }
    return true;
}

// The text after the first n words of line: a path may hold spaces.
std::string rest(const std::string& line, std::size_t n) {
    // Each pass skips blanks and then one word. rest("fill file /tmp/a b", 2) gives "/tmp/a b". If
    // the words run out, the result is empty.
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// The bytes named by "hex HEX", "file PATH" or "generate BYTES [FORMAT] [SEED]".
bool source(const std::string& line, const std::vector<std::string>& w, std::string& bytes,
            std::string& error) {
    if (w.size() >= 2 && w[1] == "hex") {
        // "hex" with nothing after it gives zero bytes and succeeds.
        if (w.size() == 2) {
            bytes.clear();
            return true;
        }
        // A hex string cannot hold blanks, so any fourth word makes the line invalid.
        if (w.size() == 3 && fromHex(w[2], bytes))
            return true;
        error = "bad hex";
        return false;
    }
    if (w.size() >= 3 && w[1] == "file") {
        // The path is cut from the raw line rather than taken from the words, so spaces inside it
        // are kept.
        const std::string path = rest(line, 2);
        if (readFile(path, bytes))
            return true;
        error = "cannot read " + path;
        return false;
    }
    if (w.size() >= 3 && w.size() <= 5 && w[1] == "generate") {
        // Starts from the generator's defaults: unless given, the format and seed are the Options
        // defaults, and lastDate 0 means today.
        callgen::Options o;
        if (!number(w[2], o.bytes) || (w.size() > 3 && !parseFormat(w[3], o.format)) ||
            (w.size() > 4 && !number(w[4], o.seed))) {
            error = "usage: generate BYTES [panasonic|avaya|siemens|mixed] [SEED]";
            return false;
        }
        bytes = callgen::generate(o);
        return true;
    }
    error = "expected hex HEX, file PATH or generate BYTES [FORMAT] [SEED]";
    return false;
}

std::string setFault(Device& d, const std::vector<std::string>& w, bool on) {
    Faults& f = d.faults;
    const std::string& name = w[1];
    if (name == "none") {
        // Restores every fault to its default; "clear none" does the same, because on is not read
        // here.
        f = Faults{};
    } else if (name == "silent") {
        f.silent = on;
    } else if (name == "erase") {
        f.eraseFails = on;
    } else if (name == "notready") {
        f.notReady = on;
    } else if (name == "baud") {
        f.baudFails = on;
    } else if (name == "garbage") {
        f.garbage = on;
    } else if (name == "refuse") {
        f.refuseComPort = on;
    } else if (name == "iac") {
        f.telnetNoise = on;
    } else if (name == "fakebaud") {
        f.fakeBaud = on;
    } else if (name == "portmax") {
        int bps = 0;
        // The value is only checked when setting the fault; clearing ignores extra words and turns
        // portMax back to 0 (off).
        if (on && (w.size() != 3 || !number(w[2], bps) || bps <= 0))
            return "ERR usage: fault portmax BPS";
        f.portMax = on ? bps : 0;
    } else if (name == "corrupt") {
        double rate = 0;
        // The rate is read with a stream and accepted from 0 to 1 inclusive; clearing sets it back
        // to 0.
        if (on && (w.size() != 3 || !(std::istringstream(w[2]) >> rate) || rate < 0 || rate > 1))
            return "ERR usage: fault corrupt RATE (0-1)";
        f.corrupt = on ? rate : 0;
    } else if (name == "drop") {
        long long n = -1;
        if (on && (w.size() != 3 || !number(w[2], n) || n < 0))
            return "ERR usage: fault drop BYTES";
        // -1 marks "no drop", so "fault drop 0" is a separate case in which the line goes silent
        // at the start of the readout.
        f.dropAfter = on ? n : -1;
    } else {
        return "ERR unknown fault " + name;
    }
    return "OK";
}

std::string setValue(Device& d, const std::vector<std::string>& w) {
    if (w.size() != 3)
        return "ERR usage: set NAME VALUE";
    const std::string& name = w[1];
    if (name == "version") {
        unsigned a = 0, b = 0, c = 0;
        char dot1 = 0, dot2 = 0;
        std::istringstream in(w[2]);
        // Accepts "3.1.12": each part must fit a byte and the separators must both be '.'.
        if (!(in >> a >> dot1 >> b >> dot2 >> c) || dot1 != '.' || dot2 != '.' || a > 255 ||
            b > 255 || c > 255)
            return "ERR usage: set version A.B.C";
        d.version = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                     static_cast<std::uint8_t>(c)};
        return "OK";
    }
    // Every setting except version takes an unsigned decimal integer.
    unsigned long v = 0;
    if (!number(w[2], v))
        return "ERR bad number " + w[2];
    struct Field {
        const char* name;
        std::uint8_t* field;
        unsigned long max;
    };
    // Byte-wide settings with their inclusive maxima; a value that passes is stored directly into
    // the device's settings.
    const Field fields[] = {{"speed", &d.settings.speed, 6},
                            {"parity", &d.settings.parity, 3},
                            {"word7", &d.settings.word7, 1},
                            {"alarm", &d.settings.alarm, 100}};
    for (const Field& f : fields) {
        if (name == f.name) {
            if (v > f.max)
                return "ERR " + name + " above " + std::to_string(f.max);
            *f.field = static_cast<std::uint8_t>(v);
            return "OK";
        }
    }
    if (name == "cells") {
        // 1 to 2^28 cells, the same bound as --cells.
        if (v == 0 || v > 0x10000000)
            return "ERR cells out of range";
        d.resize(static_cast<std::uint32_t>(v));
        return "OK";
    }
    if (name == "protocol") {
        // Only versions from 1 up to the library's kProtocolVersion can be chosen.
        if (v < 1 || v > kvproto::kProtocolVersion)
            return "ERR protocol 1-" + std::to_string(kvproto::kProtocolVersion);
        d.protocol = static_cast<std::uint8_t>(v);
        return "OK";
    }
    if (name == "window") {
        // Values that are too large are clamped rather than rejected: "set window 90000" stores
        // 60000.
        d.switchWindowMs = static_cast<int>(std::min<unsigned long>(v, 60000));
        return "OK";
    }
    if (name == "idle") {
        // Clamped to one hour (3600000 ms).
        d.idleRevertMs = static_cast<int>(std::min<unsigned long>(v, 3600000));
        return "OK";
    }
    if (name == "addrate") {
        if (v > 100000)
            return "ERR addrate above 100000";
        d.setAddRate(static_cast<double>(v), Clock::now());
        return "OK";
    }
    if (name == "seed") {
        // Reseeds only the device's fault randomness; generated records take their seed from their
        // own options.
        d.seedFaults(static_cast<std::uint32_t>(v));
        return "OK";
    }
    return "ERR unknown setting " + name;
}

} // namespace

// Leaves format unchanged when it returns false.
bool parseFormat(const std::string& name, callgen::Format& format) {
    if (name == "panasonic")
        format = callgen::Format::PanasonicTda;
    else if (name == "avaya")
        format = callgen::Format::AvayaSmdr;
    else if (name == "siemens")
        format = callgen::Format::SiemensHiPath;
    else if (name == "mixed")
        format = callgen::Format::Mixed;
    else
        return false;
    return true;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Reads in binary, so CR LF is kept. An empty file succeeds with no bytes; only a stream error
    // makes the result false.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string settingsLine(const Device& d) {
    std::ostringstream o;
    // int{} makes the byte fields print as numbers instead of characters.
    o << "speed=" << int{d.settings.speed} << " parity=" << int{d.settings.parity}
      << " word7=" << int{d.settings.word7} << " alarm=" << int{d.settings.alarm}
      << " version=" << int{d.version.major} << '.' << int{d.version.minor} << '.'
      << int{d.version.build} << " cells=" << d.cells() << " used=" << d.usedCells()
      << " baud=" << d.baud() << " alarmed=" << (d.alarmRaised() ? 1 : 0);
    return o.str();
}

// Word counts are exact, so "ping x" or "erase now" fall through to "unknown command".
std::string execute(Device& d, const std::string& line, bool& quit) {
    const auto w = words(line);
    if (w.empty())
        return "ERR empty line";
    const std::string& cmd = w[0];
    if (cmd == "ping" && w.size() == 1)
        return "OK";
    if (cmd == "quit" && w.size() == 1) {
        quit = true;
        return "OK";
    }
    if (cmd == "get" && w.size() == 2 && w[1] == "settings")
        return "OK " + settingsLine(d);
    if (cmd == "stats" && w.size() == 1) {
        const Stats& s = d.stats;
        std::ostringstream o;
        o << "OK frames_in=" << s.framesIn << " bad_bytes=" << s.badBytes
          << " frames_out=" << s.framesOut << " readout_bytes=" << s.readoutBytes
          << " speed_changes=" << s.speedChanges << " erases=" << s.erases
          << " connects=" << s.connects << " wrong_speed_bytes=" << s.wrongSpeedBytes
          << " port_baud=" << s.portBaud << " port_commands=" << s.portCommands
          << " added_records=" << d.feed.records() << " added_bytes=" << s.addedBytes
          << " lost_bytes=" << s.lostBytes;
        return o.str();
    }
    // All words are passed on; setValue checks that there are exactly three.
    if (cmd == "set")
        return setValue(d, w);
    if (cmd == "fault" && w.size() >= 2)
        return setFault(d, w, true);
    // "clear" takes exactly the fault name, so "clear portmax 9600" is rejected.
    if (cmd == "clear" && w.size() == 2)
        return setFault(d, w, false);
    if (cmd == "rate" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        d.realRate = w[1] == "on";
        return "OK";
    }
    if (cmd == "erase" && w.size() == 1) {
        d.clear();
        return "OK";
    }
    if (cmd == "fill" || cmd == "append") {
        std::string bytes, error;
        if (!source(line, w, bytes, error))
            return "ERR " + error;
        // Answers with the count that fill or append returns, which the caller can compare with
        // the size it sent.
        const std::size_t stored = cmd == "fill" ? d.fill(bytes) : d.append(bytes);
        return "OK " + std::to_string(stored);
    }
    if ((cmd == "dump" || cmd == "added") && w.size() >= 2) {
        // "dump" writes the used cells' bytes and "added" writes every record the feed has
        // produced so far.
        const std::string bytes = cmd == "dump" ? d.occupied() : d.feed.given();
        const std::string path = rest(line, 1);
        // Any existing file is overwritten; a path that cannot be opened makes the write fail and
        // gives the ERR answer.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            return "ERR cannot write " + path;
        return "OK " + std::to_string(bytes.size());
    }
    // The whole line is echoed so the sender can tell which command was rejected.
    return "ERR unknown command: " + line;
}

} // namespace kolvarsim
