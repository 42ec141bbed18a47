// Blocks in the order of their positions, and a record cut between two readouts.
#include "report_fixture.h"

namespace {

// One readout record for day `day` of May 2026, with the number left-aligned in 26 columns and a
// CRLF at the end. The date is written day first, so day 2 is reported as 02-05-2026.
std::string tda(int day, const char* number) {
    char buf[100];
    std::snprintf(buf, sizeof buf, "%02d/05/26 10:34   101   01  %-26s     00:02'15\r\n", day,
                  number);
    return buf;
}

TEST_F(ReportTest, BlocksStayInTheOrderOfTheirPositions) {
    const std::string head = "------\r\n";
    // Positions index the current block list. Trace: [333]; 111/112 at 0 gives [111, 333]; 555 at
    // 2 gives [111, 333, 555]; 444 at 2 gives [111, 333, 444, 555].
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
    // Any change to the blocks drops the earlier filter result, so no line can be read until the
    // next filter runs.
    EXPECT_EQ(line(0), "<none>");
    EXPECT_EQ(filter(""), 2);
}

TEST_F(ReportTest, RecordCutBetweenTwoReadoutsIsOneLine) {
    const std::string cut = tda(2, "222");
    // The record is cut after its first 30 bytes. The head ends block 0 and the rest begins block
    // 1.
    const std::string first = "------\r\n" + tda(1, "111") + cut.substr(0, 30);
    const std::string second = cut.substr(30) + tda(3, "333");
    ASSERT_EQ(insert(first, 0), 0);
    ASSERT_EQ(insert(second, 1), 0);
    auto got = lines();
    // The two pieces join into one report line, the second of three, which keeps the record's date
    // and number and is matched by a Numer filter.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].substr(0, 10), "02-05-2026");
    EXPECT_EQ(got[1].substr(col::Numer, 3), "222");
    EXPECT_EQ(filter(at(col::Numer, "222")), 1);

    // Apart, each piece stays in the report as it came.
    ASSERT_EQ(VRL_RemoveDataBlock(handle, 1), 0);
    got = lines();
    ASSERT_EQ(got.size(), 2u);
    // Without the later block, the head is block 0's unfinished last line, exactly as it came.
    EXPECT_EQ(got[1], cut.substr(0, 30));
    ASSERT_EQ(insert(second, 0), 0);
    got = lines();
    ASSERT_EQ(got.size(), 4u);
    // With the tail placed first, it is a line of its own and nothing is joined. Its text drops
    // the closing CRLF, hence size - 32.
    EXPECT_EQ(got[0], cut.substr(30, cut.size() - 32));
    EXPECT_EQ(got[1].substr(col::Numer, 3), "333");
    EXPECT_EQ(got[3], cut.substr(0, 30));
}

TEST_F(ReportTest, WholeLastRecordWithoutLineEndIsNotJoined) {
    // Block 0's last record is whole but lacks its CRLF. It stays its own line rather than joining
    // block 1's first record, so there are 3 lines.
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
    // The header is cut after 12 bytes, and neither piece becomes a report line: only the two
    // records are counted.
    ASSERT_EQ(insert(header.substr(12) + tda(2, "222"), 1), 0);
    EXPECT_EQ(filter(""), 2);
}

} // namespace

namespace {

// Readouts loaded side by side give the blocks, statuses and report of
// loading them one after another: a record cut between two of them joined,
// a missing and an empty file in their places, each block's own date order.
TEST_F(ReportTest, ReadoutsLoadedTogetherGiveTheReportOfOneAtATime) {
    const std::string cut = tda(2, "222");
    // 20000 records per file. One of these files goes into the day folder 20260510.
    const auto bigger = [](int day) { // enough lines to be read by stretches when alone
        std::string out = "------\r\n";
        for (int i = 0; i < 20000; ++i)
            out += tda(day, std::to_string(100000 + i).c_str());
        return out;
    };
    std::vector<std::string> paths = {
        file("------\r\n" + tda(1, "111") + cut.substr(0, 30)),
        file(cut.substr(30) + tda(3, "333")),
        (dir / "missing.dat").string(),
        file(""),
        file("------\r\n05/13/26 10:34   101   01  444                            00:02'15\r\n"),
        file(bigger(7)),
        file(bigger(8), "20260510"),
    };
    // The report is every line of an empty filter, followed by the counts of two filters.
    const auto report = [&] {
        std::vector<std::string> out = lines();
        for (const std::string& f : {std::string(""), at(col::Numer, "1000")})
            out.push_back(std::to_string(filter(f)));
        return out;
    };
    std::vector<uint8_t> alone;
    for (std::size_t i = 0; i < paths.size(); ++i)
        alone.push_back(VRL_InsertDataBlock(handle, paths[i].data(), static_cast<int32_t>(i)));
    const auto expected = report();
    // More than 40000 entries shows that both large files are in the report.
    ASSERT_GT(expected.size(), 40000u);

    VRL_Close(handle);
    handle = VRL_Open();
    // Before a block already there, and into the middle: positions as the caller's.
    ASSERT_EQ(VRL_InsertDataBlock(handle, paths[6].data(), 0), VRL_OK);
    std::vector<char*> ptrs;
    for (std::size_t i = 0; i < 6; ++i)
        ptrs.push_back(paths[i].data());
    // 0xFF in every slot proves that each status is written. The first batch returns the missing
    // file's status and the second the empty file's.
    std::vector<uint8_t> together(6, 0xFF);
    EXPECT_EQ(VRL_InsertDataBlocks(handle, ptrs.data(), 3, 0, together.data()), VRL_ERR_OPEN);
    EXPECT_EQ(VRL_InsertDataBlocks(handle, ptrs.data() + 3, 3, 3, together.data() + 3),
              VRL_ERR_NO_DATA);
    // Block 6's status was VRL_OK, and it is appended last to line up with its position.
    together.push_back(VRL_OK);
    EXPECT_EQ(together, alone);
    EXPECT_EQ(report(), expected);

    // Bad arguments load nothing.
    char* none[] = {nullptr};
    // A null path, a position past the end, a negative count or handle 0 each load nothing. A
    // count of 0 is a no-op that succeeds.
    EXPECT_EQ(VRL_InsertDataBlocks(handle, none, 1, 0, nullptr), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_InsertDataBlocks(handle, ptrs.data(), 1, 99, nullptr), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_InsertDataBlocks(handle, ptrs.data(), -1, 0, nullptr), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_InsertDataBlocks(0, ptrs.data(), 1, 0, nullptr), VRL_ERR_ARGUMENT);
    EXPECT_EQ(VRL_InsertDataBlocks(handle, ptrs.data(), 0, 0, nullptr), VRL_OK);
    EXPECT_EQ(report(), expected);
}

} // namespace
