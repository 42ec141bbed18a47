// Typed fields of report lines (VRL_GetFields) and the filter over report
// lines kept as text (VRL_FilterLines), as a database of the report uses them.
#include "report_fixture.h"

namespace {

std::string tda(int day, const char* number, const char* extension = "101") {
    char buf[100];
    std::snprintf(buf, sizeof buf, "%02d/05/26 10:34   %s   01  %-26s     00:02'15\r\n", day,
                  extension, number);
    return buf;
}

VRL_Fields fieldsOf(int32_t handle, int32_t index) {
    VRL_Fields f;
    EXPECT_EQ(VRL_GetFields(handle, index, &f), VRL_OK);
    return f;
}

TEST_F(ReportTest, FieldsOfStoredAndJoinedRecordsAndOfOtherLines) {
    const std::string cut = tda(2, "222", "105");
    ASSERT_EQ(insert("------\r\n" + tda(1, "111") + cut.substr(0, 30), 0), 0);
    ASSERT_EQ(insert(cut.substr(30) + "ALARM\r\n" + tda(3, "333"), 1), 0);
    ASSERT_EQ(filter(""), 4);

    const VRL_Fields stored = fieldsOf(handle, 0);
    EXPECT_EQ(stored.block, 0);
    EXPECT_EQ(stored.isCall, 1);
    EXPECT_EQ(stored.edge, 0);
    EXPECT_EQ(stored.date, 20260501);
    EXPECT_EQ(stored.clock, 10 * 3600 + 34 * 60);
    EXPECT_EQ(stored.talk, 135);
    EXPECT_EQ(stored.cost, VRL_NONE); // pattern A prints no cost: none, not 0
    EXPECT_STREQ(stored.extension, "101");
    EXPECT_STREQ(stored.line, "1"); // as the report shows it
    EXPECT_STREQ(stored.number, "111");
    EXPECT_EQ(stored.text, line(0));

    // The record cut in two is the later readout's first line, read from its text.
    const VRL_Fields joined = fieldsOf(handle, 1);
    EXPECT_EQ(joined.block, 1);
    EXPECT_EQ(joined.edge, 1);
    EXPECT_EQ(joined.isCall, 1);
    EXPECT_EQ(joined.date, 20260502);
    EXPECT_EQ(joined.clock, stored.clock);
    EXPECT_EQ(joined.talk, 135);
    EXPECT_EQ(joined.cost, VRL_NONE);
    EXPECT_STREQ(joined.extension, "105");
    EXPECT_STREQ(joined.number, "222");

    const VRL_Fields other = fieldsOf(handle, 2);
    EXPECT_EQ(other.isCall, 0);
    EXPECT_EQ(other.block, 1);
    EXPECT_EQ(other.date, VRL_NONE);
    EXPECT_STREQ(other.extension, "");
    EXPECT_STREQ(other.text, "ALARM");
    EXPECT_STREQ(fieldsOf(handle, 3).number, "333");

    // Without the later readout, the piece is the earlier one's unfinished last line.
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 1), 0);
    ASSERT_EQ(filter(""), 2);
    const VRL_Fields piece = fieldsOf(handle, 1);
    EXPECT_EQ(piece.edge, 2);
    EXPECT_EQ(piece.isCall, 0);
}

// A line that is no call stays between the records it came between.
TEST_F(ReportTest, OtherLinesStayWhereTheyCame) {
    ASSERT_EQ(insert("------\r\n" + tda(1, "111") + "ALARM 1\r\n" + tda(2, "222") + tda(3, "333") +
                         "ALARM 2\r\n" + "ALARM 3\r\n" + tda(4, "444") + "ALARM 4\r\n",
                     0),
              0);
    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 8u);
    std::string order;
    for (const auto& l : all)
        order += l.rfind("ALARM", 0) == 0 ? l.substr(6) : l.substr(col::Numer, 3).substr(0, 1);
    EXPECT_EQ(order, "11232344"); // 111, ALARM 1, 222, 333, ALARM 2, ALARM 3, 444, ALARM 4
}

TEST_F(ReportTest, FieldsRefuseWhatIsNoLine) {
    ASSERT_EQ(insert("------\r\n" + tda(1, "111"), 0), 0);
    VRL_Fields f;
    EXPECT_EQ(VRL_GetFields(handle, 0, &f), VRL_ERR_ARGUMENT); // before any filter
    ASSERT_EQ(filter(""), 1);
    EXPECT_EQ(VRL_GetFields(handle, 1, &f), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_GetFields(handle, -1, &f), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_GetFields(handle, 0, nullptr), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_GetFields(0, 0, &f), VRL_ERR_ARGUMENT);
}

// Report lines kept as text pass the same filters as in the engine.
TEST_F(ReportTest, FilterOverLinesAsTextMatchesTheEngine) {
    ASSERT_EQ(insert("------\r\n" + tda(1, "111") + "ALARM 1\r\n" + tda(2, "222", "102") +
                         tda(3, "333", "103"),
                     0),
              0);
    const int32_t n = filter("");
    std::vector<std::string> text;
    std::vector<const char*> ptrs;
    std::vector<uint8_t> isCall;
    for (int32_t i = 0; i < n; ++i) {
        text.push_back(line(i));
        isCall.push_back(static_cast<uint8_t>(fieldsOf(handle, i).isCall));
    }
    for (const auto& t : text)
        ptrs.push_back(t.c_str());
    for (const std::string& f : {at(col::Wewn, "102"), at(col::Wewn, ">101"), at(0, "ALARM"),
                                 at(0, "02-05-2026"), at(col::Czas, "<00:03:00"), std::string()}) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> match(static_cast<std::size_t>(n), 9);
        ASSERT_EQ(VRL_FilterLines(f.c_str(), ptrs.data(), isCall.data(), n, match.data()), VRL_OK);
        int32_t passed = 0;
        for (auto m : match)
            passed += m;
        EXPECT_EQ(passed, filter(f));
    }
    EXPECT_EQ(VRL_FilterLines(nullptr, ptrs.data(), isCall.data(), n, isCall.data()),
              VRL_ERR_ARGUMENT);
}

} // namespace
