// Recognition of the exchanges' print formats and the one report layout.
#include "report_fixture.h"

namespace {

// A report line from its eleven fields (cost right-aligned).
std::string row(std::vector<std::string> f) {
    static const int widths[] = {10, 8, 6, 5, 5, 26, 5, 8, 9, 10, 3};
    std::string out;
    for (std::size_t i = 0; i < 11; ++i) {
        std::string v = i < f.size() ? f[i] : "";
        const std::size_t w = static_cast<std::size_t>(widths[i]);
        v = i == 8 ? std::string(w - v.size(), ' ') + v : v + std::string(w - v.size(), ' ');
        out += (i ? " " : "") + v;
    }
    return out;
}

struct Case {
    const char* name;
    std::string input; // one line as the exchange prints it
    std::string expected;
};

class Formats : public ReportTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Formats, RecordBecomesOneReportLine) {
    // The first line of a readout is held apart (it may end a record of the
    // previous readout), so the record is given after a header line.
    ASSERT_EQ(insert("-----\r\n" + GetParam().input + "\r\n", 0), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], GetParam().expected);
}

const Case kCases[] = {
    {"TdaOutgoing24h", "05/01/26 10:34   101   01  0221234567                     00:02'15",
     row({"05-01-2026", "10:34", "101", "01", "WYCH", "0221234567", "", "00:02:15"})},
    {"TdaIncoming12hWithCallerAndRing",
     "05/01/26 02:05PM 117   03  <I>601234567                0'24 00:03'49",
     row({"05-01-2026", "14:05", "117", "03", "PRZY", "601234567", "00:24", "00:03:49"})},
    {"TdaMidnight12h", "05/01/26 12:05AM 117   03  <I>                      0'04 00:00'09",
     row({"05-01-2026", "00:05", "117", "03", "PRZY", "", "00:04", "00:00:09"})},
    {"TdaDdiAndTransfer", "06/01/26 08:01AM  135    08   <D>500676916    0'30  00:04'40     TR",
     row({"06-01-2026", "08:01", "135", "08", "DDI", "500676916", "00:30", "00:04:40", "", "",
          "TR"})},
    {"TdaInternal", "05/01/26 07:33    128         EXT104                    00:04'31",
     row({"05-01-2026", "07:33", "128", "", "WEWN", "104", "", "00:04:31"})},
    {"TdaCostAccountCode",
     "05/01/26 07:53AM 119   04  697256654                 00:01'53    0.50 1234   ",
     row({"05-01-2026", "07:53", "119", "04", "WYCH", "697256654", "", "00:01:53", "0,50",
          "1234"})},
    {"TdaWide120International",
     "05/01/26  07:44PM  101    02   0049301234567890                        00:13'57        "
     "12.25  778812        ",
     row({"05-01-2026", "19:44", "101", "02", "WYCH", "0049301234567890", "", "00:13:57", "12,25",
          "778812"})},
    {"TdaMonthFirstShownByTheDate", "01/25/26 10:34   101   01  0221234567      00:02'15",
     row({"25-01-2026", "10:34", "101", "01", "WYCH", "0221234567", "", "00:02:15"})},
    {"AvayaOutgoing",
     "2026/01/05 07:35:12,00:01:40,0,120,O,519685659,519685659,,0,1023837,0,E120,Ext120,T9001,"
     "Line 1.17,0,0,,,120,0.50,PLN,0.50,2,2,0.25,0.00,,,,",
     row({"05-01-2026", "07:35:12", "120", "9001", "WYCH", "519685659", "", "00:01:40", "0,50"})},
    {"AvayaIncomingNotAnswered",
     "2026/01/05 07:57:00,00:00:00,8,0221234567,I,113,113,,0,1023843,0,T9003,Line 3.23,E113,"
     "Ext113,0,0,,,,0.00,,0.00,0,0,0.25,0.00,,,,",
     row({"05-01-2026", "07:57:00", "113", "9003", "PRZY", "0221234567", "00:08", "00:00:00",
          "0,00", "", "NA"})},
    {"AvayaDdiTransferred",
     "2026/01/05 08:04:10,00:29:48,15,00420002351468,I,2255532,2255532,77,0,1023852,1,T9008,"
     "Line 8.2,E132,Ext132,0,0,,,,0.00,,0.00,0,0,0.25,0.00,,,,",
     row({"05-01-2026", "08:04:10", "132", "9008", "DDI", "00420002351468", "00:15", "00:29:48",
          "0,00", "77", "TR"})},
    {"AvayaInternal",
     "2026/01/05 07:53:39,00:04:02,0,110,O,121,121,,1,1023841,0,E110,Ext110,E121,Ext121,0,0",
     row({"05-01-2026", "07:53:39", "110", "", "WEWN", "121", "", "00:04:02"})},
    {"HiPathLongOutgoing",
     "05.01.26 07:35:12   1 120         00:01:40 519685659                      2      0,50  1 ",
     row({"05-01-2026", "07:35:12", "120", "1", "WYCH", "519685659", "", "00:01:40", "0,50"})},
    {"HiPathLongIncomingNoCallerAccount",
     "05.01.26 08:38:42   5 103   00:20 00:16:37                                0      0,00  3 "
     "4711",
     row({"05-01-2026", "08:38:42", "103", "5", "PRZY", "", "00:20", "00:16:37", "0,00", "4711",
          "TR"})},
    {"HiPathLongInternal",
     "05.01.26 08:13:04     117         00:00:36 124                            0      0,00  6",
     row({"05-01-2026", "08:13:04", "117", "", "WEWN", "124", "", "00:00:36", "0,00"})},
    {"HiPathCompressed", "05.01.26;07:41:37;7;117;00:03;00:00:00;729947099;0;0,00;5;",
     row({"05-01-2026", "07:41:37", "117", "7", "PRZY", "729947099", "00:03", "00:00:00", "0,00",
          "", "NA"})},
};

INSTANTIATE_TEST_SUITE_P(Exchanges, Formats, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, HeadingsLineNamesTheColumnsInPlace) {
    const std::string h = line(VRL_HEADING_LINE);
    const std::pair<int, const char*> headings[] = {
        {col::Data, "Data"},   {col::Godz, "Godz."},  {col::Wewn, "Wewn."}, {col::Linia, "Linia"},
        {col::Kier, "Kier."},  {col::Numer, "Numer"}, {col::Dzw, "Dzw."},   {col::Czas, "Czas"},
        {col::Koszt, "Koszt"}, {col::Konto, "Konto"}, {col::Kod, "Kod"}};
    for (const auto& [pos, text] : headings)
        EXPECT_EQ(h.substr(static_cast<std::size_t>(pos), std::strlen(text)), text) << text;
    EXPECT_EQ(h.size(), row({}).size());
}

TEST_F(ReportTest, PageHeadersRulersAndBlankLinesAreLeftOutOtherLinesStay) {
    const std::string readout =
        "--------------------------------------------------------------------------------\r\n"
        " Date     Time    Ext   CO  Dial Number               Ring Duration Acc code   CD\r\n"
        "--------------------------------------------------------------------------------\r\n"
        "05/01/26 10:34   101   01  0221234567                     00:02'15\r\n"
        "\r\n"
        "   \r\n"
        "*** PRINTER RESET ***\r\n"
        "\f======\r\n"
        "Date     Time     Trk Subsc Ring  Duration Dialled number  Units Charge In Account\r\n"
        "05/01/26 10:35   101   01  0221234567                     00:0\r\n" // damaged: kept
        "CallStart,ConnectedTime,RingTime,Caller,Direction\r\n";
    ASSERT_EQ(insert(readout, 0), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].substr(0, 16), "05-01-2026 10:34");
    EXPECT_EQ(got[1], "*** PRINTER RESET ***");
    EXPECT_EQ(got[2], "05/01/26 10:35   101   01  0221234567                     00:0");
}

TEST_F(ReportTest, LineEndsPaddingAndFlowControlDoNotChangeTheReport) {
    const std::string rec1 = "05/01/26 10:34   101   01  0221234567       00:02'15";
    const std::string rec2 = "05/01/26 10:40   102   01  <I>601234567  0'05 00:00'45";
    ASSERT_EQ(insert("----\r\n" + rec1 + "\r\n" + rec2 + "\r\n", 0), 0);
    const auto expected = lines();
    ASSERT_EQ(expected.size(), 2u);
    const std::string variants[] = {
        "----\n" + rec1 + "\n" + rec2 + "\n",
        std::string("----\r\n\0\0", 8) + rec1 + "\r\n\x13\x11" + rec2 +
            std::string("\r\n\0\0\0", 5),
        "----\r\n\f" + rec1.substr(0, 20) + "\x13\x11" + rec1.substr(20) + "\r\n" + rec2 + "\r\n",
        "----\r" + rec1 + "\r" + rec2 + "\r",
    };
    for (const auto& v : variants) {
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
        ASSERT_EQ(insert(v, 0), 0);
        EXPECT_EQ(lines(), expected);
    }
}

TEST_F(ReportTest, ControlBytesOfOtherLinesArePrintableAndLongLinesCut) {
    ASSERT_EQ(insert("x\r\nab\x01\tc\r\n" + std::string(1 << 20, 'Z') + "\r\n", 0), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "x");
    EXPECT_EQ(got[1], "ab. c");
    EXPECT_EQ(got[2], std::string(256, 'Z'));
}

} // namespace
