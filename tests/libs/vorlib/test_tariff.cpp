// Tariffs: calls priced by hand against the engine's lines, fields, totals
// and filter; bad tariff files refused whole.
#include "report_fixture.h"

#include <string>
#include <vector>

namespace {

// UTF-8, as most editors save it; a quoted name holds a ';'.
const std::string kTariff = "# Taryfa do testów\r\n"
                            "prefiks;nazwa;opłata za połączenie;cena za minutę;"
                            "pierwsza jednostka (s);kolejna jednostka (s)\r\n"
                            "dostęp;9p\r\n" // Panasonic prints 9P
                            "dostęp;9\r\n"
                            "6;Komórkowe;0,00;0,25;1;1\r\n"
                            "60;\"Komórkowe; plus\";0,10;0,30;30;6\r\n"
                            "00;Zagranica;0,20;1,50;60;60\r\n"
                            "800;Bezpłatne;0;0;1;1\r\n"
                            "\r\n"
                            ";;;;;\r\n"
                            "*;Krajowe;0.05;0,12;60;1;;\r\n"
                            "impuls;0,12\r\n";

// The same tariff as a spreadsheet saves it in Windows-1250.
std::string inCp1250(std::string utf8) {
    const std::pair<const char*, const char*> letters[] = {
        {"ó", "\xF3"}, {"ł", "\xB3"}, {"ą", "\xB9"}, {"ę", "\xEA"}};
    for (const auto& [u, a] : letters)
        for (std::size_t at; (at = utf8.find(u)) != std::string::npos;)
            utf8.replace(at, std::string(u).size(), a);
    return utf8;
}

// An IP Office SMDR record of extension 201 on trunk line 1.
std::string ipOffice(const std::string& talk, const std::string& number, char direction = 'O',
                     char internal = '0', const std::string& charge = "") {
    return "2026/01/05 10:00:00," + talk + ",0,201," + direction + "," + number + "," + number +
           ",," + internal + ",1000001,0,E201,Anna,T9001,Line 1.1,0,0,,,," + charge + "\r\n";
}

const std::string kHiPathThreeUnits =
    "01.03.2500:23:00  2   100     00:02:000221234567                         3 2            "
    "                        \r\n";

struct Call {
    const char* name;
    std::string line;
    const char* koszt; // the Koszt column as shown, blanks trimmed
    int32_t cost;      // grosze, VRL_NONE for none
    int32_t source;    // VRL_COST_*
};

// Worked by hand from kTariff.
const Call kCalls[] = {
    // "60": 30 s first, then by 6 s: 65 s bills 66 s; 0,10 + 0,30 * 66 / 60 = 0,43.
    {"FirstThenNextUnits", ipOffice("00:01:05", "9601234567"), "*    0,43", 43, VRL_COST_COMPUTED},
    // "6" by the second: 0,25 * 61 / 60 = 0,2541..., rounded to 0,25.
    {"BySecond", ipOffice("00:01:01", "9612345678"), "*    0,25", 25, VRL_COST_COMPUTED},
    // 0,25 * 6 / 60 = 0,025: half a grosz goes up.
    {"HalfUp", ipOffice("00:00:06", "9612345678"), "*    0,03", 3, VRL_COST_COMPUTED},
    // "00": 0,20 fee, whole minutes: 61 s bills 120 s; 0,20 + 1,50 * 2 = 3,20.
    {"FeeAndWholeMinutes", ipOffice("00:01:01", "900441632960104"), "*    3,20", 320,
     VRL_COST_COMPUTED},
    {"NoTalkNoFee", ipOffice("00:00:00", "900441632960104"), "*    0,00", 0, VRL_COST_COMPUTED},
    // No prefix: '*', 0,05 + 0,12 for the first minute.
    {"StarForOthers", ipOffice("00:00:59", "9221234567"), "*    0,17", 17, VRL_COST_COMPUTED},
    // "80" is on the way to "800" but no prefix itself: '*'.
    {"ShorterThanAPrefix", ipOffice("00:01:00", "980"), "*    0,17", 17, VRL_COST_COMPUTED},
    {"LongestPrefixFree", ipOffice("00:05:00", "9800123456"), "*    0,00", 0, VRL_COST_COMPUTED},
    // Digits only: "601234567" under "60", 30 s billed: 0,10 + 0,15.
    {"NonDigitsDropped", ipOffice("00:00:30", "9#60-123 4567"), "*    0,25", 25, VRL_COST_COMPUTED},
    // Digits before '=' dial a host exchange; an address follows '@'.
    {"AfterHostExchangeCode", ipOffice("00:01:05", "81=601234567"), "*    0,43", 43,
     VRL_COST_COMPUTED},
    {"AddressLeftOut", ipOffice("00:01:05", "96@0012"), "*    0,27", 27, VRL_COST_COMPUTED},
    {"WithoutAccessCode", ipOffice("00:01:05", "601234567"), "*    0,43", 43, VRL_COST_COMPUTED},
    {"IncomingNotPriced", ipOffice("00:01:05", "601234567", 'I'), "", VRL_NONE, VRL_COST_NONE},
    {"InternalNotPriced", ipOffice("00:01:05", "202", 'O', '1'), "", VRL_NONE, VRL_COST_NONE},
    {"PrintedCostKept", ipOffice("00:01:00", "9612345678", 'O', '0', "0.36"), "0,36", 36,
     VRL_COST_PRINTED},
    {"PrintedZeroReplaced", ipOffice("00:01:00", "9612345678", 'O', '0', "0.00"), "*    0,25", 25,
     VRL_COST_COMPUTED},
    // Panasonic's access code 9P; "00", one minute: 0,20 + 1,50.
    {"PanasonicAccessCode", "05/01/26 10:00AM 101  01 9P0012125550147 00:01'00\r\n", "*    1,70",
     170, VRL_COST_COMPUTED},
    // 3 units at 0,12.
    {"ChargeUnits", kHiPathThreeUnits, "*    0,36", 36, VRL_COST_COMPUTED},
};

class Tariff : public ReportTest, public ::testing::WithParamInterface<Call> {};

// Koszt as shown: a computed cost with its mark, others without blanks.
std::string koszt(const std::string& line) {
    const std::string f = line.substr(col::Koszt, 9);
    const std::size_t b = f.find_first_not_of(' ');
    return f[0] == '*' ? f : b == std::string::npos ? std::string() : f.substr(b);
}

TEST_P(Tariff, CallCostsWhatWasWorkedByHand) {
    const Call& c = GetParam();
    for (const std::string& text : {kTariff, inCp1250(kTariff)}) {
        VRL_Close(handle);
        handle = VRL_Open();
        char message[VRL_MESSAGE_SIZE] = "x";
        ASSERT_EQ(
            VRL_SetTariffText(handle, text.data(), static_cast<int32_t>(text.size()), 0, message),
            VRL_OK);
        EXPECT_STREQ(message, "");
        // The record in the body of the readout, and as its first line (kept
        // apart, as it may join the readout before).
        ASSERT_EQ(insert(c.line + c.line, 0), VRL_OK);
        ASSERT_EQ(filter(""), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(koszt(line(i)), c.koszt) << line(i);
            VRL_Fields f;
            ASSERT_EQ(VRL_GetFields(handle, i, &f), VRL_OK);
            EXPECT_EQ(f.cost, c.cost);
            EXPECT_EQ(f.costSource, c.source);
        }
        VRL_Totals t{};
        ASSERT_EQ(VRL_GetTotals(handle, 0, 2, &t), VRL_OK);
        EXPECT_EQ(t.cost, c.cost == VRL_NONE ? 0 : 2 * c.cost);
        EXPECT_EQ(t.noCost, c.cost == VRL_NONE ? 2 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Tariff, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

class TariffRules : public ReportTest {
protected:
    uint8_t setTariff(const std::string& text, int32_t flags = 0) {
        message[0] = 'x';
        return VRL_SetTariffText(handle, text.data(), static_cast<int32_t>(text.size()), flags,
                                 message);
    }
    char message[VRL_MESSAGE_SIZE] = {};
};

TEST_F(TariffRules, EveryOutgoingCallPricedWhenAsked) {
    ASSERT_EQ(setTariff(kTariff, VRL_TARIFF_EVERY), VRL_OK);
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:00", "9612345678", 'O', '0', "0.36") +
                         kHiPathThreeUnits + ipOffice("00:01:00", "601234567", 'I', '0', "0.50"),
                     0),
              VRL_OK);
    ASSERT_EQ(filter(""), 3);
    EXPECT_EQ(koszt(line(0)), "*    0,25");
    // Units are printed too: the number's price instead ("0221234567": '*',
    // 2 minutes, 0,05 + 0,24).
    EXPECT_EQ(koszt(line(1)), "*    0,29");
    EXPECT_EQ(koszt(line(2)), "0,50"); // incoming: never priced
}

TEST_F(TariffRules, DigitsArePricedBeforeTheyAreHidden) {
    ASSERT_EQ(VRL_HideDigits(handle, 4), VRL_OK);
    ASSERT_EQ(setTariff(kTariff), VRL_OK);
    // "612": the "6" price, though the report shows no digit of it.
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:00", "9612"), 0), VRL_OK);
    ASSERT_EQ(filter(""), 1);
    EXPECT_EQ(line(0).substr(col::Numer, 4), "XXXX");
    EXPECT_EQ(koszt(line(0)), "*    0,25");
}

TEST_F(TariffRules, ComputedCostsFoundByTheMarkAndSummedByExtension) {
    ASSERT_EQ(setTariff(kTariff), VRL_OK);
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:05", "9601234567") +
                         ipOffice("00:01:00", "9612345678", 'O', '0', "0.36") +
                         ipOffice("00:01:01", "900441632960104"),
                     0),
              VRL_OK);
    EXPECT_EQ(filter(at(col::Koszt, "*")), 2);
    EXPECT_EQ(filter(at(col::Koszt, "!*")), 1);
    EXPECT_EQ(filter(at(col::Koszt, ">1")), 1); // 3,20: the mark is no part of the amount
    ASSERT_EQ(filter(""), 3);
    int32_t groups = 0;
    ASSERT_EQ(VRL_Group(handle, VRL_BY_EXTENSION, &groups), VRL_OK);
    ASSERT_EQ(groups, 1);
    char key[VRL_KEY_SIZE];
    VRL_Totals t{};
    ASSERT_EQ(VRL_GetGroup(handle, 0, key, &t), VRL_OK);
    EXPECT_STREQ(key, "201");
    EXPECT_EQ(t.cost, 43 + 36 + 320);
}

TEST_F(TariffRules, RecordCutBetweenReadoutsPricedAsAWholeOne) {
    ASSERT_EQ(setTariff(kTariff), VRL_OK);
    const std::string rec = ipOffice("00:01:05", "9601234567");
    ASSERT_EQ(insert("-----\r\n" + rec.substr(0, 30), 0), VRL_OK);
    ASSERT_EQ(insert(rec.substr(30), 1), VRL_OK);
    // Kept as text: its amount compared without the mark, as a stored one.
    EXPECT_EQ(filter(at(col::Koszt, ">0,4")), 1);
    EXPECT_EQ(filter(at(col::Koszt, "<0,4")), 0);
    ASSERT_EQ(filter(""), 1);
    EXPECT_EQ(koszt(line(0)), "*    0,43");
    VRL_Fields f;
    ASSERT_EQ(VRL_GetFields(handle, 0, &f), VRL_OK);
    EXPECT_EQ(f.cost, 43);
    EXPECT_EQ(f.costSource, VRL_COST_COMPUTED);
}

TEST_F(TariffRules, WithoutATariffCostsAreAsPrinted) {
    ASSERT_EQ(setTariff(kTariff), VRL_OK);
    ASSERT_EQ(VRL_SetTariff(handle, nullptr, 0, message), VRL_OK); // none again
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:00", "9612345678") + kHiPathThreeUnits, 0),
              VRL_OK);
    ASSERT_EQ(filter(""), 2);
    EXPECT_EQ(koszt(line(0)), "");
    EXPECT_EQ(koszt(line(1)), "3 imp");
    VRL_Fields f;
    ASSERT_EQ(VRL_GetFields(handle, 1, &f), VRL_OK);
    EXPECT_EQ(f.cost, VRL_NONE);
    EXPECT_EQ(f.costSource, VRL_COST_PRINTED);
}

// A bad line refuses the whole file, the line named; the tariff before stays.
TEST_F(TariffRules, BadFileRefusedWholeWithItsLineNamed) {
    const std::string head = "prefiks;nazwa;opłata;cena;pierwsza;kolejna\n";
    const struct {
        std::string text;
        const char* message;
    } bad[] = {
        {head + "6;A;0;0,25;1;1\n6a;B;0;1;1;1\n", "Linia 3: prefiks to cyfry albo * \"6a\"."},
        {head + "6;A;0;0,2x;1;1\n", "Linia 2: z\xB3\x61 cena za minut\xEA \"0,2x\"."},
        {head + "6;A;0;0,25;1\n", "Linia 2: oczekiwano 6 p\xF3l oddzielonych \x9Crednikiem."},
        {head + "6;A;0;0,25;1;1;x\n", "Linia 2: za du\xBFo p\xF3l."},
        {head + "6;A;0;0,25;1;1\n# x\n6;B;0;1;1;1\n", "Linia 4: prefiks powt\xF3rzony \"6\"."},
        {head + "6;A;0;0,25;1;0\n", "Linia 2: z\xB3\x61 kolejna jednostka (sekundy, od 1) \"0\"."},
        {head + "6;A;-1;0,25;1;1\n",
         "Linia 2: z\xB3\x61 op\xB3\x61ta za po\xB3\xB9\x63zenie \"-1\"."},
        {"# taryfa\n6;A;0;0,25;1;1\n", "Linia 2: brak wiersza nag\xB3\xF3wka przed cenami."},
        {head + "impuls;dużo\n", "Linia 2: z\xB3\x61 cena impulsu \"du\xBFo\"."},
        {head + "dostęp;\n", "Linia 2: z\xB3y kod dost\xEApu."},
        {"# pusta\n" + head, "Plik taryfy nie zawiera cen."},
    };
    ASSERT_EQ(setTariff(kTariff), VRL_OK);
    for (const auto& b : bad) {
        EXPECT_EQ(setTariff(b.text), VRL_ERR_TARIFF) << b.text;
        EXPECT_STREQ(message, b.message);
    }
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:05", "9601234567"), 0), VRL_OK);
    ASSERT_EQ(filter(""), 1);
    EXPECT_EQ(koszt(line(0)), "*    0,43");
}

TEST_F(TariffRules, SetBeforeTheFirstBlockFromAFileThatCanBeRead) {
    EXPECT_EQ(VRL_SetTariff(handle, (dir / "brak.csv").c_str(), 0, message), VRL_ERR_OPEN);
    EXPECT_STREQ(message, "Nie mo\xBFna otworzy\xE6 pliku taryfy.");
    const std::string path = file(kTariff);
    EXPECT_EQ(VRL_SetTariff(handle, path.c_str(), 2, message), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_SetTariff(0, path.c_str(), 0, message), VRL_ERR_ARGUMENT);
    ASSERT_EQ(VRL_SetTariff(handle, path.c_str(), 0, nullptr), VRL_OK);
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:05", "9601234567"), 0), VRL_OK);
    EXPECT_EQ(VRL_SetTariff(handle, path.c_str(), 0, message), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_SetTariff(handle, nullptr, 0, message), VRL_ERR_ARGUMENT);
    ASSERT_EQ(filter(""), 1);
    EXPECT_EQ(koszt(line(0)), "*    0,43");
}

} // namespace

namespace {

// The example shipped beside the help reads, and prices the call its help
// works out: a mobile, 65 s, 0,25 zl a minute from a whole first minute.
TEST_F(TariffRules, ShippedExampleReadsAndPricesItsWorkedCall) {
    ASSERT_EQ(VRL_SetTariff(handle, KV_SOURCE_DIR "/HTML/TARYFA.CSV", 0, message), VRL_OK)
        << message;
    ASSERT_EQ(insert("-----\r\n" + ipOffice("00:01:05", "601234567") + ipOffice("00:03:00", "112") +
                         ipOffice("00:00:20", "221234567") +
                         "05/01/26 10:00AM 101  01 9P0049301234567 00:01'00\r\n",
                     0),
              VRL_OK);
    ASSERT_EQ(filter(""), 4);
    EXPECT_EQ(koszt(line(0)), "*    0,27");
    EXPECT_EQ(koszt(line(1)), "*    0,00");
    EXPECT_EQ(koszt(line(2)), "*    0,12"); // a whole first minute
    EXPECT_EQ(koszt(line(3)), "*    0,80"); // 0049 past 9P: 0,20 + 0,60
}

} // namespace
