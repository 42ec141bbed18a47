// Readouts of the generator: every call record becomes a report line.
#include "callgen.h"
#include "report_fixture.h"

#include <algorithm>
#include <sys/stat.h>
#include <thread>

namespace {

// A report line made from a call record (other lines stay as they came).
bool formatted(const std::string& line) {
    return line.size() == 105 && (line[2] == '-' || line[2] == '*') && line[10] == ' ';
}

// dd-mm-yyyy hh:mm[:ss] as yyyymmddhhmmss for comparing.
std::string when(const std::string& line) {
    std::string t = line.substr(col::Godz, 8);
    for (char& c : t)
        c = c == ' ' ? '0' : c;
    return line.substr(6, 4) + line.substr(3, 2) + line.substr(0, 2) + t;
}

using callgen::Format, callgen::TdaLayout, callgen::Clock, callgen::HiPathLayout,
    callgen::DateOrder;

struct Kind {
    Format format;
    TdaLayout tda = TdaLayout::Auto;
    Clock clock = Clock::Auto;
    DateOrder order = DateOrder::Auto;
    HiPathLayout hipath = HiPathLayout::Auto;
};

// Every variant the generator knows: each call record becomes one report
// line, in order, dated right whatever the date order; notices and log-in
// lines stay as lines of their own. Loaded as the target file, last changed
// on the day of the readout, each reads the same as its archive copy.
TEST_F(ReportTest, EveryGeneratedVariantIsRecognisedInOrder) {
    std::vector<Kind> kinds;
    for (TdaLayout l : {TdaLayout::Plain80, TdaLayout::Cost80, TdaLayout::Wide120, TdaLayout::KxTd,
                        TdaLayout::KxTa})
        for (Clock c : {Clock::H24, Clock::H12})
            kinds.push_back({Format::PanasonicTda, l, c});
    for (DateOrder o : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD, DateOrder::YDM})
        kinds.push_back({Format::PanasonicTda, TdaLayout::Auto, Clock::Auto, o});
    for (HiPathLayout h : {HiPathLayout::Long, HiPathLayout::Compressed, HiPathLayout::Compressed80,
                           HiPathLayout::GetAccount})
        kinds.push_back({Format::SiemensHiPath, TdaLayout::Auto, Clock::Auto, DateOrder::Auto, h});
    kinds.push_back({Format::AvayaSmdr});
    kinds.push_back({Format::Mixed});
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        for (const Kind& k : kinds) {
            callgen::Options o;
            o.format = k.format;
            o.tdaLayout = k.tda;
            o.clock = k.clock;
            o.dateOrder = k.order;
            o.hipathLayout = k.hipath;
            o.seed = seed;
            o.bytes = 100000;
            o.lastDate = 20260105;
            callgen::Summary sum;
            const std::string readout = callgen::generate(o, &sum);
            const std::string what = "format " + std::to_string(static_cast<int>(k.format)) +
                                     " tda " + std::to_string(static_cast<int>(k.tda)) + " order " +
                                     std::to_string(static_cast<int>(k.order)) + " hipath " +
                                     std::to_string(static_cast<int>(k.hipath)) + " seed " +
                                     std::to_string(seed);
            // In the archive's day folder of its last call, as a readout would be.
            ASSERT_EQ(insert(readout, 0, std::to_string(sum.lastDate)), VRL_OK) << what;
            const auto got = lines();
            ASSERT_EQ(static_cast<long>(got.size()), sum.calls + sum.others) << what;
            long calls = 0;
            std::string last, latest;
            for (const auto& l : got) {
                if (!formatted(l))
                    continue;
                ++calls;
                if (l[0] == '*')
                    continue; // the exchange's clock was set: no date
                latest = l;
                if (k.format != Format::Mixed) {
                    ASSERT_LE(last, when(l)) << what << "\n" << l;
                    last = when(l);
                }
            }
            EXPECT_EQ(calls, sum.calls) << what;
            EXPECT_EQ(latest.substr(0, 10), "05-01-2026") << what;
            ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
            if (seed == 1) {
                std::string target = fileChangedOn(readout, sum.lastDate);
                ASSERT_EQ(VRL_InsertDataBlock(handle, target.data(), 0), VRL_OK) << what;
                EXPECT_EQ(lines(), got) << what;
                ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
            }
        }
    }
}

TEST_F(ReportTest, GeneratedReadoutCutAnywhereLosesNoRecord) {
    callgen::Options o;
    o.format = callgen::Format::Mixed;
    o.bytes = 200000;
    callgen::Summary sum;
    const std::string readout = callgen::generate(o, &sum);
    const std::string folder = std::to_string(sum.lastDate);
    for (std::size_t cut : {readout.size() / 3, readout.size() / 2 + 17, readout.size() - 40}) {
        ASSERT_EQ(insert(readout.substr(0, cut), 0, folder), VRL_OK);
        ASSERT_EQ(insert(readout.substr(cut), 1, folder), VRL_OK);
        const auto got = lines();
        EXPECT_EQ(static_cast<long>(got.size()), sum.calls + sum.others) << cut;
        long calls = 0;
        for (const auto& l : got)
            calls += formatted(l);
        EXPECT_EQ(calls, sum.calls) << cut;
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
    }
}

} // namespace

namespace {

// A readout of more records than one storage chunk holds (65,536) reads back,
// around each chunk boundary, exactly as the same records loaded on their own.
TEST_F(ReportTest, RecordsAcrossStorageChunksReadAsLoadedAlone) {
    callgen::Options o;
    o.format = callgen::Format::AvayaSmdr;
    o.pageLines = 0;
    o.extras = false; // one record a line
    o.bytes = 10u << 20;
    const std::string readout = callgen::generate(o);
    std::vector<std::size_t> starts{0};
    for (std::size_t at = readout.find('\n'); at != std::string::npos && at + 1 < readout.size();
         at = readout.find('\n', at + 1))
        starts.push_back(at + 1);
    const int32_t total = static_cast<int32_t>(starts.size());
    ASSERT_GT(total, 65536 + 10);
    ASSERT_EQ(insert(readout, 0), VRL_OK);
    ASSERT_EQ(filter(""), total);

    for (int32_t boundary : {1, 65536}) {
        const int32_t first = std::max(boundary - 3, 0), last = boundary + 3;
        const std::size_t from = starts[static_cast<std::size_t>(first)];
        const std::size_t to = starts[static_cast<std::size_t>(last)];
        const int32_t alone = VRL_Open();
        std::string path = file(readout.substr(from, to - from));
        ASSERT_EQ(VRL_InsertDataBlock(alone, path.data(), 0), 0);
        std::string empty(256, ' ');
        int32_t count = 0;
        ASSERT_EQ(VRL_Filter(alone, empty.data(), &count), 0);
        ASSERT_EQ(count, last - first);
        for (int32_t i = 0; i < count; ++i) {
            char buf[VRL_LINE_SIZE + 1] = {};
            ASSERT_EQ(VRL_GetReportLine(alone, buf, i), 0);
            EXPECT_EQ(line(first + i), std::string(buf)) << first + i;
        }
        VRL_Close(alone);
    }
}

} // namespace

namespace {

// The engine reads a large file in stretches side by side, each starting
// after a line end it finds. Whatever the stretches, the report is the one
// read at once: line ends of every kind (a CR LF split by dropped bytes
// included), blank and overlong lines, and a last line without its end.
TEST_F(ReportTest, FileReadInStretchesReadsAsAtOnce) {
    callgen::Options o;
    o.format = callgen::Format::Mixed;
    o.bytes = 300000;
    const std::string generated = callgen::generate(o);
    std::vector<std::string> body;
    for (std::size_t at = 0, end; at < generated.size(); at = end + 1) {
        end = generated.find('\n', at);
        end = end == std::string::npos ? generated.size() : end;
        std::string l = generated.substr(at, end - at);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        body.push_back(l);
    }
    const std::string ends[] = {"\r\n",     "\n",   "\r",     std::string("\r\0\n", 3),
                                "\r\x11\n", "\n\r", "\r\r\n", "\x0c\r\n",
                                "\n\n"};
    std::string readout;
    std::uint32_t r = 7;
    for (std::size_t i = 0; i < body.size(); ++i) {
        r = r * 1103515245u + 12345u;
        readout += body[i];
        if (i % 997 == 5)
            readout += std::string(5000, 'x'); // cut to the longest line kept
        readout += ends[(r >> 16) % std::size(ends)];
    }
    readout += body.front().substr(0, 30); // the unfinished last line
    const std::string path = file(readout, "20260301");

    const auto report = [&](const char* threads) {
        setenv("VORLIB_THREADS", threads, 1);
        const int32_t h = VRL_Open();
        EXPECT_EQ(VRL_InsertDataBlock(h, const_cast<char*>(path.c_str()), 0), VRL_OK);
        std::string all(256, ' ');
        int32_t count = 0;
        EXPECT_EQ(VRL_Filter(h, all.data(), &count), VRL_OK);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i) {
            char buf[VRL_LINE_SIZE + 1] = {};
            EXPECT_EQ(VRL_GetReportLine(h, buf, i), VRL_OK);
            out.emplace_back(buf);
        }
        VRL_Close(h);
        unsetenv("VORLIB_THREADS");
        return out;
    };
    const auto once = report("1");
    ASSERT_GT(once.size(), 1000u);
    for (const char* threads : {"2", "3", "5", "8", "13", "16"})
        EXPECT_EQ(report(threads), once) << threads << " stretches";
}

// A readout that comes as a stream (a pipe), with no size known up front,
// reads as the same bytes in a file do.
TEST_F(ReportTest, ReadoutFromAPipeReadsAsFromAFile) {
    callgen::Options o;
    o.format = callgen::Format::Mixed;
    o.bytes = 3u << 20;
    const std::string readout = callgen::generate(o);
    ASSERT_EQ(insert(readout, 0, "20260301"), VRL_OK);
    const auto fromFile = lines();
    const std::string pipe = (dir / "20260301" / "pipe.dat").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << readout; });
    ASSERT_EQ(VRL_InsertDataBlock(handle, const_cast<char*>(pipe.c_str()), 0), VRL_OK);
    writer.join();
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 1), VRL_OK);
    EXPECT_EQ(lines(), fromFile);
}

// The date order is the whole block's, though one stretch alone could not
// tell it: only the last record (13th of a month) shows month first.
TEST_F(ReportTest, DateOrderOfAFileReadInStretchesIsTheWholeFiles) {
    std::string readout;
    for (int i = 0; i < 4000; ++i)
        readout += "05/01/26 10:34   101   01  0221234567                     00:02'15\r\n";
    readout += "01/13/26 10:34   101   01  0221234567                     00:02'15\r\n";
    const std::string path = file(readout, "20260601");
    for (const char* threads : {"1", "4"}) {
        setenv("VORLIB_THREADS", threads, 1);
        ASSERT_EQ(VRL_InsertDataBlock(handle, const_cast<char*>(path.c_str()), 0), VRL_OK);
        unsetenv("VORLIB_THREADS");
        const auto got = lines();
        ASSERT_EQ(got.size(), 4001u);
        EXPECT_EQ(got.front().substr(0, 10), "01-05-2026") << threads;
        EXPECT_EQ(got.back().substr(0, 10), "13-01-2026") << threads;
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
    }
}

} // namespace
