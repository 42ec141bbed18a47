/*
 * Turns the command line into a Device, generator options and a listening mode, then hands control
 * to the server loop. Arguments are read left to right. Device settings such as speed or parity
 * are not parsed here: each becomes a "set" control line run through execute, so the command line
 * and the control channel share the same range checks. After parsing, the seed goes to both the
 * generator and the fault generator. A file is stored first and generated records are appended
 * after it. The live feed gets the generator options, and the first line on standard output names
 * the pseudo-terminal or the TCP address.
 */
#include "app.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "control.h"
#include "server.h"

namespace kolvarsim {

namespace {

// Printed as it stands by --help; the ranges it states (cells, add-rate, switch-window, protocol)
// must be kept in step with the checks in runEmulator and setValue.
const char kUsage[] = R"(Usage: kolvar-sim [options]
Emulates a Kolvar call-record buffer on a pseudo-terminal or on TCP, for the
device library libkolvex (port mapping KV3_PORT<n>=<path>, tcp://host:port or
rfc2217://host:port).

Line:
  --pty [LINK]         serve on a new pseudo-terminal (the default); with LINK,
                       also make a symbolic link of that name to it
  --tcp PORT           listen on TCP instead (one client at a time; 0 = any port)
  --rfc2217 PORT       as --tcp, as a serial device server with RFC 2217 (Telnet
                       Com Port Control): the client sets the speed of its port
  --bind ADDRESS       address to listen on (default 127.0.0.1)
  --no-rate            deliver bytes as fast as possible (default: the real
                       rate of the line, baud/10 bytes a second)
  --switch-window MS   how long a new link speed waits for its check (1000)
Memory:
  --cells N            memory size in cells of 8 bytes (default 262144 = 2 MB)
  --fill FILE          store the bytes of FILE
  --generate BYTES     store generated call records (up to BYTES bytes)
  --format NAME        panasonic, avaya, siemens or mixed (default panasonic)
  --seed N             seed for --generate and for the faults
  --date YYYYMMDD      date of the last generated call (default today)
  --add-rate N         while running, store N more records a second (0-100000),
                       as the exchange prints them: lines generated as by
                       --generate with --format and --date, from seed + 1 on
Device:
  --speed 0-6          exchange-side speed: 0 AUTO, 1-6 = 300..9600 (default 0)
  --parity 0-3         0 NONE, 1 SPACE, 2 EVEN, 3 ODD (default 0)
  --word7 0|1          7-bit words (default 0)
  --alarm PERCENT      alarm threshold (default 90)
  --version A.B.C      device version (default 3.1.12)
  --protocol 1|2       protocol version (default 2); 1 is an older device
                       that knows no Erase up to (command 09)
Control:
  --control            read control lines from standard input, answer each on
                       standard output with one line "OK ..." or "ERR ...";
                       the emulator ends at the end of its input
  --quiet              print nothing but the line's name and the answers
  --help               this text

The first line printed is "PTY <path>", "TCP <address>:<port>" or
"RFC2217 <address>:<port>". On a pseudo-terminal the emulator sees the speed
the PC side set on its port, and with --rfc2217 the settings its client asked
for: bytes exchanged while they differ from the device's own speed (or 8N1)
turn into noise, as on a real line.

Control lines:
  ping | quit | stats | get settings
  set speed|parity|word7|alarm N     device settings
  set version A.B.C | set cells N | set seed N | set protocol 1|2
  set window MS                       how long a new speed waits for its check
  set idle MS                         a raised speed falls back after this much
                                      silence (5000)
  set addrate N                       N more records a second from now on (0: stop)
  fill hex HEX | fill file PATH | fill generate BYTES [FORMAT] [SEED]
  append ...                          (same sources; stored after the present data)
  erase                               empty the memory
  dump PATH                           write the used cells' bytes to PATH
  added PATH                          write every record added so far to PATH
  rate on|off                         the real byte rate
  fault silent                        answer nothing
  fault corrupt RATE                  damage a share (0-1) of the answers
  fault drop BYTES                    the line goes silent after BYTES of readout
  fault erase                         erasing fails
  fault notready                      the status and the readout start answer "not ready"
  fault baud                          a new link speed never takes
  fault garbage                       answer with random bytes
  fault refuse                        (--rfc2217) refuse the Com Port option, from
                                      the next client on
  fault iac                           (--rfc2217) Telnet commands between the data
  fault fakebaud                      (--rfc2217) answer a speed, keep the old one
  fault portmax BPS                   (--rfc2217) the port goes no faster, and
                                      answers the speed it took
  clear FAULT | fault none            take one fault or all of them away

Examples:
  kolvar-sim --pty /tmp/kolvar --generate 500000 &
  KV3_PORT1=/tmp/kolvar kolvex
  kolvar-sim --tcp 4001 --fill calls.dat --control
)";

// Choices about the line and output only; device-side options are written straight into Device
// while parsing. tcp false means a pseudo-terminal, and rfc2217 is only read when tcp is set.
struct Options {
    bool tcp = false;
    bool rfc2217 = false;
    int port = 0;
    std::string bind = "127.0.0.1";
    std::string link;
    bool control = false, quiet = false;
};

// Base-10 parse that must use the whole string and fall within lo..hi inclusive: "" fails on *s,
// "12x" fails because end stops at 'x', and an overflowing value clamped by strtoll fails the hi
// bound for every range used here.
bool toNumber(const char* s, long long& v, long long lo, long long hi) {
    char* end = nullptr;
    v = std::strtoll(s, &end, 10);
    return *s && *end == 0 && v >= lo && v <= hi;
}

// Writes the message to stderr and returns exit status 2, which each caller returns from
// runEmulator at once.
int fail(const std::string& message) {
    std::fprintf(stderr, "kolvar-sim: %s\n", message.c_str());
    return 2;
}

} // namespace

// Returns 0 after --help or when the server loop ends, and 2 for any bad option or start-up
// failure.
int runEmulator(int argc, char** argv) {
    Device device;
    Options opt;
    callgen::Options gen;
    std::string fillFile;
    bool generate = false;
    // Kept as long long so the whole 0..0xFFFFFFFF range passes toNumber before it is narrowed to
    // 32 bits after the loop.
    long long seed = 1;
    // execute needs a quit flag, but only "set ..." lines are passed from here, so its value is
    // never read.
    bool quitUnused = false;
    double addRate = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // nullptr on the last argument; every option that takes a value checks it, either through
        // numeric or through "&& next".
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long long v = 0;
        // Options that take a number, with their range and where it goes.
        auto numeric = [&](long long lo, long long hi) {
            // On success the parsed value stays in v and i advances past the consumed argument; on
            // failure i is unchanged and the caller reports the error.
            if (!next || !toNumber(next, v, lo, hi))
                return false;
            ++i;
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--pty") {
            // Each of --pty, --tcp and --rfc2217 overwrites the mode, so the last one given wins.
            opt.tcp = opt.rfc2217 = false;
            // The link name is optional and is only taken when the next word does not start with
            // '-': "--pty --quiet" opens a pseudo-terminal with no link.
            if (next && next[0] != '-') {
                opt.link = next;
                ++i;
            }
        } else if (a == "--tcp" || a == "--rfc2217") {
            if (!numeric(0, 65535))
                return fail(a + " needs a port number");
            opt.tcp = true;
            // --rfc2217 is TCP with the Com Port layer on top, so tcp stays true for both.
            opt.rfc2217 = a == "--rfc2217";
            opt.port = static_cast<int>(v);
        } else if (a == "--bind" && next) {
            opt.bind = argv[++i];
        } else if (a == "--no-rate") {
            device.realRate = false;
        } else if (a == "--switch-window") {
            if (!numeric(1, 60000))
                return fail("--switch-window needs milliseconds");
            device.switchWindowMs = static_cast<int>(v);
        } else if (a == "--cells") {
            if (!numeric(1, 0x10000000))
                return fail("--cells needs a number of cells");
            // Memory is resized at once, but fill and generate only run after the loop, so --cells
            // may appear before or after them.
            device.resize(static_cast<std::uint32_t>(v));
        } else if (a == "--fill" && next) {
            fillFile = argv[++i];
        } else if (a == "--generate") {
            if (!numeric(0, 1LL << 31))
                return fail("--generate needs a number of bytes");
            generate = true;
            gen.bytes = static_cast<std::size_t>(v);
        } else if (a == "--add-rate") {
            if (!numeric(0, 100000))
                return fail("--add-rate needs records a second (0-100000)");
            addRate = static_cast<double>(v);
        } else if (a == "--format" && next) {
            if (!parseFormat(argv[++i], gen.format))
                return fail("unknown format " + std::string(argv[i]));
        } else if (a == "--date") {
            // Only the numeric bounds are checked; a value like 20241399 passes here.
            if (!numeric(19700101, 99991231))
                return fail("--date needs a date YYYYMMDD");
            gen.lastDate = static_cast<int>(v);
        } else if (a == "--seed") {
            if (!numeric(0, 0xFFFFFFFFLL))
                return fail("--seed needs a number");
            seed = v;
        } else if (a == "--speed" || a == "--parity" || a == "--word7" || a == "--alarm" ||
                   a == "--version" || a == "--protocol") {
            // "--speed 3" becomes the control line "set speed 3". On error the answer starts with
            // "ERR ", which substr(4) strips: "--alarm 150" reports "--alarm: alarm above 100".
            if (!next)
                return fail(a + " needs a value");
            const std::string answer =
                execute(device, "set " + a.substr(2) + " " + argv[++i], quitUnused);
            if (answer != "OK")
                return fail(a + ": " + answer.substr(4));
        } else if (a == "--control") {
            opt.control = true;
        } else if (a == "--quiet") {
            opt.quiet = true;
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }
    // One seed drives both the generated records and the random faults, so equal command lines
    // give equal runs.
    gen.seed = static_cast<std::uint32_t>(seed);
    device.seedFaults(static_cast<std::uint32_t>(seed));
    // The file replaces the memory first; generated records are appended after it, so --fill and
    // --generate together give the file's bytes followed by the records.
    if (!fillFile.empty()) {
        std::string bytes;
        if (!readFile(fillFile, bytes))
            return fail("cannot read " + fillFile);
        device.fill(bytes);
    }
    if (generate)
        device.append(callgen::generate(gen));
    // The feed is configured even when the add rate is 0, so a later "set addrate" produces lines
    // with this run's format, date and seed.
    device.feed.configure(gen);
    device.setAddRate(addRate, Clock::now());

    // A TCP client that went away is an error on write, not the end of the emulator.
    std::signal(SIGPIPE, SIG_IGN);
    Server server(device);
    std::string error, path;
    if (opt.tcp) {
        if (!(opt.rfc2217 ? server.listenRfc2217(opt.bind, opt.port, error)
                          : server.listenTcp(opt.bind, opt.port, error)))
            return fail(error);
        // Prints the port as it was given; with port 0 this line shows 0.
        std::printf("%s %s:%d\n", opt.rfc2217 ? "RFC2217" : "TCP", opt.bind.c_str(), opt.port);
    } else {
        if (!server.openPty(opt.link, path, error))
            return fail(error);
        std::printf("PTY %s\n", path.c_str());
    }
    // The settings line goes to stderr, so stdout carries only the address line and, with
    // --control, the answers.
    if (!opt.quiet)
        std::fprintf(stderr, "kolvar-sim: %s\n", settingsLine(device).c_str());
    // Flushed before the blocking loop so a parent reading stdout through a pipe gets the address
    // line at once.
    std::fflush(stdout);
    // Control lines come from stdin and their answers go to stdout; the usage text says the
    // emulator ends when that input ends.
    if (opt.control)
        server.useControl(STDIN_FILENO, STDOUT_FILENO);
    // Blocks here; runEmulator returns 0 once the loop returns.
    server.run();
    return 0;
}

} // namespace kolvarsim
