// Blocks in the order of their positions, and a record cut between two readouts.
#include "report_fixture.h"

namespace {

std::string tda(int day, const char* number) {
    char buf[100];
    std::snprintf(buf, sizeof buf, "%02d/05/26 10:34   101   01  %-26s     00:02'15\r\n", day,
                  number);
    return buf;
}

TEST_F(ReportTest, BlocksStayInTheOrderOfTheirPositions) {
    const std::string head = "------\r\n";
    ASSERT_EQ(insert(head + tda(3, "333"), 0), 0);
    ASSERT_EQ(insert(head + tda(1, "111") + tda(1, "112"), 0), 0);
    ASSERT_EQ(insert(head + tda(5, "555"), 2), 0);
    ASSERT_EQ(insert(head + tda(4, "444"), 2), 0);
    auto numbers = [&] {
        std::string out;
        for (const auto& l : lines())
            out += l.substr(col::Numer, 3) + " ";
        return out;
    };
    EXPECT_EQ(numbers(), "111 112 333 444 555 ");
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 2), 0);
    EXPECT_EQ(numbers(), "111 112 333 555 ");
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
    EXPECT_EQ(numbers(), "555 ");
}

TEST_F(ReportTest, LinesWaitForTheNextFilterAfterABlockChange) {
    ASSERT_EQ(insert("------\r\n" + tda(1, "111"), 0), 0);
    ASSERT_EQ(filter(""), 1);
    ASSERT_EQ(insert("------\r\n" + tda(2, "222"), 1), 0);
    EXPECT_EQ(line(0), "<none>");
    EXPECT_EQ(filter(""), 2);
}

TEST_F(ReportTest, RecordCutBetweenTwoReadoutsIsOneLine) {
    const std::string cut = tda(2, "222");
    const std::string first = "------\r\n" + tda(1, "111") + cut.substr(0, 30);
    const std::string second = cut.substr(30) + tda(3, "333");
    ASSERT_EQ(insert(first, 0), 0);
    ASSERT_EQ(insert(second, 1), 0);
    auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].substr(0, 10), "02-05-2026");
    EXPECT_EQ(got[1].substr(col::Numer, 3), "222");
    EXPECT_EQ(filter(at(col::Numer, "222")), 1);

    // Apart, each piece stays in the report as it came.
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 1), 0);
    got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], cut.substr(0, 30));
    ASSERT_EQ(insert(second, 0), 0);
    got = lines();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], cut.substr(30, cut.size() - 32));
    EXPECT_EQ(got[1].substr(col::Numer, 3), "333");
    EXPECT_EQ(got[3], cut.substr(0, 30));
}

TEST_F(ReportTest, WholeLastRecordWithoutLineEndIsNotJoined) {
    ASSERT_EQ(insert("------\r\n" + tda(1, "111").substr(0, tda(1, "111").size() - 2), 0), 0);
    ASSERT_EQ(insert(tda(2, "222") + tda(3, "333"), 1), 0);
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].substr(col::Numer, 3), "111");
    EXPECT_EQ(got[1].substr(col::Numer, 3), "222");
}

} // namespace

namespace {

TEST_F(ReportTest, PageHeaderCutBetweenTwoReadoutsIsLeftOut) {
    const std::string header = " Date     Time    Ext   CO  Dial Number   Ring Duration\r\n";
    ASSERT_EQ(insert("------\r\n" + tda(1, "111") + header.substr(0, 12), 0), 0);
    ASSERT_EQ(insert(header.substr(12) + tda(2, "222"), 1), 0);
    EXPECT_EQ(filter(""), 2);
}

} // namespace
