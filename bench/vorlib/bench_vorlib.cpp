// Report engine figures: filter over 1,000,000 report lines (every kind of
// run under 2 ms is the aim), loading speed (at least 500 MB/s for every
// exchange family, 1 GB/s a core the aim), line reading at any report
// size, memory against the loaded files; totals, groups and CSV export over
// 1,000,000 lines.
// `bench_vorlib --dump FILE` writes the 1,000,000 report lines to FILE for
// the grep comparison of run.sh.

#include "callgen.h"
#include "reportcsv.h"
#include "vorlib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kLines = 1000000;
// The day the generated readouts end on, the same on every run.
constexpr int kLastDate = 20260301;

std::string benchDir() {
    const auto d = std::filesystem::temp_directory_path() / "vorlib_bench";
    std::filesystem::create_directories(d);
    return d.string();
}

// A readout file of the given options and size, made once per run (named
// by its options, so a changed generator needs /tmp/vorlib_bench cleared).
std::string readout(const std::string& tag, callgen::Options o, std::size_t bytes,
                    std::uint32_t seed = 1) {
    o.bytes = bytes;
    o.seed = seed;
    o.lastDate = kLastDate;
    const std::string path = benchDir() + "/" + tag + "_" + std::to_string(bytes) + "_" +
                             std::to_string(seed) + "_" + std::to_string(kLastDate) + ".dat";
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) == 0)
        std::ofstream(path, std::ios::binary) << callgen::generate(o);
    return path;
}

callgen::Options family(callgen::Format f) {
    callgen::Options o;
    o.format = f;
    return o;
}
callgen::Options panasonic(callgen::TdaLayout layout) {
    callgen::Options o;
    o.tdaLayout = layout;
    return o;
}
callgen::Options hipath(callgen::HiPathLayout layout) {
    callgen::Options o;
    o.format = callgen::Format::SiemensHiPath;
    o.hipathLayout = layout;
    return o;
}

// A readout of exactly `lines` records of the options, made once per run;
// `bytes` per record is enough for every one.
std::string exactReadout(const std::string& name, callgen::Options o, int lines,
                         std::size_t bytes) {
    const std::string path = benchDir() + "/" + name + "_" + std::to_string(lines) + "_" +
                             std::to_string(kLastDate) + ".dat";
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) == 0) {
        o.bytes = bytes * static_cast<std::size_t>(lines);
        o.lastDate = kLastDate;
        std::string s = callgen::generate(o);
        std::size_t at = 0;
        for (int i = 0; i < lines && at != std::string::npos; ++i)
            at = s.find('\n', at) + 1;
        s.resize(at);
        std::ofstream(path, std::ios::binary) << s;
    }
    return path;
}

// Exactly `lines` records of pattern A, 24 h, day first, no page titles.
std::string reportReadout(int lines) {
    callgen::Options o;
    o.tdaLayout = callgen::TdaLayout::Plain80;
    o.clock = callgen::Clock::H24;
    o.dateOrder = callgen::DateOrder::DMY;
    o.pageLines = 0;
    o.extras = false;
    return exactReadout("report", o, lines, 82);
}

// An engine holding `lines` call records (KX-TDA, 82 bytes each).
struct Report {
    int32_t h = VRL_Open();
    std::string path;
    int32_t count = 0;
    explicit Report(int lines) : path(reportReadout(lines)) {
        VRL_InsertDataBlock(h, path.data(), 0);
        char all[] = "";
        VRL_Filter(h, all, &count);
    }
    ~Report() { VRL_Close(h); }
};

Report& report(int lines) {
    static std::map<int, std::unique_ptr<Report>> reports;
    auto& r = reports[lines];
    if (!r)
        r = std::make_unique<Report>(lines);
    return *r;
}

std::string filterAt(int column, const std::string& run, std::string f = std::string(256, ' ')) {
    f.replace(static_cast<std::size_t>(column), run.size(), run);
    return f;
}

void runFilter(benchmark::State& state, const std::string& text) {
    Report& r = report(kLines);
    std::string f = text;
    int32_t count = 0;
    for (auto _ : state) {
        VRL_Filter(r.h, f.data(), &count);
        benchmark::DoNotOptimize(count);
    }
    state.counters["lines"] = r.count;
    state.counters["matching"] = count;
}

// The extension column (20): the same as grep -c '^.{20}117' on the report lines.
void BM_FilterOneColumn(benchmark::State& s) {
    runFilter(s, filterAt(20, "117"));
}
void BM_FilterOneColumnLetters(benchmark::State& s) {
    runFilter(s, filterAt(33, "przy"));
}
void BM_FilterNotOneColumn(benchmark::State& s) {
    runFilter(s, filterAt(33, "!WYCH"));
}
void BM_FilterDurationOver5Min(benchmark::State& s) {
    runFilter(s, filterAt(72, ">00:05:00"));
}
void BM_FilterDurationUnder1Min(benchmark::State& s) {
    runFilter(s, filterAt(72, "<1:00"));
}
void BM_FilterRingOver20s(benchmark::State& s) {
    runFilter(s, filterAt(66, ">00:20"));
}
void BM_FilterDateAfter(benchmark::State& s) {
    runFilter(s, filterAt(0, ">20-01-2020"));
}
void BM_FilterClockBefore(benchmark::State& s) {
    runFilter(s, filterAt(11, "<09:00"));
}
void BM_FilterCostOver(benchmark::State& s) {
    runFilter(s, filterAt(81, ">1,00"));
}
void BM_FilterExtensionOver(benchmark::State& s) {
    runFilter(s, filterAt(20, ">120"));
}
void BM_FilterNumberBelow(benchmark::State& s) {
    runFilter(s, filterAt(39, "<5"));
}
void BM_FilterDirectionNotBelow(benchmark::State& s) {
    runFilter(s, filterAt(33, "!<PRZY"));
}
void BM_FilterThreeColumns(benchmark::State& s) {
    runFilter(s, filterAt(33, "WYCH",
                          filterAt(39, "0??",
                                   filterAt(0, "?"
                                               "?-01"))));
}
void BM_FilterEmpty(benchmark::State& s) {
    runFilter(s, std::string(256, ' '));
}

// Wall time: the engine reads a large file in stretches on every processor
// (threads:0); threads:1 is the speed of one core.
void BM_Load(benchmark::State& state, const char* tag, callgen::Options options) {
    std::string path = readout(tag, options, 64u << 20, 2);
    if (state.range(0) > 0)
        setenv("VORLIB_THREADS", std::to_string(state.range(0)).c_str(), 1);
    else
        unsetenv("VORLIB_THREADS");
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        const int32_t h = VRL_Open();
        if (VRL_InsertDataBlock(h, path.data(), 0) != 0)
            state.SkipWithError("load failed");
        VRL_Close(h);
    }
    state.SetBytesProcessed(state.iterations() * size);
    unsetenv("VORLIB_THREADS");
}

// A year of daily readouts of 2 MB, each in its day folder, loaded one
// after another (together 0) or with one VRL_InsertDataBlocks (1); with
// the example tariff shipped beside the help pricing the outgoing calls
// without a cost (tariff 1) or every outgoing call (2, VRL_TARIFF_EVERY),
// which should add under a tenth to the time (compare the CPU times).
// The year's 365 readouts, made once.
std::vector<std::string> yearFiles() {
    std::vector<std::string> files;
    for (int day = 0; day < 365; ++day) {
        callgen::Options o = family(callgen::Format::Mixed);
        o.bytes = 2u << 20;
        o.seed = static_cast<std::uint32_t>(day + 1);
        o.lastDate = kLastDate;
        char folder[16];
        std::snprintf(folder, sizeof folder, "%08d", kLastDate);
        const auto dir = std::filesystem::path(benchDir()) / "year" /
                         (std::to_string(day + 1000) + "_" + folder);
        const std::string path = (dir / "120000.DAT").string();
        if (!std::filesystem::exists(path) || std::filesystem::file_size(path) == 0) {
            std::filesystem::create_directories(dir);
            std::ofstream(path, std::ios::binary) << callgen::generate(o);
        }
        files.push_back(path);
    }
    return files;
}

void BM_LoadYear(benchmark::State& state) {
    std::vector<std::string> files = yearFiles();
    std::int64_t bytes = 0;
    for (const std::string& f : files)
        bytes += static_cast<std::int64_t>(std::filesystem::file_size(f));
    std::vector<char*> paths;
    for (std::string& f : files)
        paths.push_back(f.data());
    for (auto _ : state) {
        const int32_t h = VRL_Open();
        if (state.range(1) != 0 &&
            VRL_SetTariff(h, KV_SOURCE_DIR "/HTML/TARYFA.CSV",
                          state.range(1) == 2 ? VRL_TARIFF_EVERY : 0, nullptr) != 0)
            state.SkipWithError("tariff refused");
        if (state.range(0) == 0) {
            for (std::size_t i = 0; i < paths.size(); ++i)
                VRL_InsertDataBlock(h, paths[i], static_cast<int32_t>(i));
        } else {
            VRL_InsertDataBlocks(h, paths.data(), static_cast<int32_t>(paths.size()), 0, nullptr);
        }
        VRL_Close(h);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Process CPU seconds: the engine loads on several threads.
double processSeconds() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the example tariff adds to loading the year of BM_LoadYear together
// (every 0: the calls without a cost priced; 1: every outgoing call): each
// iteration loads it without and with the tariff, one after the other, so
// that a machine busy with other work slows both alike; the least CPU time
// of each is compared ("added", a fraction of the time without).
void BM_TariffAddsToLoadYear(benchmark::State& state) {
    std::vector<std::string> files = yearFiles();
    std::vector<char*> paths;
    for (std::string& f : files)
        paths.push_back(f.data());
    double without = 1e300, with = 1e300;
    for (auto _ : state) {
        for (int tariff = 0; tariff < 2; ++tariff) {
            const double start = processSeconds();
            const int32_t h = VRL_Open();
            if (tariff && VRL_SetTariff(h, KV_SOURCE_DIR "/HTML/TARYFA.CSV",
                                        state.range(0) ? VRL_TARIFF_EVERY : 0, nullptr) != 0)
                state.SkipWithError("tariff refused");
            VRL_InsertDataBlocks(h, paths.data(), static_cast<int32_t>(paths.size()), 0, nullptr);
            VRL_Close(h);
            double& least = tariff ? with : without;
            least = std::min(least, processSeconds() - start);
        }
    }
    state.counters["cpu_ms_without"] = without * 1e3;
    state.counters["cpu_ms_with"] = with * 1e3;
    state.counters["added"] = with / without - 1;
}

void BM_GetReportLine(benchmark::State& state) {
    Report& r = report(static_cast<int>(state.range(0)));
    std::mt19937 rng(1);
    char buf[VRL_LINE_SIZE];
    for (auto _ : state) {
        VRL_GetReportLine(r.h, buf, static_cast<int32_t>(rng() % static_cast<unsigned>(r.count)));
        benchmark::DoNotOptimize(buf);
    }
}

// Bytes handed out by malloc: what the engine holds, whatever the allocator keeps.
double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// Memory the engine holds after loading and filtering a readout, per byte of file.
void BM_MemoryPerFileByte(benchmark::State& state, const char* tag, callgen::Options options) {
    std::string path = readout(tag, options, 64u << 20, 3);
    const double size = static_cast<double>(std::filesystem::file_size(path));
    double ratio = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        const int32_t h = VRL_Open();
        VRL_InsertDataBlock(h, path.data(), 0);
        char all[] = "";
        int32_t count = 0;
        VRL_Filter(h, all, &count);
        ratio = (heapBytes() - before) / size;
        VRL_Close(h);
    }
    state.counters["memory/file"] = ratio;
}

BENCHMARK(BM_FilterOneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOneColumnLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNotOneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDurationOver5Min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDurationUnder1Min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRingOver20s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDateAfter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterClockBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCostOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterExtensionOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNumberBelow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDirectionNotBelow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterThreeColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterEmpty)->Unit(benchmark::kMillisecond);
void loadArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(BM_LoadYear)
    ->ArgNames({"together", "tariff"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TariffAddsToLoadYear)
    ->ArgName("every")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, PanasonicA, "pa", panasonic(callgen::TdaLayout::Plain80))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, PanasonicB, "pb", panasonic(callgen::TdaLayout::Cost80))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, PanasonicC, "pc", panasonic(callgen::TdaLayout::Wide120))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, KxTd, "ptd", panasonic(callgen::TdaLayout::KxTd))->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, KxTa, "pta", panasonic(callgen::TdaLayout::KxTa))->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, IpOffice, "ipo", family(callgen::Format::AvayaSmdr))->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, HiPathLong, "hl", hipath(callgen::HiPathLayout::Long))->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, Hicom150Compressed, "h150", hipath(callgen::HiPathLayout::Compressed))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, Hicom100Compressed, "h100", hipath(callgen::HiPathLayout::Compressed80))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, GetAccount, "ga", hipath(callgen::HiPathLayout::GetAccount))
    ->Apply(loadArgs);
BENCHMARK_CAPTURE(BM_Load, Mixed, "mix", family(callgen::Format::Mixed))->Apply(loadArgs);
// As the viewer reads them: a page of 40 lines from a random place (time per line).
void BM_GetReportLinePage(benchmark::State& state) {
    Report& r = report(static_cast<int>(state.range(0)));
    std::mt19937 rng(1);
    char buf[VRL_LINE_SIZE];
    for (auto _ : state) {
        const auto first = static_cast<int32_t>(rng() % static_cast<unsigned>(r.count - 40));
        for (int32_t i = first; i < first + 40; ++i)
            VRL_GetReportLine(r.h, buf, i);
        benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

BENCHMARK(BM_GetReportLine)->Arg(1000)->Arg(100000)->Arg(kLines);
BENCHMARK(BM_GetReportLinePage)->Arg(1000)->Arg(100000)->Arg(kLines);
BENCHMARK_CAPTURE(BM_MemoryPerFileByte, PanasonicA, "pa", panasonic(callgen::TdaLayout::Plain80))
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_MemoryPerFileByte, HiPathLong, "hl", hipath(callgen::HiPathLayout::Long))
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_MemoryPerFileByte, Mixed, "mix", family(callgen::Format::Mixed))
    ->Iterations(1);

// Totals, groups and CSV over 1,000,000 call records with costs (KX-TDA with
// the cost column), so that every field the sums read is filled.
struct CostReport {
    int32_t h = VRL_Open();
    int32_t count = 0;
    CostReport() {
        callgen::Options o;
        o.format = callgen::Format::PanasonicTda;
        o.tdaLayout = callgen::TdaLayout::Cost80;
        o.clock = callgen::Clock::H24;
        o.pageLines = 0;
        std::string path = exactReadout("cost", o, kLines, 120);
        VRL_InsertDataBlock(h, path.data(), 0);
        std::string all(VRL_LINE_SIZE, ' ');
        VRL_Filter(h, all.data(), &count);
    }
    ~CostReport() { VRL_Close(h); }
};

CostReport& costReport() {
    static CostReport r;
    return r;
}

void totalsCounters(benchmark::State& state, int32_t lines, const VRL_Totals& t) {
    state.counters["lines"] = lines;
    state.counters["calls"] = static_cast<double>(t.calls);
    state.counters["noCost"] = static_cast<double>(t.noCost);
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_Totals(benchmark::State& state) {
    CostReport& r = costReport();
    VRL_Totals t{};
    for (auto _ : state)
        VRL_GetTotals(r.h, 0, r.count, &t);
    totalsCounters(state, r.count, t);
}

// The first sum after a load, before its numbers are in the processor's caches.
void BM_TotalsFirstAfterLoad(benchmark::State& state) {
    costReport();
    const std::string path =
        benchDir() + "/cost_" + std::to_string(kLines) + "_" + std::to_string(kLastDate) + ".dat";
    VRL_Totals t{};
    int32_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t h = VRL_Open();
        std::string p = path;
        VRL_InsertDataBlock(h, p.data(), 0);
        std::string all(VRL_LINE_SIZE, ' ');
        VRL_Filter(h, all.data(), &count);
        state.ResumeTiming();
        VRL_GetTotals(h, 0, count, &t);
        state.PauseTiming();
        VRL_Close(h);
        state.ResumeTiming();
    }
    totalsCounters(state, count, t);
}

// Every other line marked: the marks' whole array is read.
void BM_TotalsMarked(benchmark::State& state) {
    CostReport& r = costReport();
    std::vector<uint8_t> marks(static_cast<std::size_t>(r.count));
    for (std::size_t i = 0; i < marks.size(); i += 2)
        marks[i] = 1;
    VRL_Totals t{};
    for (auto _ : state)
        VRL_GetMarkedTotals(r.h, marks.data(), r.count, &t);
    totalsCounters(state, r.count, t);
}

// The grouping and the reading of every group, as a summary window would.
void BM_Group(benchmark::State& state, int32_t by) {
    CostReport& r = costReport();
    int32_t groups = 0;
    for (auto _ : state) {
        VRL_Group(r.h, by, &groups);
        char key[VRL_KEY_SIZE];
        VRL_Totals t{};
        for (int32_t g = 0; g < groups; ++g)
            VRL_GetGroup(r.h, g, key, &t);
        benchmark::DoNotOptimize(t);
    }
    state.counters["lines"] = r.count;
    state.counters["groups"] = groups;
    state.SetItemsProcessed(state.iterations() * r.count);
}

// What vrl-report --csv does for each line, written to a file.
void BM_CsvExport(benchmark::State& state) {
    CostReport& r = costReport();
    const std::string csv = benchDir() + "/export.csv";
    char buf[VRL_LINE_SIZE + 1] = {};
    VRL_GetReportLine(r.h, buf, VRL_HEADING_LINE);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(csv.c_str(), "wb");
        reportcsv::Writer w(reportcsv::columnsOf(buf));
        w.text() = reportcsv::kBom;
        w.headingsRow();
        bytes = 0;
        for (int32_t i = 0; i < r.count; ++i) {
            char line[VRL_LINE_SIZE + 1] = {};
            VRL_GetReportLine(r.h, line, i);
            VRL_Totals t{};
            VRL_GetTotals(r.h, i, 1, &t);
            w.lineRow(std::string_view(line, strnlen(line, VRL_LINE_SIZE)), t.calls == 1);
            if (w.text().size() > (1u << 20)) {
                bytes += w.text().size();
                std::fwrite(w.text().data(), 1, w.text().size(), f);
                w.text().clear();
            }
        }
        bytes += w.text().size();
        std::fwrite(w.text().data(), 1, w.text().size(), f);
        std::fclose(f);
    }
    std::filesystem::remove(csv);
    state.counters["lines"] = r.count;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * r.count);
}

BENCHMARK(BM_Totals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsFirstAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TotalsMarked)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Group, Extension, VRL_BY_EXTENSION)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Group, Line, VRL_BY_LINE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Group, Day, VRL_BY_DAY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        Report& r = report(kLines);
        std::ofstream out(argv[2], std::ios::binary);
        char buf[VRL_LINE_SIZE + 1] = {};
        for (int32_t i = 0; i < r.count; ++i) {
            VRL_GetReportLine(r.h, buf, i);
            out << std::string(buf, strnlen(buf, VRL_LINE_SIZE)) << '\n';
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
