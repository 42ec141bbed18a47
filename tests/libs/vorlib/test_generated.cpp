// Readouts of the generator: every call record becomes a report line.
#include "callgen.h"
#include "report_fixture.h"

#include <algorithm>

namespace {

// Lines of the readout that are call records: they start with a digit.
int32_t records(const std::string& readout) {
    int32_t n = 0;
    for (std::size_t at = 0; at < readout.size();) {
        std::size_t end = readout.find('\n', at);
        end = end == std::string::npos ? readout.size() : end + 1;
        n += readout[at] >= '0' && readout[at] <= '9';
        at = end;
    }
    return n;
}

// dd-mm-yyyy hh:mm[:ss] as yyyymmddhhmmss for comparing.
std::string when(const std::string& line) {
    std::string t = line.substr(col::Godz, 8);
    for (char& c : t)
        c = c == ' ' ? '0' : c;
    return line.substr(6, 4) + line.substr(3, 2) + line.substr(0, 2) + t;
}

struct Kind {
    callgen::Format format;
    callgen::TdaLayout tda;
    callgen::Clock clock;
    callgen::HiPathLayout hipath;
};

TEST_F(ReportTest, EveryGeneratedRecordIsRecognisedInOrder) {
    using callgen::Format, callgen::TdaLayout, callgen::Clock, callgen::HiPathLayout;
    const Kind kinds[] = {
        {Format::PanasonicTda, TdaLayout::Plain80, Clock::H24, HiPathLayout::Auto},
        {Format::PanasonicTda, TdaLayout::Cost80, Clock::H12, HiPathLayout::Auto},
        {Format::PanasonicTda, TdaLayout::Wide120, Clock::H12, HiPathLayout::Auto},
        {Format::AvayaSmdr, TdaLayout::Auto, Clock::Auto, HiPathLayout::Auto},
        {Format::SiemensHiPath, TdaLayout::Auto, Clock::Auto, HiPathLayout::Long},
        {Format::SiemensHiPath, TdaLayout::Auto, Clock::Auto, HiPathLayout::Compressed},
        {Format::Mixed, TdaLayout::Auto, Clock::Auto, HiPathLayout::Auto},
    };
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        for (const Kind& k : kinds) {
            callgen::Options o;
            o.format = k.format;
            o.tdaLayout = k.tda;
            o.clock = k.clock;
            o.hipathLayout = k.hipath;
            o.seed = seed;
            o.bytes = 120000;
            const std::string readout = callgen::generate(o);
            ASSERT_EQ(insert(readout, 0), 0);
            const auto got = lines();
            EXPECT_EQ(static_cast<int32_t>(got.size()), records(readout))
                << static_cast<int>(k.format);
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].size(), 105u) << got[i];
                if (i > 0 && k.format != Format::Mixed) {
                    ASSERT_LE(when(got[i - 1]), when(got[i])) << got[i];
                }
            }
            ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
        }
    }
}

TEST_F(ReportTest, GeneratedReadoutCutAnywhereLosesNoRecord) {
    callgen::Options o;
    o.format = callgen::Format::Mixed;
    o.bytes = 200000;
    const std::string readout = callgen::generate(o);
    const int32_t total = records(readout);
    for (std::size_t cut : {readout.size() / 3, readout.size() / 2 + 17, readout.size() - 40}) {
        ASSERT_EQ(insert(readout.substr(0, cut), 0), 0);
        ASSERT_EQ(insert(readout.substr(cut), 1), 0);
        EXPECT_EQ(filter(at(0, "?"
                               "?-?"
                               "?-20")),
                  total)
            << cut;
        EXPECT_EQ(filter(""), total) << cut;
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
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
    o.bytes = 10u << 20;
    const std::string readout = callgen::generate(o);
    std::vector<std::size_t> starts{0};
    for (std::size_t at = readout.find('\n'); at != std::string::npos && at + 1 < readout.size();
         at = readout.find('\n', at + 1))
        starts.push_back(at + 1);
    const int32_t total = static_cast<int32_t>(starts.size());
    ASSERT_GT(total, 65536 + 10);
    ASSERT_EQ(insert(readout, 0), 0);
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
