// The call-record generator: deterministic, within its size, CR LF lines.
#include "callgen.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using callgen::Format;

TEST(Callgen, SameSeedSameBytesOtherSeedOtherBytes) {
    for (Format f :
         {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath, Format::Mixed}) {
        callgen::Options o;
        o.format = f;
        o.bytes = 20000;
        const std::string a = callgen::generate(o);
        EXPECT_EQ(a, callgen::generate(o));
        o.seed = 2;
        EXPECT_NE(a, callgen::generate(o));
    }
}

TEST(Callgen, WholeCrLfRecordsWithinTheSize) {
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
    EXPECT_NE(s.find(std::string(120, '-')), std::string::npos);
    EXPECT_TRUE(s.find("AM ") != std::string::npos || s.find("PM ") != std::string::npos);
    // The date order of a readout: the first call is on 5 January 2026.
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

TEST(Callgen, MixedHoldsEveryExchange) {
    callgen::Options o;
    o.format = Format::Mixed;
    o.dateOrder = callgen::DateOrder::DMY;
    o.bytes = 400000;
    const std::string s = callgen::generate(o);
    EXPECT_NE(s.find("/01/26 "), std::string::npos);  // KX-TDA
    EXPECT_NE(s.find("2026/01/"), std::string::npos); // IP Office
    EXPECT_NE(s.find(".01.26"), std::string::npos);   // HiPath
}

} // namespace
