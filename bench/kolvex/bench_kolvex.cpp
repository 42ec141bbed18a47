// Readout through the device library from kolvar-sim: over a pseudo-terminal,
// through a real ser2net with RFC 2217 in front of that pseudo-terminal, and
// over raw TCP (kolvar-sim as a device server without RFC 2217).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "freeport.h"
#include "kolvex.h"

namespace {

// kolvar-sim as a child process on a pty (or with "--tcp 0" in options on
// TCP), its control lines on a pipe; KV3_PORT1 leads to it.
class Emulator {
public:
    explicit Emulator(const std::string& options) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            const std::string cmd =
                std::string("exec " KV_BIN_DIR "/kolvar-sim --control --quiet ") + options;
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toSim_ = ::fdopen(in[1], "w");
        fromSim_ = ::fdopen(out[0], "r");
        const std::string first = line();
        if (first.rfind("PTY ", 0) == 0)
            pty_ = first.substr(4);
        else if (first.rfind("TCP ", 0) == 0)
            target_ = "tcp://" + first.substr(4);
        else
            std::abort();
        ::setenv("KV3_PORT1", pty_.empty() ? target_.c_str() : pty_.c_str(), 1);
    }
    const std::string& pty() const { return pty_; }
    ~Emulator() {
        command("quit");
        std::fclose(toSim_);
        std::fclose(fromSim_);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string command(const std::string& c) {
        std::fprintf(toSim_, "%s\n", c.c_str());
        std::fflush(toSim_);
        return line();
    }

private:
    std::string line() {
        char buf[512] = {};
        if (!std::fgets(buf, sizeof buf, fromSim_))
            return {};
        std::string s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    pid_t pid_;
    FILE* toSim_;
    FILE* fromSim_;
    std::string pty_, target_;
};

// ser2net (the Debian package) with an RFC 2217 accepter on a free local port
// in front of a pseudo-terminal, with its default buffers and character
// delay, as a device server is usually set up. KV3_PORT1 leads to it.
class Ser2net {
public:
    explicit Ser2net(const std::string& pty) {
        char dir[] = "/tmp/kv-ser2net-XXXXXX";
        if (!::mkdtemp(dir))
            return;
        dir_ = dir;
        const int port = kvtest::freePort();
        std::ofstream(dir_ + "/ser2net.yaml")
            << "connection: &kolvar\n"
            << "    accepter: telnet(rfc2217),tcp,127.0.0.1," << port
            << "\n    connector: serialdev," << pty << ",9600n81,local\n    options:\n"
            << "        mdns: false\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string config = dir_ + "/ser2net.yaml", pid = dir_ + "/ser2net.pid";
            ::execl("/usr/sbin/ser2net", "ser2net", "-n", "-u", "-c", config.c_str(), "-P",
                    pid.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok_ = listening(port);
        const std::string target = "rfc2217://127.0.0.1:" + std::to_string(port);
        ::setenv("KV3_PORT1", target.c_str(), 1);
    }
    ~Ser2net() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }

private:
    static bool listening(int port) {
        char local[32];
        std::snprintf(local, sizeof local, "0100007F:%04X", port);
        std::ifstream in("/proc/net/tcp");
        for (std::string line; std::getline(in, line);) {
            std::istringstream f(line);
            std::string sl, addr, remote, state;
            if (f >> sl >> addr >> remote >> state && addr == local && state == "0A")
                return true;
        }
        return false;
    }
    pid_t pid_ = -1;
    std::string dir_;
    bool ok_ = false;
};

enum class Line { Pty, Ser2net, Tcp };

// A readout with the real byte rate at a speed code: payload bytes a second as a
// share of the line's (baud / 10), and the longest single KV3_Get(65), which is
// how long a caller between two bytes can stand still. seconds_for_2MB is the
// time a full memory (2 MiB) takes at the rate measured.
void readout(benchmark::State& state, Line kind) {
    const auto code = static_cast<int32_t>(state.range(0));
    const long bytes = state.range(1);
    static constexpr double kBaud[] = {9600, 19200, 38400, 57600, 115200};
    Emulator sim((kind == Line::Tcp ? "--tcp 0 --generate " : "--pty --generate ") +
                 std::to_string(bytes));
    std::unique_ptr<Ser2net> server;
    if (kind == Line::Ser2net) {
        server = std::make_unique<Ser2net>(sim.pty());
        if (!server->ok()) {
            state.SkipWithError("ser2net did not start (scripts/setup.sh installs it)");
            return;
        }
    }
    const int32_t h = KV3_Open(1);
    if (!h || KV3_Connect(h) != 0 || KV3_Baud(h, code) != 0) {
        state.SkipWithError("no link to kolvar-sim");
        return;
    }
    long total = 0;
    double seconds = 0;
    std::chrono::steady_clock::duration longest{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (KV3_Get(h, KV3_SEL_READSTART) != 0) {
            state.SkipWithError("readout start failed");
            break;
        }
        int32_t item;
        auto before = std::chrono::steady_clock::now();
        while (true) {
            item = KV3_Get(h, KV3_SEL_READNEXT);
            const auto after = std::chrono::steady_clock::now();
            longest = std::max(longest, after - before);
            before = after;
            if ((item & 0xFF) != 0)
                break;
            ++total;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if ((item & 0xFF) != 127)
            state.SkipWithError("readout failed");
    }
    KV3_Baud(h, 0);
    KV3_Close(h);
    const double rate = total / seconds;
    state.counters["payload_B_per_s"] = rate;
    // Raw TCP runs at the base speed whatever was asked.
    state.counters["share_of_line"] = rate / ((kind == Line::Tcp ? kBaud[0] : kBaud[code]) / 10);
    state.counters["longest_get_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["bytes"] = static_cast<double>(total);
    state.counters["seconds_for_2MB"] = 2097152.0 / rate;
}

void BM_Readout(benchmark::State& state) {
    readout(state, Line::Pty);
}
// 128 KiB at 115200 bit/s; 4 KiB at 9600 (about 4 s).
BENCHMARK(BM_Readout)
    ->Args({4, 128 * 1024})
    ->Args({0, 4 * 1024})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A full memory (2 MiB) through ser2net with RFC 2217, raised to 115200 bit/s:
// about three minutes.
void BM_ReadoutSer2net(benchmark::State& state) {
    readout(state, Line::Ser2net);
}
BENCHMARK(BM_ReadoutSer2net)
    ->Args({4, 2097152})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Beside it, raw TCP: the line stays at 9600 bit/s (KV3_Baud only checks the
// device). A full memory would take over 40 minutes, so 16 KiB are read
// (about 20 s) and seconds_for_2MB scales the rate measured to a full memory.
void BM_ReadoutRawTcp(benchmark::State& state) {
    readout(state, Line::Tcp);
}
BENCHMARK(BM_ReadoutRawTcp)
    ->Args({4, 16 * 1024})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The cost of one KV3_Get(65), byte rate off: blocks fetched from the
// emulator included, spread over the bytes.
void BM_Get65(benchmark::State& state) {
    Emulator sim("--pty --no-rate --generate 2000000");
    const int32_t h = KV3_Open(1);
    if (!h || KV3_Connect(h) != 0 || KV3_Baud(h, 4) != 0 || KV3_Get(h, KV3_SEL_READSTART) != 0) {
        state.SkipWithError("no link to kolvar-sim");
        return;
    }
    for (auto _ : state) {
        int32_t item = KV3_Get(h, KV3_SEL_READNEXT);
        if ((item & 0xFF) != 0) {
            state.PauseTiming();
            KV3_Get(h, KV3_SEL_READSTART);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(item);
    }
    KV3_Close(h);
}
BENCHMARK(BM_Get65)->Unit(benchmark::kNanosecond);

// How long a device that fails during a transfer at 115200 keeps the caller:
// the rest of the readout, then the device manager's clean-up (two attempts
// to put the speed back, each Baud, Stay, Baud) and the disconnect. Library
// defaults. Arg: 0 the device falls silent, 1 it answers garbage.
void BM_GiveUp(benchmark::State& state) {
    const char* fault = state.range(0) ? "fault garbage" : "fault silent";
    for (auto _ : state) {
        state.PauseTiming();
        Emulator sim("--pty --generate 200000");
        const int32_t h = KV3_Open(1);
        if (!h || KV3_Connect(h) != 0 || KV3_Baud(h, 4) != 0 ||
            KV3_Get(h, KV3_SEL_READSTART) != 0) {
            state.SkipWithError("no link to kolvar-sim");
            return;
        }
        for (int i = 0; i < 5000; ++i)
            KV3_Get(h, KV3_SEL_READNEXT);
        sim.command(fault);
        state.ResumeTiming();
        while ((KV3_Get(h, KV3_SEL_READNEXT) & 0xFF) == 0) {
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            KV3_Baud(h, 0);
            KV3_Stay(h);
            KV3_Baud(h, 4);
        }
        KV3_Disconnect(h);
        state.PauseTiming();
        KV3_Close(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GiveUp)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The connect after a program ended during a transfer at 115200 (the device
// left there): the library finds it and brings it back to 9600.
void BM_ConnectToADeviceLeftRaised(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Emulator sim("--pty --generate 100000");
        sim.command("set idle 3600000");
        int32_t h = KV3_Open(1);
        if (!h || KV3_Connect(h) != 0 || KV3_Baud(h, 4) != 0) {
            state.SkipWithError("no link to kolvar-sim");
            return;
        }
        KV3_Close(h);
        h = KV3_Open(1);
        state.ResumeTiming();
        if (KV3_Connect(h) != 0)
            state.SkipWithError("device not found");
        state.PauseTiming();
        KV3_Close(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectToADeviceLeftRaised)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
