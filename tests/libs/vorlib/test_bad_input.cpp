// Any file content, handle, position or index gives a status, never a crash.
#include "report_fixture.h"

#include <random>

namespace {

// One case: a label, the bytes of the readout file, and the status the insert must return.
struct Content {
    const char* name;
    std::string bytes;
    uint8_t status;
};

// A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one 32-bit draw.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

TEST_F(ReportTest, AnyContentLoadsOrIsRefusedWithAStatus) {
    const Content contents[] = {
        {"empty", "", 2},
        {"only NULs", std::string(100000, '\0'), 2},
        {"only line ends and blanks", "\r\n \r\n\n\r\t\r\n", 2},
        {"only a page header", "------\r\n Date  Time  Ext  CO\r\n------\r\n", 2},
        {"binary", randomBytes(300000, 7), 0},
        {"a line of 1 MB", std::string(1 << 20, '7') + "\r\nx\r\n", 0},
        {"one unfinished line", "05/01/26 10:3", 0},
    };
    // Each content goes to the next position whether it loaded or was refused. This works only
    // because a refused file still takes its place; otherwise the next position would be out of
    // range.
    int32_t blocks = 0;
    for (const auto& c : contents) {
        EXPECT_EQ(insert(c.bytes, blocks++), c.status) << c.name;
        // Each line is read into a buffer 8 bytes past VRL_LINE_SIZE, filled with '#' beforehand.
        // Those 8 guard bytes must come back untouched.
        const int32_t n = filter("");
        char buf[VRL_LINE_SIZE + 8];
        for (int32_t i = 0; i < n; ++i) {
            std::memset(buf, '#', sizeof buf);
            ASSERT_EQ(VRL_GetReportLine(handle, buf, i), 0);
            EXPECT_EQ(std::string(buf + VRL_LINE_SIZE, 8), "########") << "wrote past the buffer";
        }
    }
}

TEST_F(ReportTest, UnreadableFileKeepsItsPlace) {
    char missing[] = "/nonexistent/kolvex.arc/20260105/101010.DAT";
    // Neither the missing file nor the directory (the next insert) loads, yet each one still takes
    // a position.
    EXPECT_EQ(VRL_InsertDataBlock(handle, missing, 0), 3);
    std::string folder = dir.string();
    EXPECT_NE(VRL_InsertDataBlock(handle, folder.data(), 1), 0);
    // The two places exist, empty: the next readout goes to position 2.
    EXPECT_EQ(insert("------\r\n05/01/26 10:34   101   01  0221234567  00:02'15\r\n", 2), 0);
    EXPECT_EQ(filter(""), 1);
    // Removing both empty places moves the readout to position 0, and its one line stays in the
    // report.
    EXPECT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
    EXPECT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
    EXPECT_EQ(filter(""), 1);
}

TEST_F(ReportTest, PositionsAndIndexesOutOfRange) {
    std::string path = file("------\r\n05/01/26 10:34   101   01  0221234567  00:02'15\r\n");
    // While there are no blocks, position 0 is the only valid place to insert.
    EXPECT_EQ(VRL_InsertDataBlock(handle, path.data(), 1), 4);
    EXPECT_EQ(VRL_InsertDataBlock(handle, path.data(), -1), 4);
    EXPECT_EQ(VRL_InsertDataBlock(handle, nullptr, 0), 4);
    EXPECT_EQ(VRL_RemoveDataBlock(handle, 0), 4);
    ASSERT_EQ(VRL_InsertDataBlock(handle, path.data(), 0), 0);
    EXPECT_EQ(VRL_RemoveDataBlock(handle, 1), 4);
    EXPECT_EQ(VRL_RemoveDataBlock(handle, -1), 4);
    ASSERT_EQ(filter(""), 1);
    char buf[VRL_LINE_SIZE];
    // After a filter that passes one line, only index 0 is valid; the extremes of int32_t are
    // refused too.
    for (int32_t index : {1, -2, INT32_MAX, INT32_MIN})
        EXPECT_EQ(VRL_GetReportLine(handle, buf, index), 4) << index;
    EXPECT_EQ(VRL_GetReportLine(handle, nullptr, 0), 4);
    int32_t count = 7;
    // A refused filter call still sets the count to 0; the earlier 7 must not survive.
    EXPECT_EQ(VRL_Filter(handle, nullptr, &count), 4);
    EXPECT_EQ(count, 0);
    char empty[] = "";
    EXPECT_EQ(VRL_Filter(handle, empty, nullptr), 4);
}

TEST(Handles, ZeroClosedAndUnknownHandlesGiveAStatus) {
    const int32_t closed = VRL_Open();
    ASSERT_NE(closed, 0);
    VRL_Close(closed);
    char path[] = "x";
    char buf[VRL_LINE_SIZE];
    int32_t count = 5;
    // Handle 0, a closed handle, a negative handle and one never given out are all refused by
    // every call. This covers the heading index, and closing them does no harm.
    for (int32_t h : {0, closed, -1, 123456789}) {
        EXPECT_EQ(VRL_InsertDataBlock(h, path, 0), 4);
        EXPECT_EQ(VRL_RemoveDataBlock(h, 0), 4);
        EXPECT_EQ(VRL_Filter(h, path, &count), 4);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(VRL_GetReportLine(h, buf, 0), 4);
        EXPECT_EQ(VRL_GetReportLine(h, buf, VRL_HEADING_LINE), 4);
        VRL_Close(h);
    }
    const int32_t next = VRL_Open();
    EXPECT_NE(next, closed) << "a closed handle is never given out again";
    VRL_Close(next);
}

TEST(Version, MajorAndMinor) {
    uint8_t major = 0, minor = 9;
    int32_t rest = 5;
    // The out values are set to something other than what is expected beforehand, so the call must
    // really write them.
    EXPECT_EQ(VRL_GetVersion(&major, &minor, &rest), 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(VRL_GetVersion(nullptr, &minor, &rest), 4);
}

TEST(DateToLong, GrowsStrictlyWithDateAndTime) {
    struct T {
        int32_t y;
        uint8_t mo, d, h, mi, s;
    };
    const T ascending[] = {
        {INT32_MIN, 0, 0, 0, 0, 0},
        {-1, 12, 31, 23, 59, 59},
        {0, 0, 0, 0, 0, 0},
        {1999, 12, 31, 23, 59, 59},
        {2000, 1, 1, 0, 0, 0},
        {2000, 1, 1, 0, 0, 1},
        {2000, 1, 1, 0, 1, 0},
        {2000, 1, 1, 1, 0, 0},
        {2000, 1, 2, 0, 0, 0},
        {2000, 2, 0, 0, 0, 0},
        {2000, 2, 31, 0, 0, 0},
        {2000, 13, 0, 0, 0, 0}, // impossible dates
        {2000, 255, 255, 255, 255, 255},
        {2001, 0, 0, 0, 0, 0},
        {4000000, 1, 1, 0, 0, 0},
    };
    // Each pair of neighbours must compare strictly less, including impossible field values such
    // as month 13 or 255 in every field. Both sort below the following year.
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        const T& a = ascending[i - 1];
        const T& b = ascending[i];
        EXPECT_LT(VRL_DateToLong(a.y, a.mo, a.d, a.h, a.mi, a.s),
                  VRL_DateToLong(b.y, b.mo, b.d, b.h, b.mi, b.s))
            << i;
    }
    // At the top year only non-decreasing order is required, so equal results are allowed there.
    EXPECT_LE(VRL_DateToLong(INT32_MAX - 1, 1, 1, 0, 0, 0),
              VRL_DateToLong(INT32_MAX, 1, 1, 0, 0, 0));
}

} // namespace
