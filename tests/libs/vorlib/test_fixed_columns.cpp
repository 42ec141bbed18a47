// Siemens / Unify lines that look like the common fixed layouts but differ
// from them in one place: each must give what the reading by fields gives
// (a blank where a digit stands, a tab, a field moved or of another width,
// '*' for digits, a ringing notice), so that the shortcuts for the common
// layouts cannot take them wrongly.
#include "report_fixture.h"

#include <algorithm>

namespace {

// Each case is one parameter of FixedColumns. The lambda in INSTANTIATE_TEST_SUITE_P turns name
// into the test's name, so names must be unique within the table and made only of letters, digits
// and underscores, as gtest requires of parameter names.
struct Case {
    const char* name;
    std::string input;    // one line as the exchange prints it
    std::string expected; // the report line; empty: the line is kept as it came
};

// Marks a case whose line must come through unchanged. This works only because the test replaces
// an empty expectation by the input, so no case here can expect an empty report line.
const std::string kKept;

// Joins the report fixture, which supplies insert and lines, with Case as the gtest parameter; it
// adds no members of its own.
class FixedColumns : public ReportTest, public ::testing::WithParamInterface<Case> {};

// Each case runs as a readout of two lines: a ruler and the case's line, both ended by CRLF,
// inserted as block 0 with no day folder. Exactly one report line must result, and it must match
// the expectation.
TEST_P(FixedColumns, LineGivesWhatTheFieldsGive) {
    // After a ruler: the first line of a readout is held apart.
    ASSERT_EQ(insert("-----\r\n" + GetParam().input + "\r\n", 0), VRL_OK);
    // A copy, so the replace below leaves the shared parameter untouched.
    std::string want = GetParam().expected;
    // For a kept line the expectation is the printed line itself, so the report must keep every
    // other character and the line's length as printed.
    if (want.empty()) { // kept as it came, tabs as blanks
        want = GetParam().input;
        // std::replace swaps single characters, so a tab counts as exactly one blank and never as
        // a move to a tab stop.
        std::replace(want.begin(), want.end(), '\t', ' ');
    }
    // The report's lines as strings, one per report line.
    const auto got = lines();
    // One line only: the ruler yields none, and the case's line must give exactly one.
    ASSERT_EQ(got.size(), 1u);
    // Streaming the input puts the printed line into the failure message, since the report line
    // alone may not show which layout misread.
    EXPECT_EQ(got[0], want) << GetParam().input;
}

// The values given to row() put the station before the trunk, the reverse of the printed order: in
// the first case trunk 1 and station 100 come out as "100", "1". Dates become day-month-year with
// four-digit years (15.06.25 to 15-06-2025). A ring of 0'25 becomes 00:25, an amount of 12 becomes
// 12,00, and a duration with '*' in it becomes **:**:** whole. Cases marked kKept must pass
// through as printed.
const Case kCases[] = {
    {"LongTabInStation",
     "15.06.25 08:01:00   1 \t  100       00:01:00 0221234567                        2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0221234567", "", "00:01:00"})},
    {"LongTabAfterNumber",
     "15.06.25 08:01:00   1    100       00:01:00 0221234567\t                       2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0221234567", "", "00:01:00"})},
    {"LongTrunkLeadingZerosLeftAligned",
     "15.06.25 08:01:00 006 100          00:01:00 022                               2",
     row({"15-06-2025", "08:01:00", "100", "6", "WYCH", "022", "", "00:01:00"})},
    {"LongNoticeSixWideRing",
     "15.06.25 08:01:00   1    100                 0221234567                        0", kKept},
    {"LongNoticeDisa",
     "15.06.25 08:01:00   1    100                0221234567                       50", kKept},
    {"LongNoticeDoubleZero",
     "15.06.25 08:01:00   1    100                0221234567                       00", kKept},
    {"LongNoticeSuppressedDigits",
     "15.06.25 08:01:00   1    100                022123????                        0", kKept},
    {"LongNoticeStationWithLetter",
     "15.06.25 08:01:00   1    10A                0221234567                        0", kKept},
    {"LongRingMinuteOneDigit",
     "15.06.25 08:01:00   1    100 0'25  00:01:00 022                               1",
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "022", "00:25", "00:01:00"})},
    {"LongRingSecondsOver59",
     "15.06.25 08:01:00   1    100 00:75 00:01:00 022                               1", kKept},
    {"LongDurationApostrophe",
     "15.06.25 08:01:00   1    100       00:01'00 022                               2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00"})},
    {"LongDurationClockChange",
     "15.06.25 08:01:00   1    100       00:**:12 022                               2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "**:**:**"})},
    {"LongAmountSevenWholeDigits",
     "15.06.25 08:01:00   1    100       00:01:00 022                   1234567.00  2", kKept},
    {"LongAmountWhole",
     "15.06.25 08:01:00   1    100       00:01:00 022                           12  2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00", "12,00"})},
    {"LongNumberShiftedRight",
     "15.06.25 08:01:00   1    100       00:01:00  0221234567                       2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0221234567", "", "00:01:00"})},
    {"LongNumberStarHash",
     "15.06.25 08:01:00   1    100       00:01:00 *31#022                           2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "*31#022", "", "00:01:00"})},
    {"LongInfoLeftAligned",
     "15.06.25 08:01:00   1    100       00:01:00 022                              2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00"})},
    {"LongSeparatorTaken",
     "15.06.25 08:01:00   1    100       00:01:0050221234567                        2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0221234567", "", "00:01:00"})},
    {"LongHourOver23",
     "15.06.25 24:01:00   1    100       00:01:00 022                               2", kKept},
    {"LongLineOf150",
     "15.06.25 08:01:00   1    100       00:01:00 00000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000     1.00  2",
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "00000000000000000000000000", "",
          "00:01:00", "1,00"})},
    {"Hicom150NoticeNoNumber",
     "01.03.2500:23:00  2   100                                                  0            "
     "                        ",
     kKept},
    {"Hicom150NoticeRingOnly",
     "01.03.2500:23:00  2   10000:12                                             0            "
     "                        ",
     kKept},
    {"Hicom150AccountWithTab",
     "01.03.2500:23:00  2   100     00:02:000221234567                         3 2\t4711       "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00", "3 imp",
          "4711"})},
    {"Hicom150UnitsElevenDigits",
     "01.03.2500:23:00  2   100     00:02:000221234567               12345678901 2            "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00",
          "123456789"})},
    {"Hicom150Amount",
     "01.03.2500:23:00  2   100     00:02:000221234567                     12.50 2            "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00", "12,50"})},
    {"Hicom150NumberStar",
     "01.03.2500:23:00  2   100     00:02:00*31#0221                           1 2            "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "*31#0221", "", "00:02:00", "1 imp"})},
    {"Hicom150TextAfterAccount",
     "01.03.2500:23:00  2   100     00:02:000221234567                         1 24711        "
     "                                                      X",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00", "1 imp",
          "4711"})},
    {"Hicom150StationWithTab",
     "01.03.2500:23:00  2  \t100     00:02:000221234567                         1 2            "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00", "1 imp"})},
    {"Hicom150DurationApostrophe",
     "01.03.2500:23:00  2   100     00:02'000221234567                         1 2            "
     "                        ",
     row({"01-03-2025", "00:23:00", "100", "2", "WYCH", "0221234567", "", "00:02:00", "1 imp"})},
    {"Hicom100NoDurationNoNumber",
     "28.02.2418:00:00 1  100                                             1           ",
     row({"28-02-2024", "18:00:00", "100", "1", "PRZY"})},
    {"Hicom100RingOnly",
     "28.02.2418:00:00 1  10000:20        0221234567                      1           ",
     row({"28-02-2024", "18:00:00", "100", "1", "PRZY", "0221234567", "00:20"})},
    {"Hicom100NoticeRingOnly",
     "28.02.2418:00:00 1  10000:20                                        0           ", kKept},
    {"Hicom100DurationNoNumber",
     "28.02.2418:00:00 1  100     00:01:00                              2 2           ",
     row({"28-02-2024", "18:00:00", "100", "1", "WYCH", "", "", "00:01:00", "2 imp"})},
    {"GetAccountSecondsWithLetter",
     "26.10.2502:00:00 12  1   201  6A500:01:050221234567                          2          "
     "                     ",
     kKept},
    {"GetAccountUnits",
     "26.10.2502:00:00 12  1   201   6500:01:050221234567                       12024711      "
     "                     ",
     row({"26-10-2025", "02:00:00", "201", "12", "WYCH", "0221234567", "", "00:01:05", "120 imp",
          "4711"})},
    {"GetAccountTypeThree",
     "26.10.2502:00:00 12  1   201   6500:01:050221234567                          3          "
     "                     ",
     kKept},

};

// The lambda makes each case's name the test's name, e.g. .../LongTabInStation, so a failure names
// the layout that misread.
INSTANTIATE_TEST_SUITE_P(HiPath, FixedColumns, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
