// Readout through the device library from kolvar-sim over a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kolvex.h"

namespace {

// kolvar-sim as a child process on a pty, its control lines on a pipe.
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
                std::string("exec " KV_BIN_DIR "/kolvar-sim --pty --control --quiet ") + options;
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toSim_ = ::fdopen(in[1], "w");
        fromSim_ = ::fdopen(out[0], "r");
        const std::string first = line();
        if (first.rfind("PTY ", 0) != 0)
            std::abort();
        ::setenv("KV3_PORT1", first.substr(4).c_str(), 1);
    }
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
};

// A readout with the real byte rate at a speed code: payload bytes a second as a
// share of the line's (baud / 10), and the longest single KV3_Get(65), which is
// how long a caller between two bytes can stand still.
void BM_Readout(benchmark::State& state) {
    const auto code = static_cast<int32_t>(state.range(0));
    const long bytes = state.range(1);
    static constexpr double kBaud[] = {9600, 19200, 38400, 57600, 115200};
    Emulator sim("--generate " + std::to_string(bytes));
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
    state.counters["share_of_line"] = rate / (kBaud[code] / 10);
    state.counters["longest_get_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["bytes"] = static_cast<double>(total);
}
// 128 KiB at 115200 bit/s; 4 KiB at 9600 (about 4 s).
BENCHMARK(BM_Readout)
    ->Args({4, 128 * 1024})
    ->Args({0, 4 * 1024})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The cost of one KV3_Get(65), byte rate off: blocks fetched from the
// emulator included, spread over the bytes.
void BM_Get65(benchmark::State& state) {
    Emulator sim("--no-rate --generate 2000000");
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

} // namespace

BENCHMARK_MAIN();
