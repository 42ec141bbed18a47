// Recognition of the exchanges' print formats: lines built as the
// manufacturers' manuals lay them out, each with the report line it gives.
#include "report_fixture.h"

#include <utility>

namespace {

// A line with each text from its 1-based column on, as the manuals number them.
std::string at1(std::initializer_list<std::pair<int, std::string>> fields) {
    // Fields are laid down in list order over a line that grows with blanks. A gap between fields
    // therefore stays blank, and a later field overwrites an earlier one where they overlap.
    std::string out;
    for (const auto& [column, text] : fields) {
        // Column 1 is index 0, so a column must be at least 1. For {10, "10:00AM"} the text goes
        // to indexes 9 to 15.
        const std::size_t from = static_cast<std::size_t>(column - 1);
        // The line grows only when a field reaches past its end, and it is filled with blanks.
        // After {1, "28/12/24"} the line is 8 long; {10, "10:00AM"} then grows it to 16 and leaves
        // index 8 blank.
        if (out.size() < from + text.size())
            out.resize(from + text.size(), ' ');
        // replace writes over exactly text.size() characters, so it never changes the length. An
        // empty text writes nothing but still pads the line up to its column: {113, ""} pads a
        // line to 112 characters.
        out.replace(from, text.size(), text);
    }
    return out;
}

// Panasonic KX-TDA/TDE/NS print patterns, fields at the columns that the
// documented widths give with one blank between them.
std::string patternA(const std::string& date, const std::string& time, const std::string& ext,
                     const std::string& co, const std::string& dial, const std::string& ring,
                     const std::string& dur, const std::string& acc = "",
                     const std::string& cd = "") {
    // Ring is right-aligned in four places at columns 53 to 56. So "0'05" fills them, an empty
    // ring leaves four blanks, and ring must be at most four characters. The empty account and CD
    // fields still pad: with cd "" at column 78, every line built here is at least 77 characters
    // long.
    return at1({{1, date},
                {10, time},
                {18, ext},
                {24, co},
                {27, dial},
                {53, std::string(4 - ring.size(), ' ') + ring},
                {58, dur},
                {67, acc},
                {78, cd}});
}
// Pattern B drops the ring and adds a cost. The dial number still starts at column 27, but the
// duration now starts at 48, which leaves columns 27 to 47 for 20 places and a blank.
std::string patternB(const std::string& date, const std::string& time, const std::string& ext,
                     const std::string& co, const std::string& dial, const std::string& dur,
                     const std::string& cost, const std::string& acc = "",
                     const std::string& cd = "") {
    // An empty cd at column 79 pads each line to at least 78 characters. BOneSeparatorMissing
    // builds the same line without this helper, moved one column left from the duration on.
    return at1({{1, date},
                {10, time},
                {18, ext},
                {24, co},
                {27, dial},
                {48, dur},
                {57, cost},
                {68, acc},
                {79, cd}});
}
// Pattern C has a four-place CO at column 24 and the dial number from column 29 to 79: 51 columns,
// for 50 places and a blank.
std::string patternC(const std::string& date, const std::string& time, const std::string& ext,
                     const std::string& co, const std::string& dial, const std::string& ring,
                     const std::string& dur, const std::string& cost = "",
                     const std::string& acc = "", const std::string& cd = "") {
    // Ring ends at column 83, right-aligned in four places as in pattern A. Empty trailing fields
    // pad the line to at least 116 characters through cd at column 117.
    return at1({{1, date},
                {10, time},
                {18, ext},
                {24, co},
                {29, dial},
                {80, std::string(4 - ring.size(), ' ') + ring},
                {85, dur},
                {94, cost},
                {106, acc},
                {117, cd}});
}

// Parameter of Formats. Its name must be unique within each table and usable as a gtest name,
// because the lambda in each INSTANTIATE_TEST_SUITE_P uses it.
struct Case {
    const char* name;
    std::string input;    // one line as the exchange prints it
    std::string expected; // the report line; the input itself for a line kept as it came
    // Passed as the third argument of insert, where the date-order tests use it as the readout's
    // day folder. ExampleCYearFirst24hDdi sets "20250331", and its printed "25/03/30" is expected
    // as 30-03-2025.
    std::string folder = "";
};

// One fixture for every table; each INSTANTIATE_TEST_SUITE_P below gives it one table under its
// own prefix.
class Formats : public ReportTest, public ::testing::WithParamInterface<Case> {};

// One line per case after a ruler, inserted with the case's folder; exactly one report line is
// expected.
TEST_P(Formats, LineGivesItsReportLine) {
    // The first line of a readout is held apart (it may end a record of the
    // previous readout), so the line is given after a ruler.
    ASSERT_EQ(insert("-----\r\n" + GetParam().input + "\r\n", 0, GetParam().folder), VRL_OK);
    // The report's lines as strings, in readout order.
    const auto got = lines();
    // The ruler yields no line, as the page-furniture test also shows, so any count but one is a
    // misread.
    ASSERT_EQ(got.size(), 1u);
    // Compared whole, trailing blanks included. A kept line such as ARingSecondsAbove59 must keep
    // its twelve trailing blanks.
    EXPECT_EQ(got[0], GetParam().expected) << GetParam().input;
}

// ---- Panasonic ------------------------------------------------------------------

const std::string kDate = "28/12/24"; // day first, as no other order can read it

// The expectations show the readings applied. A 12-hour time becomes 24 hours ("01:06PM" to 13:06,
// "12:59AM" to 00:59). Apostrophes in ring and duration become colons ("0'07" to 00:07, "00:01'35"
// to 00:01:35). Trunk digits lose leading zeros ("0003" to 3). The "<I>" and "<D>" markers are
// dropped from the number. Amounts get a comma and lose leading zeros and currency ("00012.80EU"
// to 12,80).
const Case kPanasonic[] = {
    // The manuals' examples (constructed data).
    {"ExampleAMonthFirst12h", "02/28/24 12:59AM 1202  02 <I>02079460999            0'07 00:01'01",
     row({"28-02-2024", "00:59", "1202", "2", "PRZY", "02079460999", "00:07", "00:01:01"})},
    {"ExampleATransferDigits",
     "02/28/24 01:06PM 1209  06 -4455                          00:01'35            TR",
     row({"28-02-2024", "13:06", "1209", "6", "WYCH", "-4455", "", "00:01:35", "", "", "TR"})},
    {"ExampleAPauseAndAccount",
     "02/28/24 08:15AM 1203  03 0012125550147P98765432101      01:02'05 4711",
     row({"28-02-2024", "08:15", "1203", "3", "WYCH", "0012125550147P98765432101", "", "01:02:05",
          "", "4711"})},
    {"ExampleBCostWithCurrency",
     "30/12/24 10:30AM 2003  03 00390612345678       00:12'34 00012.80EU 3344",
     row({"30-12-2024", "10:30", "2003", "3", "WYCH", "00390612345678", "", "00:12:34", "12,80",
          "3344"})},
    {"ExampleBIncomingNoCost",
     "30/12/24 03:05PM 2009  06 <I>0698765432        00:10'10                       TR",
     row({"30-12-2024", "15:05", "2009", "6", "PRZY", "0698765432", "", "00:10:10", "", "", "TR"})},
    {"ExampleCYearFirst24hDdi",
     "25/03/30 07:07   3005  0003 <D>5000<I>0891112223                               0'08 "
     "00:01'33",
     row({"30-03-2025", "07:07", "3005", "3", "DDI", "0891112223", "00:08", "00:01:33"}),
     "20250331"},
    {"ExampleCCostEur",
     "25/03/30 12:31   3010  0007 -0891234567                                             "
     "00:00'30 00000.10EUR            TR",
     row({"30-03-2025", "12:31", "3010", "7", "WYCH", "-0891234567", "", "00:00:30", "0,10", "",
          "TR"}),
     "20250331"},
    // Pattern A field by field.
    {"ACallerNameWithBlanks",
     patternA(kDate, "09:05AM", "101", "01", "<I>ACME LTD02079460123", "0'05", "00:00'40"),
     row({"28-12-2024", "09:05", "101", "1", "PRZY", "ACME LTD02079460123", "00:05", "00:00:40"})},
    {"AIncomingWithoutCallerId", patternA(kDate, "09:05AM", "101", "01", "<I>", "5'15", "00:00'40"),
     row({"28-12-2024", "09:05", "101", "1", "PRZY", "", "05:15", "00:00:40"})},
    {"ADdiWithoutCaller", patternA(kDate, "09:05AM", "101", "01", "<D>5000", "0'05", "00:00'40"),
     row({"28-12-2024", "09:05", "101", "1", "DDI", "", "00:05", "00:00:40"})},
    {"AIntercom", patternA(kDate, "11:59PM", "101", "", "EXT1234", "", "00:00'40"),
     row({"28-12-2024", "23:59", "101", "", "WEWN", "1234", "", "00:00:40"})},
    {"ANoonIsPm", patternA(kDate, "12:00PM", "101", "02", "0221234567", "", "00:00'40"),
     row({"28-12-2024", "12:00", "101", "2", "WYCH", "0221234567", "", "00:00:40"})},
    {"ATrunkAbove99", patternA(kDate, "12:00PM", "101", "00", "0221234567", "", "00:00'40"),
     row({"28-12-2024", "12:00", "101", "0", "WYCH", "0221234567", "", "00:00:40"})},
    {"ASecretDialling", patternA(kDate, "10:00AM", "101", "02", "0221......", "", "00:01'00"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221......", "", "00:01:00"})},
    {"APrivacyFlashHostPbx",
     patternA(kDate, "10:00AM", "101", "02", "9=022123XXXXF12", "", "00:01'00"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "9=022123XXXXF12", "", "00:01:00"})},
    {"ADurationWithColons", patternA(kDate, "10:00AM", "101", "02", "0221234567", "", "00:01:00"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"AClockChanged",
     patternA("**/**/**", "**:**AM", "101", "02", "<I>0221234567", "*'**", "**:**'**"),
     row({"**-**-****", "**:**", "101", "2", "PRZY", "0221234567", "**:**", "**:**:**"})},
    {"ADoorphoneExt", patternA(kDate, "10:00AM", "D101", "02", "0221234567", "", "00:01'00"),
     row({"28-12-2024", "10:00", "D101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"ATieLineExt", patternA(kDate, "10:00AM", "T002", "02", "0221234567", "", "00:01'00"),
     row({"28-12-2024", "10:00", "T002", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"AVerifiedCodeExt", patternA(kDate, "10:00AM", "*123", "02", "0221234567", "", "00:01'00"),
     row({"28-12-2024", "10:00", "*123", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"AAccountAndForwarded",
     patternA(kDate, "10:00AM", "101", "02", "0221234567", "", "00:01'00", "ABC123", "FW"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00", "", "ABC123",
          "FW"})},
    {"ANotAnswered",
     patternA(kDate, "10:00AM", "101", "02", "<I>0221234567", "0'45", "00:00'00", "", "NA"),
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "0221234567", "00:45", "00:00:00", "", "",
          "NA"})},
    {"AVisualCallerIdAnswered",
     patternA(kDate, "10:00AM", "101", "02", "<I>0221234567", "0'45", "00:01'00", "", "VA"),
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "0221234567", "00:45", "00:01:00", "", "",
          "VA"})},
    {"ADisa", patternA(kDate, "10:00AM", "101", "02", "0221234567", "", "00:01'00", "", "D0"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00", "", "", "D0"})},
    {"AReceivedLineWithoutDuration",
     patternA(kDate, "10:00AM", "101", "02", "<I>0221234567", "", "", "", "RC"),
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "0221234567", "", "", "", "", "RC"})},
    // Pattern B: 20 places of dial number, no ring, cost; one separator may be
    // missing in real output.
    {"BZeroCostIsNotBlank",
     patternB(kDate, "10:00PM", "101", "02", "0221234567", "00:01'00", "00000.00EU"),
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "0221234567", "", "00:01:00", "0,00"})},
    {"BFullDialNumber",
     patternB(kDate, "10:00PM", "101", "02", "00441632960123456789", "00:01'00", "00012.80EU", "77",
              "TR"),
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "00441632960123456789", "", "00:01:00",
          "12,80", "77", "TR"})},
    {"BOneSeparatorMissing",
     at1({{1, kDate},
          {10, "10:00PM"},
          {18, "101"},
          {24, "02"},
          {27, "0221234567"},
          {47, "00:01'00"},
          {56, "00012.80EU"},
          {67, "77"},
          {78, "TR"}}),
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "0221234567", "", "00:01:00", "12,80", "77",
          "TR"})},
    {"BDialNumberRunsIntoDuration",
     at1({{1, kDate},
          {10, "10:00PM"},
          {18, "101"},
          {24, "02"},
          {27, "00441632960123456789"},
          {47, "00:01'00"},
          {56, "00012.80EU"}}),
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "00441632960123456789", "", "00:01:00",
          "12,80"})},
    // Pattern C: 4-digit CO, 50 places of dial number.
    {"CAllFields",
     patternC(kDate, "11:30PM", "3010", "0123", "<I>0221234567", "0'10", "01:00'00", "01234.56EUR",
              "1234567890", "TR"),
     row({"28-12-2024", "23:30", "3010", "123", "PRZY", "0221234567", "00:10", "01:00:00",
          "1234,56", "1234567890", "TR"})},
    // Older series.
    {"TdIncomingAccount", "30/06/24 08:04AM 23  01 <I>01632960555            0'04 00:00'26 58002",
     row({"30-06-2024", "08:04", "23", "1", "PRZY", "01632960555", "00:04", "00:00:26", "",
          "58002"})},
    {"TdNotAnswered",
     "30/06/24 01:00PM 29  02 <I>01632960777            0'45 00:00'00            NA",
     row({"30-06-2024", "13:00", "29", "2", "PRZY", "01632960777", "00:45", "00:00:00", "", "",
          "NA"})},
    {"TdIncomingWordAndCostLast",
     "30/06/24 01:00PM 29  02 <INCOMING>                 00:02'00 1234 TR 1.20",
     row({"30-06-2024", "13:00", "29", "2", "PRZY", "", "", "00:02:00", "1,20", "1234", "TR"})},
    {"TaStartTimeTransferredIncoming",
     "31/12/23 * 9:17AM 104  03 < incoming >01632960100          00:06'17 ....",
     row({"31-12-2023", "09:17", "104", "3", "PRZY", "01632960100", "", "00:06:17", "", "", "TR"})},
    {"TaOutgoingCode", "31/12/23  12:00PM 106  01 9P01632960105                    00:03'00 7",
     row({"31-12-2023", "12:00", "106", "1", "WYCH", "9P01632960105", "", "00:03:00", "", "7"})},
    {"TaDisaIncoming", "31/12/23  1:04PM C-03  02 < DISA incoming >0163296      00:01'00 ....",
     row({"31-12-2023", "13:04", "C-03", "2", "PRZY", "0163296", "", "00:01:00", "", "", "D0"})},
    {"TesVoiceMessageChargeMode1",
     "31/12/23 10:00AM 104B 03 <incoming>01632960100  00:00'30 2.86PLN ....",
     row({"31-12-2023", "10:00", "104B", "3", "PRZY", "01632960100", "", "00:00:30", "2,86"})},
    {"TesChargeMode2", "31/12/23 10:00AM 104  03 0221234567  00:00'30 00002.86",
     row({"31-12-2023", "10:00", "104", "3", "WYCH", "0221234567", "", "00:00:30", "2,86"})},
    // A dial number longer than Numer (up to 32 digits with PINs and
    // post-dial digits): cut with a mark in its last place.
    {"CDialNumberLongerThanTheColumn",
     patternC(kDate, "10:00AM", "101", "0002", "00121255501479876543210123456789", "", "00:01'00"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0012125550147987654321012>", "",
          "00:01:00"})},
    {"CDialNumberAsLongAsTheColumn",
     patternC(kDate, "10:00AM", "101", "0002", "00121255501479876543210123", "", "00:01'00"),
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "00121255501479876543210123", "",
          "00:01:00"})},
    // Intercom calls with the intercom option on: EXT and the other
    // extension, no CO, duration or cost, in every pattern and series.
    {"IntercomAsPrinted", "07/12/20 14:53    402    EXT401",
     row({"07-12-2020", "14:53", "402", "", "WEWN", "401"})},
    {"IntercomA", patternA(kDate, "02:53PM", "402", "", "EXT401", "", ""),
     row({"28-12-2024", "14:53", "402", "", "WEWN", "401"})},
    {"IntercomAWithAccountCode", patternA(kDate, "02:53PM", "402", "", "EXT401", "", "", "4711"),
     row({"28-12-2024", "14:53", "402", "", "WEWN", "401", "", "", "", "4711"})},
    {"IntercomB", patternB(kDate, "10:00AM", "101", "", "EXT102", "", ""),
     row({"28-12-2024", "10:00", "101", "", "WEWN", "102"})},
    {"IntercomCWithRing", patternC(kDate, "14:53", "3005", "", "EXT3010", "0'05", ""),
     row({"28-12-2024", "14:53", "3005", "", "WEWN", "3010", "00:05"})},
    {"IntercomTd", "30/06/24 08:04AM 23     EXT24",
     row({"30-06-2024", "08:04", "23", "", "WEWN", "24"})},
    {"IntercomTaStartTime", "31/12/23 * 9:17AM 104     EXT105",
     row({"31-12-2023", "09:17", "104", "", "WEWN", "105", "", "", "", "", "TR"})},
    // Without EXT, no duration makes no call.
    {"NoDurationNoIntercom", "07/12/20 14:53    402    401", "07/12/20 14:53    402    401"},
    // Lines that are not calls stay as they came.
    {"LogIn", "28/12/24 10:00AM 101        LOG IN", "28/12/24 10:00AM 101        LOG IN"},
    {"HotelLine", "28/12/24 10:00AM 101        Timed Reminder/Start",
     "28/12/24 10:00AM 101        Timed Reminder/Start"},
};

// Runs Formats once per case under this prefix; the lambda makes the case name the test name.
INSTANTIATE_TEST_SUITE_P(Panasonic, Formats, ::testing::ValuesIn(kPanasonic),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines close to the columns that the patterns' lines are read by first:
// a shifted or missing separator, a field of another width or shape, a '*'
// for digits, a word that the tolerant reading takes for another field.
// Each gives what it gave before lines were read by their columns.
const Case kPanasonicNearColumns[] = {
    {"AShiftedDuration",
     "28/12/24 10:00AM 101   02 0221234567                      00:01'00           ",
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"ARingOfTenMinutes",
     "28/12/24 10:00AM 101   02 <I>0221234567            10'00 00:01'00            ",
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "0221234567", "10:00", "00:01:00"})},
    {"AStarInRing", "28/12/24 10:00AM 101   02 <I>0221234567             *'** 00:01'00            ",
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "0221234567", "**:**", "00:01:00"})},
    {"ARingSecondsAbove59",
     "28/12/24 10:00AM 101   02 <I>0221234567             0'75 00:01'00            ",
     "28/12/24 10:00AM 101   02 <I>0221234567             0'75 00:01'00            "},
    {"AMinutesAbove59",
     "28/12/24 10:00AM 101   02 0221234567                     00:60'00            ",
     "28/12/24 10:00AM 101   02 0221234567                     00:60'00            "},
    {"AHourAbove12",
     "28/12/24 13:00PM 101   02 0221234567                     00:01'00            ",
     "28/12/24 13:00PM 101   02 0221234567                     00:01'00            "},
    {"AHalfMeridiem",
     "28/12/24 10:00A  101   02 0221234567                     00:01'00            ",
     "28/12/24 10:00A  101   02 0221234567                     00:01'00            "},
    {"ALowerCaseMeridiem",
     "28/12/24 10:00pm 101   02 0221234567                     00:01'00            ",
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"ANoTrunkDigitsFirst",
     "28/12/24 10:00AM 101      12 3456                        00:01'00            ",
     row({"28-12-2024", "10:00", "101", "12", "WYCH", "3456", "", "00:01:00"})},
    {"ARingShapedWordInDial",
     "28/12/24 10:00AM 101   02 <I>ACME 12:30                  00:01'00            ",
     row({"28-12-2024", "10:00", "101", "2", "PRZY", "ACME", "12:30", "00:01:00"})},
    {"AConditionInAccount",
     "28/12/24 10:00AM 101   02 0221234567                     00:01'00 TR         FW",
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00", "", "FW",
          "TR"})},
    {"ATwoWordAccount",
     "28/12/24 10:00AM 101   02 0221234567                     00:01'00 AB CD      ",
     "28/12/24 10:00AM 101   02 0221234567                     00:01'00 AB CD      "},
    {"AExtWithBlank",
     "28/12/24 10:00AM 1 23  02 0221234567                     00:01'00            ",
     row({"28-12-2024", "10:00", "1", "23", "WYCH", "02 0221234567", "", "00:01:00"})},
    {"ABadExt", "28/12/24 10:00AM 10A1  02 0221234567                     00:01'00            ",
     "28/12/24 10:00AM 10A1  02 0221234567                     00:01'00            "},
    {"ATabSeparator",
     "28/12/24 10:00AM 101  \t02 0221234567                     00:01'00            ",
     row({"28-12-2024", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"AStarDate", "**/**/** 10:00AM 101   02 0221234567                     00:01'00            ",
     row({"**-**-****", "10:00", "101", "2", "WYCH", "0221234567", "", "00:01:00"})},
    {"BApostropheDurationRunsOn",
     "28/12/24 10:00PM 101   02 0044163296012345678900'01'00 00012.80EU            ",
     "28/12/24 10:00PM 101   02 0044163296012345678900'01'00 00012.80EU            "},
    {"BOneCharacterRunsIntoDuration",
     "28/12/24 10:00PM 101   02 <I>022123456       900:02'17 00000.00EU",
     row({"28-12-2024", "22:00", "101", "2", "PRZY", "022123456", "", "99:59:59", "0,00"})},
    {"BDurationShapedAccount",
     "28/12/24 10:00PM 101   02 0044163296012345678900:01'00 00012.80EU 00:00'05   ",
     row({"28-12-2024", "22:00", "101", "2", "WYCH", "0044163296012345678900:01>", "",
          "00:00:05"})},
    {"CManyWords",
     "28/12/24 11:30PM 3010  0123 <I>A B C D E F G H I J K L M N O P Q R S T U V W   0'10 01:00'00 "
     "01234.56EUR            ",
     "28/12/24 11:30PM 3010  0123 <I>A B C D E F G H I J K L M N O P Q R S T U V W   0'10 01:00'00 "
     "01234.56EUR            "},
    {"CFiveDigitTrunk",
     "28/12/24 11:30PM 3010  01234<I>0221234567                                      0'10 01:00'00 "
     "01234.56EUR            ",
     row({"28-12-2024", "23:30", "3010", "", "WYCH", "01234<I>0221234567", "00:10", "01:00:00",
          "1234,56"})},
    {"TdDurationInAccount",
     "28/12/24 08:04AM 23  01 <I>01632960555         0'04 00:00'26 00:01'00   ",
     row({"28-12-2024", "08:04", "23", "1", "PRZY", "01632960555", "00:04", "00:00:26", "",
          "00:01'00"})},
    {"TaStarBeforeTwoDigitHour",
     "28/12/24 *12:00PM 106  01 9P01632960105                    00:03'00 ....",
     row({"28-12-2024", "12:00", "106", "1", "WYCH", "9P01632960105", "", "00:03:00", "", "",
          "TR"})},
    {"TaStarBeforeOneDigitHour",
     "28/12/24 * 9:17AM 104  03 < DISA incoming >0163296         00:06'17 ....",
     row({"28-12-2024", "09:17", "104", "3", "PRZY", "0163296", "", "00:06:17", "", "", "D0"})},
    {"TaMarkOtherThanStar",
     "28/12/24 x 9:17AM 104  03 0163296                          00:06'17 ....",
     "28/12/24 x 9:17AM 104  03 0163296                          00:06'17 ...."},
    {"TaLongCode",
     "28/12/24   9:17AM 104  03 0163296                          00:06'17 1234567890AB",
     "28/12/24   9:17AM 104  03 0163296                          00:06'17 1234567890AB"},
};

// Same test for the near-column cases. Each case whose expectation equals its input must come
// through exactly as printed, trailing blanks included.
INSTANTIATE_TEST_SUITE_P(PanasonicNearColumns, Formats, ::testing::ValuesIn(kPanasonicNearColumns),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Siemens / Unify HiPath, Hicom ----------------------------------------------

// Long format at its documented columns: date 1, time 10, trunk 19-21 (right),
// station 23-28 (right), ring 30, duration 36, number 45, amount 66-76
// (right), information element 78-79 (right).
std::string hipathLong(const std::string& date, const std::string& time, const std::string& trk,
                       const std::string& stn, const std::string& ring, const std::string& dur,
                       const std::string& number, const std::string& amount,
                       const std::string& info) {
    // Pads on the left to width w, so a field ends at its documented last column. right("12", 3)
    // gives " 12" at columns 19 to 21, and right("4711", 6) gives "  4711" at 23 to 28. s must not
    // be longer than w.
    auto right = [](const std::string& s, std::size_t w) {
        return std::string(w - s.size(), ' ') + s;
    };
    // Ring, duration and number start at fixed columns and are left as given. Info is
    // right-aligned at columns 78 to 79, so every line built here is at least 79 characters long,
    // and a one-digit info such as "2" prints as " 2".
    return at1({{1, date},
                {10, time},
                {19, right(trk, 3)},
                {23, right(stn, 6)},
                {30, ring},
                {36, dur},
                {45, number},
                {66, right(amount, 11)},
                {78, right(info, 2)}});
}

// In these cases the information element decides the expected row. 1 and 3 give PRZY; 2 and 4 give
// WYCH; 5, 6, 9 and 56 add FW; 7 and 8 add TR; 51 adds D0; 0 keeps the line as printed. Elements
// not among these, such as 23, 99, 12 and 77, leave Kier. blank and show the element itself in
// Kod.
const Case kHiPath[] = {
    {"ExampleLong",
     "30.12.24 22:45:00   2    202 00:04 00:01:01 01632960302                       1",
     row({"30-12-2024", "22:45:00", "202", "2", "PRZY", "01632960302", "00:04", "00:01:01"})},
    {"ExampleLongSuppressedDigits",
     "15.06.25 08:01:00   3    102       01:00:01 00431234????                7.20  2",
     row({"15-06-2025", "08:01:00", "102", "3", "WYCH", "00431234????", "", "01:00:01", "7,20"})},
    {"LongZeroAmount",
     hipathLong("15.06.25", "08:01:00", "12", "4711", "", "00:00:10", "0221234567", "0.00", "2"),
     row({"15-06-2025", "08:01:00", "4711", "12", "WYCH", "0221234567", "", "00:00:10", "0,00"})},
    {"LongIncomingNotConnected",
     hipathLong("15.06.25", "08:01:00", "1", "100", "00:25", "", "0221234567", "", "1"),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "0221234567", "00:25", ""})},
    {"LongIncomingForwarded",
     hipathLong("15.06.25", "08:01:00", "1", "100", "00:05", "00:01:00", "", "", "5"),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "", "00:05", "00:01:00", "", "", "FW"})},
    {"LongOutgoingForwarded",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "0.10", "6"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00", "0,10", "", "FW"})},
    {"LongConferenceIncoming",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "7"),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "022", "", "00:01:00", "", "", "TR"})},
    {"LongConferenceOutgoing",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "8"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00", "", "", "TR"})},
    {"LongOutViaForwarding",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "9"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00", "", "", "FW"})},
    {"LongOtherServiceIncoming",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "3"),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "022", "", "00:01:00"})},
    {"LongOtherServiceOutgoing",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "4"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00"})},
    {"LongDisaIncoming",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "51"),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "022", "", "00:01:00", "", "", "D0"})},
    {"LongDisaOutgoingForwarded",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "56"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "022", "", "00:01:00", "", "", "FW"})},
    {"LongCallDurationOff",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "", "0221234567", "0.20", "2"),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0221234567", "", "", "0,20"})},
    {"LongRingColumnSixWide",
     at1({{1, "15.06.25"},
          {10, "08:01:00"},
          {21, "1"},
          {26, "100"},
          {30, "00:05"},
          {37, "00:01:00"},
          {46, "0221234567"},
          {74, "0.50"},
          {80, "1"}}),
     row({"15-06-2025", "08:01:00", "100", "1", "PRZY", "0221234567", "00:05", "00:01:00",
          "0,50"})},
    {"LongNumberBeyondTwentyPlaces",
     at1({{1, "15.06.25"},
          {10, "08:01:00"},
          {21, "1"},
          {26, "100"},
          {36, "00:01:00"},
          {45, "0044163296012345678901"},
          {75, "1.00"},
          {81, "2"}}),
     row({"15-06-2025", "08:01:00", "100", "1", "WYCH", "0044163296012345678901", "", "00:01:00",
          "1,00"})},
    {"LongRingingNoticeIsNoCall",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "", "0221234567", "", "0"),
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "", "0221234567", "", "0")},
    // Field by field a record, though the station is blank or the
    // information element is one the manuals do not list (shown in Kod).
    {"LongBlankStation",
     hipathLong("15.06.25", "08:01:00", "1", "", "00:05", "", "0221234567", "", "1"),
     row({"15-06-2025", "08:01:00", "", "1", "PRZY", "0221234567", "00:05", ""})},
    {"LongUnlistedCode",
     hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "0.10", "23"),
     row({"15-06-2025", "08:01:00", "100", "1", "", "022", "", "00:01:00", "0,10", "", "23"})},
    {"LongUnlistedCodeBlankStation",
     hipathLong("15.06.25", "08:01:00", "1", "", "", "00:01:00", "022", "", "99"),
     row({"15-06-2025", "08:01:00", "", "1", "", "022", "", "00:01:00", "", "", "99"})},
    {"LongRingingNoticeBlankStationIsNoCall",
     hipathLong("15.06.25", "08:01:00", "1", "", "", "", "0221234567", "", "0"),
     hipathLong("15.06.25", "08:01:00", "1", "", "", "", "0221234567", "", "0")},
    // Compressed records, no separators.
    {"Hicom150CompressedBlankStation",
     at1({{1, "01.03.2500:23:00"}, {17, "  2"}, {31, "00:02:00"}, {39, "0221234567"}, {75, " 2"}}),
     row({"01-03-2025", "00:23:00", "", "2", "WYCH", "0221234567", "", "00:02:00"})},
    {"Hicom150CompressedUnlistedCode",
     at1({{1, "01.03.2500:23:00"},
          {17, "  2"},
          {20, "   100"},
          {31, "00:02:00"},
          {39, "0221234567"},
          {75, "12"}}),
     row({"01-03-2025", "00:23:00", "100", "2", "", "0221234567", "", "00:02:00", "", "", "12"})},
    {"Hicom150CompressedNoticeBlankStation",
     at1({{1, "01.03.2500:23:00"}, {17, "  2"}, {39, "0221234567"}, {75, " 0"}}),
     at1({{1, "01.03.2500:23:00"}, {17, "  2"}, {39, "0221234567"}, {75, " 0"}})},
    {"Hicom100CompressedBlankStationUnlistedCode",
     at1({{1, "28.02.2418:00:00"},
          {17, " 1"},
          {29, "00:59:59"},
          {37, "01632960512"},
          {57, "          6"},
          {68, "77"}}),
     row({"28-02-2024", "18:00:00", "", "1", "", "01632960512", "", "00:59:59", "6 imp", "",
          "77"})},
    {"ExampleHicom150Compressed",
     "28.02.2523:59:00  3   203     01:00:050044163296040312345678901        120 212345678901 "
     "      4711    0 2       ",
     row({"28-02-2025", "23:59:00", "203", "3", "WYCH", "0044163296040312345678901", "", "01:00:05",
          "120 imp", "1234567890"})},
    {"ExampleHicom150CompressedSixDigitStation",
     "01.03.2500:23:00  1999999     00:00:0101632960411                        1 21           "
     "      4712    0 1       ",
     row({"01-03-2025", "00:23:00", "999999", "1", "WYCH", "01632960411", "", "00:00:01", "1 imp",
          "1"})},
    {"Hicom150CompressedIncomingRing",
     at1({{1, "01.03.2500:23:00"},
          {17, "  2"},
          {20, "   100"},
          {26, "00:12"},
          {31, "00:02:00"},
          {39, "0221234567"},
          {75, " 1"},
          {113, ""}}),
     row({"01-03-2025", "00:23:00", "100", "2", "PRZY", "0221234567", "00:12", "00:02:00"})},
    {"Hicom150CompressedNotice",
     at1({{1, "01.03.2500:23:00"}, {17, "  2"}, {20, "   100"}, {39, "0221234567"}, {75, " 0"}}),
     at1({{1, "01.03.2500:23:00"}, {17, "  2"}, {20, "   100"}, {39, "0221234567"}, {75, " 0"}})},
    {"ExampleHicom100Compressed",
     "28.02.2418:00:00 1   14     00:59:5901632960512                  60 299999999999",
     row({"28-02-2024", "18:00:00", "14", "1", "WYCH", "01632960512", "", "00:59:59", "60 imp",
          "9999999999"})},
    {"ExampleGetAccount",
     "26.10.2502:00:00  3  2   200 360101:00:010103301632960603                 12024711       "
     "               2   3",
     row({"26-10-2025", "02:00:00", "200", "3", "WYCH", "0103301632960603", "", "01:00:01",
          "120 imp", "4711"})},
    {"GetAccountIncoming",
     at1({{1, "26.10.2502:00:00"},
          {17, " 12"},
          {20, "  1"},
          {23, "   201"},
          {29, "   65"},
          {34, "00:01:05"},
          {42, "0221234567"},
          {78, "1"},
          {110, ""}}),
     row({"26-10-2025", "02:00:00", "201", "12", "PRZY", "0221234567", "", "00:01:05"})},
};

// The long and compressed layouts run under their own prefix, with names unique within this table.
INSTANTIATE_TEST_SUITE_P(HiPath, Formats, ::testing::ValuesIn(kHiPath),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Avaya IP Office SMDR ----------------------------------------------------------

const Case kAvaya[] = {
    {"ExampleIncomingSegmentThenTransfer",
     "2025/01/01 10:00:00,00:10:00,12,01632960105,I,2100,01632960888,,0,1000107,1,E2100,Lab "
     "Phone,T9005,Line 5.3,30,0,,,,,,,,,,,,,",
     row({"01-01-2025", "10:00:00", "2100", "9005", "DDI", "01632960105", "00:12", "00:10:00", "",
          "", "TR"})},
    {"ExampleLastSegmentToVoicemail",
     "2025/01/01 10:00:00,00:01:15,0,01632960105,I,2100,01632960888,,0,1000107,0,V9502,VM "
     "Channel 2,T9005,Line 5.3,0,0,,,,,,,,,,,,,",
     row({"01-01-2025", "10:00:00", "V9502", "9005", "DDI", "01632960105", "", "00:01:15"})},
    {"ExampleOutgoingCharged",
     "2025/01/01 09:30:10,00:00:58,0,203,O,900441632960104,900441632960104,PROJ7,0,1000106,0,"
     "E203,Cara Dunn,T9004,Line 4.2,0,0,,,Cara Dunn,0.36,EUR,0.36,3,3,0.12,100,,,",
     row({"01-01-2025", "09:30:10", "203", "9004", "WYCH", "900441632960104", "", "00:00:58",
          "0,36", "PROJ7"})},
    {"SeventeenFieldsInternal",
     "2025/01/02 11:00:00,00:02:00,0,201,O,202,202,,1,1000200,0,E201,Ann,E202,Bob,0,0",
     row({"02-01-2025", "11:00:00", "201", "", "WEWN", "202", "", "00:02:00"})},
    {"IncomingToItsExtension",
     "2025/01/02 11:00:00,00:02:00,3,0221234567,I,202,,,0,1000201,0,T9001,Line 1.1,E202,Bob,0,0",
     row({"02-01-2025", "11:00:00", "202", "9001", "PRZY", "0221234567", "00:03", "00:02:00"})},
    {"LostIncoming",
     "2025/01/02 11:00:00,00:00:00,25,0221234567,I,202,,,0,1000202,0,T9001,Line 1.1,E202,Bob,0,0",
     row({"02-01-2025", "11:00:00", "202", "9001", "PRZY", "0221234567", "00:25", "00:00:00", "",
          "", "NA"})},
    {"SipCaller",
     "2025/01/02 11:00:00,00:02:00,3,0221234567@192.0.2.10,I,202,,,0,1000203,0,T9001,Line "
     "1.1,E202,Bob,0,0",
     row({"02-01-2025", "11:00:00", "202", "9001", "PRZY", "0221234567", "00:03", "00:02:00"})},
    {"ZeroChargeIsNotBlank",
     "2025/01/02 11:00:00,00:02:00,0,201,O,0221234567,0221234567,,0,1000204,0,E201,Ann,T9002,"
     "Line 2.1,0,0,,,Ann,0.00,EUR,0.00,0,0,0.12,100,,,",
     row({"02-01-2025", "11:00:00", "201", "9002", "WYCH", "0221234567", "", "00:02:00", "0,00"})},
    {"LaterReleaseExtraFields",
     "2025/01/02 11:00:00,00:02:00,0,201,O,0221234567,0221234567,,0,1000205,0,E201,Ann,T9002,"
     "Line 2.1,0,0,,,,,,,,,,,,,,192.0.2.1,,192.0.2.2,,1234,5678,2025/01/02 11:02:00,x,y,z,1,2,3,"
     "4,5,6,7,8,9",
     row({"02-01-2025", "11:00:00", "201", "9002", "WYCH", "0221234567", "", "00:02:00"})},
    // Segments of a device with no caller: the device in Wewn.
    {"VoicemailSegmentWithoutCaller",
     "2025/01/02 11:05:00,00:00:40,0,,O,202,202,,1,1000210,0,V8000,VM Channel 1,E202,Bob,0,0",
     row({"02-01-2025", "11:05:00", "V8000", "", "WEWN", "202", "", "00:00:40"})},
    {"ConferenceSegmentWithoutCaller",
     "2025/01/02 11:05:00,00:03:00,0,,O,0221234567,0221234567,,0,1000211,0,V11003,Conference,"
     "T9002,Line 2.1,0,0",
     row({"02-01-2025", "11:05:00", "V11003", "9002", "WYCH", "0221234567", "", "00:03:00"})},
    {"ChannelSegmentWithoutCaller",
     "2025/01/02 11:05:00,00:00:10,0,,O,203,203,,1,1000212,0,V-9501,Park,E203,Cy,0,0",
     row({"02-01-2025", "11:05:00", "V-9501", "", "WEWN", "203", "", "00:00:10"})},
    // Outgoing through a short code: the number the system called.
    {"OutgoingCalledNumberDiffersFromDialled",
     "2025/01/02 11:00:00,00:02:00,0,201,O,0221234567,*71234,,0,1000206,0,E201,Ann,T9002,"
     "Line 2.1,0,0",
     row({"02-01-2025", "11:00:00", "201", "9002", "WYCH", "0221234567", "", "00:02:00"})},
    {"CalledNumberLongerThanTheColumn",
     "2025/01/02 "
     "11:00:00,00:02:00,0,201,O,0044163296012345678901234567,0044163296012345678901234567,"
     ",0,1000207,0,E201,Ann,T9002,Line 2.1,0,0",
     row({"02-01-2025", "11:00:00", "201", "9002", "WYCH", "0044163296012345678901234>", "",
          "00:02:00"})},
    {"SixteenFieldsIsNoRecord",
     "2025/01/02 11:00:00,00:02:00,0,201,O,202,202,,1,1000200,0,E201,Ann,E202,Bob,0",
     "2025/01/02 11:00:00,00:02:00,0,201,O,202,202,,1,1000200,0,E201,Ann,E202,Bob,0"},
};

// Comma-separated lines: those of 17 and more fields in this table are read, and the line of 16
// stays as printed.
INSTANTIATE_TEST_SUITE_P(Avaya, Formats, ::testing::ValuesIn(kAvaya),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- page furniture ------------------------------------------------------------

TEST_F(ReportTest, TitlesCaptionsRulesBlankLinesAndFormFeedsAreDropped) {
    // A pattern A call that must come out as the first report line, among all the page furniture
    // around it.
    const std::string record =
        patternA(kDate, "10:00AM", "101", "02", "0221234567", "", "00:01'00");
    // Three records sit between titles, rulers, blank lines, form feeds and a CSV field-name line.
    // The readout ends with a line that cannot be read as a call.
    const std::string readout =
        // Panasonic title of a page, and the blank lines of skip perforation.
        " Date     Time    Ext   CO  Dial Number               Ring Duration Acc code   CD\r\n" +
        std::string(80, '-') + "\r\n\r\n" + record + "\r\n\r\n\r\n" +
        // HiPath long-format page header in English and German, form feed, blank line.
        "\fDate     Time     Trk    Stn Call  Duration Ext number           Amount      I\r\n"
        "\r\n" +
        hipathLong("15.06.25", "08:01:00", "1", "100", "", "00:01:00", "022", "", "2") +
        "\r\n\fDatum    Uhrzeit  Ltg    Tln Ruf   Dauer    Rufnummer            Betrag      I\r\n"
        "\r\n"
        // The field names heading an IP Office 3.0 CSV file.
        "Call Start,Call Duration,Ring Duration,Caller,Direction,Called Number,Dialled Number,"
        "Account,Is Internal,Call ID,Continuation,Party1Device,Party1Name,Party2Device,"
        "Party2Name,Hold Time,Park Time\r\n"
        "2025/01/02 11:00:00,00:02:00,0,201,O,202,202,,1,1000200,0,E201,Ann,E202,Bob,0,0\r\n"
        "*** PRINTER RESET ***\r\n";
    // A ruler first, as in the parameterised tests.
    ASSERT_EQ(insert("-----\r\n" + readout, 0), VRL_OK);
    const auto got = lines();
    // Four lines: the three records and the printer-reset line. No title, ruler, blank line or
    // field-name line gives a line of its own.
    ASSERT_EQ(got.size(), 4u);
    // Checks only the number's place. col::Numer is the Numer column's offset in a report line,
    // the same offset the headings test checks.
    EXPECT_EQ(got[0].substr(col::Numer, 10), "0221234567");
    EXPECT_EQ(got[1].substr(col::Numer, 3), "022");
    // The CSV record between devices E201 and E202 is expected as WEWN in the Kier. column.
    EXPECT_EQ(got[2].substr(col::Kier, 4), "WEWN");
    // An unreadable line is kept exactly, with no padding to the report's width.
    EXPECT_EQ(got[3], "*** PRINTER RESET ***");
}

// ---- date order ------------------------------------------------------------------

struct Order {
    // Name of the case, used as its test name.
    const char* name;
    std::vector<std::string> dates; // as printed, one record each
    std::string folder;             // archive day folder, or none
    // The first 10 characters of each report line, in record order. A date left unread shows
    // padded to 10 with blanks, as in "45/67/89  ".
    std::vector<std::string> expected;
};

// Fixture parameterised by Order; each case inserts one block.
class DateOrders : public ReportTest, public ::testing::WithParamInterface<Order> {};

// All records are pattern A calls that differ only in date. The date order is therefore decided
// from those dates and, when given, the folder.
TEST_P(DateOrders, DecidedPerBlock) {
    // As in Formats, a ruler comes first, ahead of the dated lines.
    std::string readout = "-----\r\n";
    // One pattern A record per date, each ended by CRLF.
    for (const auto& d : GetParam().dates)
        readout += patternA(d, "10:00AM", "101", "02", "0221234567", "", "00:01'00") + "\r\n";
    // An empty folder passes no day; "KOLVEX.ARC" passes a folder that is no date.
    ASSERT_EQ(insert(readout, 0, GetParam().folder), VRL_OK);
    std::vector<std::string> got;
    for (const auto& l : lines())
        got.push_back(l.substr(0, 10));
    EXPECT_EQ(got, GetParam().expected);
}

// The expectations state the rules. A field above 12 decides the order for the whole block;
// otherwise the folder's day picks an order that puts the calls shortly before it. In
// AmbiguousRecentBeforeTheReadoutMonthFirst, day first gives 3 February and 3 April, while month
// first gives 2 and 4 March. Only month first keeps both before 5 March 2026.
const Order kOrders[] = {
    // A first field above 12 anywhere in the block: day first, for every record.
    {"DayFirstShownByOneRecord", {"05/01/26", "13/01/26"}, "", {"05-01-2026", "13-01-2026"}},
    // A second field above 12: month first.
    {"MonthFirstShownByOneRecord", {"01/05/26", "01/13/26"}, "", {"05-01-2026", "13-01-2026"}},
    // Nothing decides: day first.
    {"AmbiguousIsDayFirst", {"01/05/26", "02/05/26"}, "", {"01-05-2026", "02-05-2026"}},
    // The readout of 10 January 2026 cannot hold calls of May: month first.
    {"AmbiguousReadByTheReadoutDate",
     {"01/05/26", "01/06/26"},
     "20260110",
     {"05-01-2026", "06-01-2026"}},
    // Only one order puts the calls shortly before the readout: that one.
    {"AmbiguousRecentBeforeTheReadoutMonthFirst",
     {"03/02/26", "03/04/26"},
     "20260305",
     {"02-03-2026", "04-03-2026"}},
    // Year first, day before month: the other possible orders give 2001 (far
    // back) and May (after the readout).
    {"AmbiguousRecentBeforeTheReadoutYearDayMonth",
     {"26/05/01", "26/06/01"},
     "20260110",
     {"05-01-2026", "06-01-2026"}},
    // April lies after the readout; February, six weeks back, is the latest
    // call a possible order gives (year first gives 2003 and 2004).
    {"AmbiguousOnlyOneOrderNotAfterTheReadout",
     {"03/02/26", "04/02/26"},
     "20260320",
     {"03-02-2026", "04-02-2026"}},
    // Two digits of the year read as 2012 (day first) or as 2026 (year
    // first): the calls of two days before the readout win over those of
    // fourteen years before it.
    {"TwoDigitYear2026Not2012", {"26/11/12", "26/12/11"}, "20261212", {"12-11-2026", "11-12-2026"}},
    // Year first, told by the readout's date.
    {"YearFirst", {"25/03/10", "25/03/11"}, "20250312", {"10-03-2025", "11-03-2025"}},
    {"YearDayMonth", {"25/13/03", "25/14/03"}, "20250320", {"13-03-2025", "14-03-2025"}},
    // A device read out once a quarter: the last call lies months before the
    // readout, and the order that puts it there still wins.
    {"YearFirstReadMonthsLater",
     {"25/03/10", "25/03/11"},
     "20250620",
     {"10-03-2025", "11-03-2025"}},
    {"YearDayMonthReadMonthsLater",
     {"25/05/03", "25/06/03"},
     "20250520",
     {"05-03-2025", "06-03-2025"}},
    // One ambiguous date: the order that puts it closest before the readout.
    {"SingleDateDayFirst", {"05/01/26"}, "20260110", {"05-01-2026"}},
    {"SingleDateMonthFirst", {"01/05/26"}, "20260110", {"05-01-2026"}},
    // A month-first record among day-first ones (or the other way round) is
    // read in the order that can read it: no month above 12 is shown.
    {"MixedBlockEachRecordReadable",
     {"13/06/96", "06/24/96", "14/06/96"},
     "19960630",
     {"13-06-1996", "24-06-1996", "14-06-1996"}},
    // A record that no order can read stays as printed.
    {"NoOrderReadsIt", {"13/05/26", "45/67/89"}, "20260601", {"13-05-2026", "45/67/89  "}},
    // A folder that is no date says nothing: the file's last change (today) decides.
    {"FolderNotADate", {"01/05/26"}, "KOLVEX.ARC", {"01-05-2026"}},
};

// Runs DateOrders once per case, named by the case.
INSTANTIATE_TEST_SUITE_P(Panasonic, DateOrders, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// The target file lies outside the archive: the day it was written (read
// out) decides as a day folder does, so it shows the dates its archive copy shows.
TEST_F(ReportTest, TargetFileIsDatedByItsLastChange) {
    // Year-first dates with the day before the month: read against 10 January 2026 they are 5 and
    // 6 January.
    std::string readout = "-----\r\n";
    for (const char* d : {"26/05/01", "26/06/01"})
        readout += patternA(d, "10:00AM", "101", "02", "0221234567", "", "00:01'00") + "\r\n";
    // target holds the readout as fileChangedOn returns it for 20260110.
    std::string target = fileChangedOn(readout, 20260110);
    // The first block goes in through VRL_InsertDataBlock with no folder. It must still give the
    // same dates as the second block, which carries folder "20260110".
    ASSERT_EQ(VRL_InsertDataBlock(handle, target.data(), 0), VRL_OK);
    ASSERT_EQ(insert(readout, 1, "20260110"), VRL_OK);
    const auto got = lines();
    // Four lines: two records from each block.
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].substr(0, 10), i % 2 ? "06-01-2026" : "05-01-2026") << i;
}

// Both blocks start with "01/05/26". Block 0's "01/13/26" has 13 in the second field, so month
// first: 5 January. Block 1's "13/05/26" has 13 in the first field, so day first: 1 May. The same
// printed date gives two dates, so the decision in one block must not carry into the next.
TEST_F(ReportTest, EachBlockDecidesItsOwnDateOrder) {
    const auto rec = [](const std::string& date) {
        return patternA(date, "10:00AM", "101", "02", "0221234567", "", "00:01'00") + "\r\n";
    };
    ASSERT_EQ(insert("-----\r\n" + rec("01/05/26") + rec("01/13/26"), 0), VRL_OK);
    ASSERT_EQ(insert("-----\r\n" + rec("01/05/26") + rec("13/05/26"), 1), VRL_OK);
    const auto got = lines();
    // Four lines, but only each block's first record is checked: got[0] and got[2].
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].substr(0, 10), "05-01-2026");
    EXPECT_EQ(got[2].substr(0, 10), "01-05-2026");
}

// A record split across two readouts. Its first 30 characters end block 0, after a month-first
// record, and the rest begins block 1, before a day-first one.
TEST_F(ReportTest, RecordCutBetweenReadoutsReadsItsDateAsItsOwnBlock) {
    const auto rec = [](const std::string& date) {
        return patternA(date, "10:00AM", "101", "02", "0221234567", "", "00:01'00") + "\r\n";
    };
    const std::string cut = rec("01/02/26");
    // 30 characters cover indexes 0 to 29: date, time, extension, CO and the dial number's first
    // "0221", since the dial number starts at index 26.
    ASSERT_EQ(insert("-----\r\n" + rec("01/13/26") + cut.substr(0, 30), 0), VRL_OK);
    // Block 1 has no ruler; its first line is the rest of the cut record.
    ASSERT_EQ(insert(cut.substr(30) + rec("13/01/26"), 1), VRL_OK);
    const auto got = lines();
    // Three lines: the joined record counts once and sits between the two others.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].substr(0, 10), "02-01-2026"); // month first, as its readout
}

// The whole of a number longer than Numer stays: the filter compares the
// number's own characters under the column, VRL_GetNumber gives it whole,
// and VRL_GetFields where it fits.
TEST_F(ReportTest, NumberLongerThanItsColumnIsKeptWhole) {
    const std::string number = "0012125550147P98765432101#4711";   // 30: fits VRL_Fields
    const std::string longer = "00121255501479876543210123456789"; // 32: does not
    // Pattern C's dial field holds 50 places, so both long numbers print whole in the input.
    const auto rec = [](const std::string& dial) {
        return patternC(kDate, "10:00AM", "101", "0002", dial, "", "00:01'00");
    };
    // The last line, unfinished, is kept apart from the block's records.
    ASSERT_EQ(insert("-----\r\n" + rec(number) + "\r\n" + rec(longer) + "\r\n" + rec("0221234567") +
                         "\r\n" + rec(longer),
                     0),
              VRL_OK);
    const auto got = lines();
    // Four lines, the unfinished last one included.
    ASSERT_EQ(got.size(), 4u);
    // The numbers in line order, each as the report must keep it in full.
    const std::string wants[] = {number, longer, "0221234567", longer};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string& want = wants[i];
        // Numer is 26 characters wide in the report line.
        const std::string shown = got[static_cast<std::size_t>(i)].substr(col::Numer, 26);
        // A number longer than 26 shows 25 characters and a '>' in the last place, so the
        // 30-character number shows "0012125550147P98765432101>". A shorter one is padded with
        // blanks to 26.
        EXPECT_EQ(shown, want.size() > 26 ? want.substr(0, 25) + ">"
                                          : want + std::string(26 - want.size(), ' '));
        // Zeroed buffer for the whole number.
        char whole[VRL_LINE_SIZE] = {};
        // VRL_GetNumber gives line i's number in full, not its 26 shown places.
        ASSERT_EQ(VRL_GetNumber(handle, i, whole), VRL_OK);
        EXPECT_EQ(std::string(whole), want);
        VRL_Fields f{};
        ASSERT_EQ(VRL_GetFields(handle, i, &f), VRL_OK);
        // f.number holds the whole number when it is shorter than VRL_FIELD_SIZE; otherwise it
        // holds the 26 shown places with the '>'.
        EXPECT_EQ(std::string(f.number), want.size() < VRL_FIELD_SIZE ? want : shown);
    }
    // Under the column the filter sees the number's own 26th character.
    EXPECT_EQ(filter(at(col::Numer, longer.substr(0, 26))), 2);
    EXPECT_EQ(filter(at(col::Numer, number.substr(0, 26))), 1);
    char whole[VRL_LINE_SIZE] = {};
    // The last filter left one line, so index 1 lies beyond the result and is rejected.
    EXPECT_EQ(VRL_GetNumber(handle, 1, whole), VRL_ERR_ARGUMENT); // beyond the result
    // A null buffer is rejected as an argument error.
    EXPECT_EQ(VRL_GetNumber(handle, 0, nullptr), VRL_ERR_ARGUMENT);
}

// Privacy: the last digits of external numbers are hidden in every line,
// the first and the unfinished last line included, in long numbers whole,
// and the filter compares what is shown; internal calls keep their numbers.
TEST_F(ReportTest, HiddenDigitsCannotBeSeenOrFound) {
    // Pattern C with CO 0002, as in the previous test.
    const auto pana = [](const std::string& dial) {
        return patternC(kDate, "10:00AM", "101", "0002", dial, "", "00:01'00");
    };
    // input is the printed line, and shown is the Numer column without its padding. whole, when
    // not empty, is what VRL_GetNumber must give instead of shown.
    const struct {
        std::string input, shown, whole;
    } rows[] = {
        {pana("0221234567"), "022123XXXX", ""}, // the readout's first line
        {pana("0048221234567#"), "004822123XXXX#", ""},
        {patternA(kDate, "02:53PM", "402", "", "EXT401", "", ""), "401", ""},
        {hipathLong("15.06.25", "08:01:00", "12", "4711", "", "00:00:10", "0221234567", "0.00",
                    "2"),
         "022123XXXX", ""},
        {"15.06.25 08:01:00   3    102       01:00:01 00431234????                7.20  2",
         "0043XXXX????", ""},
        {"2025/01/01 09:30:10,00:00:58,0,203,O,900441632960104,900441632960104,PROJ7,0,1000106,"
         "0,E203,Cara Dunn,T9004,Line 4.2,0,0,,,Cara Dunn,0.36,EUR,0.36,3,3,0.12,100,,,",
         "90044163296XXXX", ""},
        {"2025/01/02 11:00:00,00:02:00,0,201,O,202,202,,1,1000200,0,E201,Ann,E202,Bob,0,0", "202",
         ""},
        // Longer than Numer: hidden digits past the column, and reaching into it.
        {pana("00121255501479876543210123456789"), "0012125550147987654321012>",
         "0012125550147987654321012345XXXX"},
        {pana("0012125550147987654321012345"), "001212555014798765432101X>",
         "001212555014798765432101XXXX"},
        {pana("0221234567"), "022123XXXX", ""}, // unfinished: the readout's last line
    };
    // Levels above VRL_MOST_HIDDEN and below 0 are rejected.
    ASSERT_EQ(VRL_HideDigits(handle, VRL_MOST_HIDDEN + 1), VRL_ERR_ARGUMENT);
    ASSERT_EQ(VRL_HideDigits(handle, -1), VRL_ERR_ARGUMENT);
    ASSERT_EQ(VRL_HideDigits(handle, 4), VRL_OK);
    std::string text;
    // Lines are joined by CRLF, with none after the last and no ruler before the first. This way
    // the readout's first line and its unfinished last line are both covered.
    for (const auto& r : rows)
        text += r.input + (&r == &rows[std::size(rows) - 1] ? "" : "\r\n");
    ASSERT_EQ(insert(text, 0), VRL_OK);
    const auto got = lines();
    // One report line per row.
    ASSERT_EQ(got.size(), std::size(rows));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(rows[i].input);
        // The shown form, padded to 26 places.
        EXPECT_EQ(got[i].substr(col::Numer, 26),
                  rows[i].shown + std::string(26 - rows[i].shown.size(), ' '));
        // For numbers longer than Numer, the whole number carries the hidden digits where they
        // fall. The 32-digit one hides its last four past the column. The 28-digit one hides
        // "2345", whose '2' lies at index 24 inside the 25 shown places, hence its "X>".
        const std::string want = rows[i].whole.empty() ? rows[i].shown : rows[i].whole;
        char whole[VRL_LINE_SIZE] = {};
        // The line index doubles as the row index, since each row gives one line.
        ASSERT_EQ(VRL_GetNumber(handle, static_cast<int32_t>(i), whole), VRL_OK);
        EXPECT_EQ(std::string(whole), want);
        VRL_Fields f{};
        ASSERT_EQ(VRL_GetFields(handle, static_cast<int32_t>(i), &f), VRL_OK);
        // Only 25 characters are compared, since f.number may end with the shown '>' where the
        // whole number does not.
        EXPECT_EQ(std::string(f.number).substr(0, 25), want.substr(0, 25));
    }
    // Typing the hidden digits finds nothing; what is shown is found.
    EXPECT_EQ(filter(at(col::Numer, "0221234567")), 0);
    // Three lines show "022123XXXX": the first row, the fourth row and the last.
    EXPECT_EQ(filter(at(col::Numer, "022123XXXX")), 3);
    // The internal number 401 is not hidden, so it is found.
    EXPECT_EQ(filter(at(col::Numer, "401")), 1);
    // One rule for the whole report: not changed once a readout is in.
    EXPECT_EQ(VRL_HideDigits(handle, 0), VRL_ERR_ARGUMENT);
    // The same three lines still match, so the hiding already applied stays.
    EXPECT_EQ(filter(at(col::Numer, "022123XXXX")), 3);
}

// Each caption of the heading line begins at its column's offset, and the line is as long as an
// empty row.
TEST_F(ReportTest, HeadingsLineNamesTheColumnsInPlace) {
    // VRL_HEADING_LINE is passed where a line index would go.
    const std::string h = line(VRL_HEADING_LINE);
    const std::pair<int, const char*> headings[] = {
        {col::Data, "Data"},   {col::Godz, "Godz."},  {col::Wewn, "Wewn."}, {col::Linia, "Linia"},
        {col::Kier, "Kier."},  {col::Numer, "Numer"}, {col::Dzw, "Dzw."},   {col::Czas, "Czas"},
        {col::Koszt, "Koszt"}, {col::Konto, "Konto"}, {col::Kod, "Kod"}};
    // Each caption is compared over its own length only, so the blanks between captions are not
    // checked.
    for (const auto& [pos, text] : headings)
        EXPECT_EQ(h.substr(static_cast<std::size_t>(pos), std::strlen(text)), text) << text;
    // The heading must be exactly as long as row({}).
    EXPECT_EQ(h.size(), row({}).size());
}

// Rulers, both headers, blank and blank-only lines, and the CSV field-name line give no line. The
// printer-reset line and a damaged record stay.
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
    // Folder 20260110 dates the block, so 05/01/26 reads as 5 January 2026.
    ASSERT_EQ(insert(readout, 0, "20260110"), 0);
    const auto got = lines();
    // Three lines: one record and two kept lines. The "   " line, the form-feed ruler and both
    // headers give none.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].substr(0, 16), "05-01-2026 10:34");
    EXPECT_EQ(got[1], "*** PRINTER RESET ***");
    // Cut short in its duration, this record is kept exactly as printed and not read.
    EXPECT_EQ(got[2], "05/01/26 10:35   101   01  0221234567                     00:0");
}

// The same two records, sent with other line ends, padding and flow-control bytes, must give the
// same report as with CRLF.
TEST_F(ReportTest, LineEndsPaddingAndFlowControlDoNotChangeTheReport) {
    const std::string rec1 = "05/01/26 10:34   101   01  0221234567       00:02'15";
    const std::string rec2 = "05/01/26 10:40   102   01  <I>601234567  0'05 00:00'45";
    // The CRLF form gives the reference lines.
    ASSERT_EQ(insert("----\r\n" + rec1 + "\r\n" + rec2 + "\r\n", 0), 0);
    const auto expected = lines();
    ASSERT_EQ(expected.size(), 2u);
    // The variants are: LF only; NUL bytes after the ruler and at the end, with 0x13 0x11 between
    // the records; a form feed and 0x13 0x11 inside the first record; and CR only.
    const std::string variants[] = {
        "----\n" + rec1 + "\n" + rec2 + "\n",
        std::string("----\r\n\0\0", 8) + rec1 + "\r\n\x13\x11" + rec2 +
            std::string("\r\n\0\0\0", 5),
        "----\r\n\f" + rec1.substr(0, 20) + "\x13\x11" + rec1.substr(20) + "\r\n" + rec2 + "\r\n",
        "----\r" + rec1 + "\r" + rec2 + "\r",
    };
    for (const auto& v : variants) {
        // Block 0 is removed before each variant, so the report holds one block at a time.
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
        ASSERT_EQ(insert(v, 0), 0);
        // Compared whole with the CRLF reference lines.
        EXPECT_EQ(lines(), expected);
    }
}

// Lines that are no records keep their text: a control byte shows as '.', a tab as a blank, and an
// overlong line is cut to 256 characters.
TEST_F(ReportTest, ControlBytesOfOtherLinesArePrintableAndLongLinesCut) {
    // 1 << 20 gives 1,048,576 'Z's on one line. The first line "x" comes with no ruler before it.
    ASSERT_EQ(insert("x\r\nab\x01\tc\r\n" + std::string(1 << 20, 'Z') + "\r\n", 0), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "x");
    EXPECT_EQ(got[1], "ab. c");
    // Only the first 256 characters of the long line stay.
    EXPECT_EQ(got[2], std::string(256, 'Z'));
}

} // namespace
