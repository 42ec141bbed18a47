// The call-record generator: deterministic, within its size, CR LF lines.
#include "callgen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>

namespace {

using callgen::Format;

// Every format must give the same bytes twice for the same options and different bytes once only
// the seed changes; lastDate is fixed so the output does not depend on the day the test runs.
TEST(Callgen, SameSeedSameBytesOtherSeedOtherBytes) {
    for (Format f :
         {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath, Format::Mixed}) {
        callgen::Options o;
        o.format = f;
        o.bytes = 20000;
        o.lastDate = 20260105;
        const std::string a = callgen::generate(o);
        EXPECT_EQ(a, callgen::generate(o));
        o.seed = 2;
        EXPECT_NE(a, callgen::generate(o));
    }
}

// A readout's calls end on the day asked (today by default), however many
// days, months or years back they start, so that they are never later than
// the readout they are put in.
TEST(Callgen, CallsEndOnTheDayAsked) {
    for (Format f :
         {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath, Format::Mixed}) {
        // A plain date, a leap day and a year's last day, each checked through the summary and
        // through the text itself.
        for (int last : {20260105, 20240229, 20261231}) {
            callgen::Options o;
            o.format = f;
            o.dateOrder = callgen::DateOrder::DMY;
            o.bytes = 300000; // some two weeks of calls
            o.lastDate = last;
            callgen::Summary sum;
            const std::string s = callgen::generate(o, &sum);
            EXPECT_EQ(sum.lastDate, last) << static_cast<int>(f);
            // The two-digit year without the century: for 20260105, 20260105 / 10000 is 2026 and
            // 2026 % 100 is 26.
            const std::string yy = std::to_string(last / 10000 % 100);
            char dmy[32], ymd[32];
            // For 20260105 this gives "05/01/26"; the next snprintf gives "2026/01/05".
            std::snprintf(dmy, sizeof dmy, "%02d/%02d/%s", last % 100, last / 100 % 100,
                          yy.c_str());
            std::snprintf(ymd, sizeof ymd, "%04d/%02d/%02d", last / 10000, last / 100 % 100,
                          last % 100);
            // Any one of three spellings of the last day passes: day first with slashes, the full
            // year first, or the day-first string with its slashes at positions 2 and 5 replaced
            // by dots ("05.01.26").
            EXPECT_TRUE(s.find(dmy) != std::string::npos || s.find(ymd) != std::string::npos ||
                        s.find(std::string(dmy).replace(2, 1, ".").replace(5, 1, ".")) !=
                            std::string::npos)
                << static_cast<int>(f) << " " << last;
        }
    }
    // Today's local date packed as yyyymmdd; tm_year counts from 1900 and tm_mon from 0, so 5
    // January 2026 gives 2026 * 10000 + 1 * 100 + 5 = 20260105.
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
    };
    // lastDate is left unset, so the summary's last date is compared with the local date taken
    // just before and just after the call.
    callgen::Options o;
    o.bytes = 2000;
    callgen::Summary sum;
    const int before = today();
    callgen::generate(o, &sum);
    const int after = today(); // another day after a run over midnight
    EXPECT_TRUE(sum.lastDate == before || sum.lastDate == after) << sum.lastDate;
}

TEST(Callgen, WholeCrLfRecordsWithinTheSize) {
    // From empty up to an odd size, the output may not exceed the size yet must come within 400
    // bytes of it; for 0 the second check holds trivially.
    for (std::size_t bytes : {0u, 50u, 200u, 5000u, 123457u}) {
        for (Format f :
             {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath, Format::Mixed}) {
            callgen::Options o;
            o.format = f;
            o.bytes = bytes;
            const std::string s = callgen::generate(o);
            EXPECT_LE(s.size(), bytes);
            EXPECT_GT(s.size() + 400, bytes) << "fills its size";
            if (!s.empty()) {
                EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
            }
            // Checks that every line break inside the text is CR LF, not only the final one.
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (s[i] == '\n') {
                    ASSERT_EQ(s[i - 1], '\r');
                }
            }
        }
    }
}

// The first line of s that starts with a digit.
std::string firstRecord(const std::string& s) {
    // end - at is the line's length without its CR LF; lines not starting with a digit, such as
    // headings or dash rows, are stepped over by moving past their CR LF.
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t end = s.find("\r\n", at);
        if (s[at] >= '0' && s[at] <= '9')
            return s.substr(at, end - at);
        at = end + 2;
    }
    return "";
}

TEST(Callgen, LayoutsAsAsked) {
    callgen::Options o;
    o.bytes = 4000;
    o.tdaLayout = callgen::TdaLayout::Wide120;
    o.clock = callgen::Clock::H12;
    std::string s = callgen::generate(o);
    // The Wide120 layout is recognised by a row of 120 dashes, the 12-hour clock by an AM or PM
    // followed by a space.
    EXPECT_NE(s.find(std::string(120, '-')), std::string::npos);
    EXPECT_TRUE(s.find("AM ") != std::string::npos || s.find("PM ") != std::string::npos);
    // The date order of a readout: its calls (a few hours of them) end on 5 January 2026.
    o.lastDate = 20260105;
    // Each order writes the same day in two-digit fields, and only the first record's first 8
    // characters are compared.
    const std::pair<callgen::DateOrder, const char*> orders[] = {
        {callgen::DateOrder::DMY, "05/01/26"},
        {callgen::DateOrder::MDY, "01/05/26"},
        {callgen::DateOrder::YMD, "26/01/05"},
        {callgen::DateOrder::YDM, "26/05/01"}};
    for (const auto& [order, date] : orders) {
        o.dateOrder = order;
        EXPECT_EQ(firstRecord(callgen::generate(o)).substr(0, 8), date);
    }
    // HiPath/Hicom records of fixed length, without separators.
    o.format = Format::SiemensHiPath;
    // With extras off the records must be exactly these lengths; the first CR LF sitting at that
    // length means the output starts with a record, not a heading.
    o.extras = false;
    const std::pair<callgen::HiPathLayout, std::size_t> fixed[] = {
        {callgen::HiPathLayout::Compressed, 112},
        {callgen::HiPathLayout::Compressed80, 80},
        {callgen::HiPathLayout::GetAccount, 109}};
    for (const auto& [layout, length] : fixed) {
        o.hipathLayout = layout;
        s = callgen::generate(o);
        EXPECT_EQ(s.find("Date"), std::string::npos);
        EXPECT_EQ(s.find(';'), std::string::npos);
        EXPECT_EQ(firstRecord(s).size(), length);
        EXPECT_EQ(s.find("\r\n"), length);
    }
}

// 400000 bytes of mixed output ending on 31 January 2026 must hold each exchange's date style:
// day-first slashes, year-first slashes and dots.
TEST(Callgen, MixedHoldsEveryExchange) {
    callgen::Options o;
    o.format = Format::Mixed;
    o.dateOrder = callgen::DateOrder::DMY;
    o.bytes = 400000;
    o.lastDate = 20260131;
    const std::string s = callgen::generate(o);
    EXPECT_NE(s.find("/01/26 "), std::string::npos);  // KX-TDA
    EXPECT_NE(s.find("2026/01/"), std::string::npos); // IP Office
    EXPECT_NE(s.find(".01.26"), std::string::npos);   // HiPath
}

} // namespace
