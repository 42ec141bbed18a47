// The column-aligned filter language over a small readout.
#include "report_fixture.h"

namespace {

// Windows-1250: "Zażółć gęślą jaźń" and its upper case.
const std::string kPolish = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1";
const std::string kPolishUpper = "ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1";

class FilterTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        const std::string readout =
            "--------\r\n"
            "05/01/26 10:34   101   01  0221234567                     00:02'15\r\n"
            "06/01/26 11:00   102   02  <I>601234567              0'05 00:00'45\r\n"
            "15/02/26 09:15   113       EXT104                         00:10'00\r\n"
            "20/02/26 04:45PM 120   03  0049301234                     00:01'00   12.50 77\r\n" +
            kPolish + "\r\n" + "!!! awaria zasilania\r\n";
        ASSERT_EQ(insert(readout, 0), 0);
        ASSERT_EQ(filter(""), 6);
    }
};

struct Case {
    std::string filter;
    int32_t count;
};

TEST_F(FilterTest, RunsConstrainTheirColumns) {
    const Case cases[] = {
        {"", 6},
        {at(col::Kier, "WYCH"), 2},
        {at(col::Kier, "wych"), 2},                      // letter case
        {at(col::Kier, "!WYCH"), 4},                     // two calls and two other lines
        {at(col::Kier, "W??"), 3},                       // WYCH, WYCH, WEWN
        {at(col::Kier, "WYCH", at(col::Data, "05")), 1}, // runs combine
        {at(col::Data, "???02"), 2},
        {at(col::Data, ">01-02-2026"), 2},
        {at(col::Data, "<6.1.2026"), 1},    // the date as it is read
        {at(col::Data, "!<01-02-2026"), 4}, // other lines hold no date: never less
        {at(col::Godz, ">10:30"), 3},
        {at(col::Godz, "<9"), 0}, // 09:15 is not before 9:00
        {at(col::Czas, ">00:05:00"), 1},
        {at(col::Czas, ">5:00"), 1}, // durations read from the seconds
        {at(col::Czas, "<1:00"), 1}, // 00:00:45
        {at(col::Koszt, ">10"), 1},
        {at(col::Koszt + 5, "<13"), 1}, // any overlap with the column counts most
        {at(col::Wewn, ">110"), 2},     // 113, 120: numbers as numbers
        {at(col::Wewn, "<20"), 0},
        {at(col::Numer, "00"), 1},
        {at(col::Konto, "77"), 1},
        {at(col::Kod, "TR"), 0},
        {at(0, kPolishUpper.substr(0, 6)), 1}, // Polish letters without regard to case
        {at(0, kPolish), 1},
        {at(0, "?"), 6},   // any character
        {at(200, "?"), 6}, // past every line too
        {at(200, "x"), 0},
        {at(0, "!"), 1},            // a lone operator is a character
        {at(0, "!!!"), 5},          // not "!!" from column 0
        {at(col::Czas, ">abc"), 0}, // not a duration: taken literally
        {at(col::Czas, ">"), 0},
        {at(10, "x"), 0}, // the blanks between columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter(c.filter), c.count) << "[" << c.filter << "]";
}

TEST_F(FilterTest, MatchingLinesKeepTheirOrderAndTheCountAddressesThem) {
    ASSERT_EQ(filter(at(col::Kier, "!WYCH")), 4);
    EXPECT_EQ(line(0).substr(col::Kier, 4), "PRZY");
    EXPECT_EQ(line(1).substr(col::Kier, 4), "WEWN");
    EXPECT_EQ(line(2), kPolish);
    EXPECT_EQ(line(3), "!!! awaria zasilania");
    EXPECT_EQ(line(4), "<none>");
}

TEST_F(FilterTest, OnlyTheFirst256CharactersCount) {
    std::string text(400, ' ');
    text[300] = 'x';
    int32_t count = 0;
    ASSERT_EQ(VRL_Filter(handle, text.data(), &count), 0);
    EXPECT_EQ(count, 6);
    std::string shortText = at(col::Kier, "PRZY"); // ended by its NUL, not padded
    ASSERT_EQ(VRL_Filter(handle, shortText.data(), &count), 0);
    EXPECT_EQ(count, 1);
}

} // namespace

namespace {

// Comparisons on the columns of many records at once give what the same
// comparison gives one value at a time: numbers as numbers (leading zeros,
// up to 15 digits), other text by its letters, blanks neither.
TEST_F(ReportTest, ComparisonsOnColumnsReadValuesAsTheyAre) {
    const auto rec = [](const std::string& number, const std::string& cost) {
        std::string l = "28/12/24 10:00AM 101   02 " + number;
        l.resize(48, ' ');
        return l + "00:01'00 " + cost + "\r\n";
    };
    const std::string readout = "-----\r\n" + rec("4", "00000.00EU") + rec("0004", "") +
                                rec("5", "00001.00EU") + rec("0000000000000000004", "") +
                                rec("ACME LTD", "") + rec("<I>", "") + rec("12.5", "") +
                                rec("9P123", "") + rec("45", "");
    ASSERT_EQ(insert(readout, 0), VRL_OK);
    ASSERT_EQ(filter(""), 9);
    const Case cases[] = {
        {at(col::Numer, "<5"), 3},   // 4, 0004 and the 19 digits, as text ("00..." < "5")
        {at(col::Numer, ">5"), 4},   // 12.5, 45, and ACME, 9P123 as text; 5 is not more
        {at(col::Numer, "!<5"), 6},  // the blank of <I> is neither: it passes the negation
        {at(col::Numer, ">4.5"), 5}, // and 5
        {at(col::Numer, "<B"), 8},   // text against text: all but the blank (ACME < B)
        {at(col::Koszt, "<1"), 1},   // 0,00 is a cost; blank is none
        {at(col::Koszt, "!<1"), 8},  {at(col::Kier, ">PRZY"), 8},
        {at(col::Wewn, "<101"), 0},  {at(col::Wewn, "!>100"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter(c.filter), c.count) << "[" << c.filter << "]";
}

// The same comparisons where a narrow column holds more distinct values
// than are worked out one by one (300 extensions), and operands of one
// letter against texts that begin with it.
TEST_F(ReportTest, ComparisonsOnManyDistinctValuesAndOneLetterOperands) {
    const std::string numbers[] = {"A", "AB", "B", "5", "5X"};
    std::string readout = "-----\r\n";
    for (int i = 0; i < 300; ++i) {
        std::string l = "28/12/24 10:00AM " + std::to_string(1000 + i) + "  02 " + numbers[i % 5];
        l.resize(48, ' ');
        readout += l + "00:01'00\r\n";
    }
    ASSERT_EQ(insert(readout, 0), VRL_OK);
    ASSERT_EQ(filter(""), 300);
    const Case cases[] = {
        {at(col::Wewn, ">1149"), 150}, {at(col::Wewn, "!<1100"), 200},
        {at(col::Wewn, "<1000"), 0},   {at(col::Wewn, "<A"), 300}, // numbers against text
        {at(col::Numer, ">A"), 120},                               // AB (longer) and B
        {at(col::Numer, "<A"), 120},                               // 5 and 5X as text
        {at(col::Numer, "!>A"), 180},                              // A itself is not more
        {at(col::Numer, ">5"), 240}, // 5X as text is longer; 5 is not more
        {at(col::Numer, "<5"), 0},     {at(col::Numer, ">5X"), 180},
        {at(col::Numer, "<AB"), 180}, // A (shorter), 5, 5X
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter(c.filter), c.count) << "[" << c.filter << "]";
}

} // namespace
