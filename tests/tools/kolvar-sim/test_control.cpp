// The emulator's control lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "control.h"

using namespace kolvarsim;

namespace {

// All lines run in order against one Device, so later lines see earlier ones: "get settings" shows
// the accepted sets, and used=1 because 3 filled bytes plus 1 appended fit in one 8-byte cell.
TEST(Control, LinesAndTheirAnswers) {
    Device d(1000);
    const struct {
        const char* line;
        const char* answer; // the start of it
    } cases[] = {
        {"ping", "OK"},
        {"fill hex 414243", "OK 3"},
        {"append hex 44", "OK 1"},
        {"set speed 6", "OK"},
        {"set parity 2", "OK"},
        {"set word7 1", "OK"},
        {"set alarm 85", "OK"},
        {"set version 3.0.5", "OK"},
        {"get settings", "OK speed=6 parity=2 word7=1 alarm=85 version=3.0.5 cells=1000 used=1 "
                         "baud=9600 alarmed=0"},
        {"set speed 7", "ERR"},
        {"set alarm x", "ERR"},
        {"set version 3.0", "ERR"},
        {"set nothing 1", "ERR"},
        {"fault corrupt 2", "ERR"},
        {"fault drop x", "ERR"},
        {"fault bogus", "ERR"},
        {"fault corrupt 0.5", "OK"},
        {"fault drop 10", "OK"},
        {"fault silent", "OK"},
        {"clear silent", "OK"},
        {"fault portmax", "ERR"},
        {"fault portmax 0", "ERR"},
        {"fault portmax 38400", "OK"},
        {"fault refuse", "OK"},
        {"fill hex 4", "ERR"},
        {"fill hex zz", "ERR"},
        {"fill file /nonexistent/x", "ERR"},
        {"fill generate 1000 nosuch", "ERR"},
        {"fill generate 1000 panasonic 7", "OK "},
        {"rate on", "OK"},
        {"rate maybe", "ERR"},
        {"erase", "OK"},
        {"set addrate 100001", "ERR"},
        {"set addrate 20", "OK"},
        {"set addrate 0", "OK"},
        {"stats", "OK frames_in=0"},
        {"", "ERR"},
        {"what", "ERR"},
    };
    for (const auto& c : cases) {
        bool quit = false;
        const std::string a = execute(d, c.line, quit);
        // rfind(answer, 0) == 0 means the reply starts with the expected text, so longer replies
        // such as stats still match.
        EXPECT_EQ(a.rfind(c.answer, 0), 0u) << c.line << " -> " << a;
        EXPECT_FALSE(quit);
    }
    // Only the accepted fault lines left values behind: corrupt 0.5 (not 2), drop 10 (not x),
    // portmax 38400.
    EXPECT_EQ(d.faults.corrupt, 0.5);
    EXPECT_EQ(d.faults.dropAfter, 10);
    EXPECT_EQ(d.faults.portMax, 38400);
    EXPECT_TRUE(d.faults.refuseComPort);
    EXPECT_TRUE(d.realRate);
    bool quit = false;
    // "fault none" resets every fault, shown here by dropAfter going back to -1.
    EXPECT_EQ(execute(d, "fault none", quit), "OK");
    EXPECT_EQ(d.faults.dropAfter, -1);
    EXPECT_EQ(execute(d, "quit", quit), "OK");
    EXPECT_TRUE(quit);
}

// Paths with spaces check that "fill file", "dump" and "added" take the whole rest of the line as
// the path; the process id keeps parallel runs apart.
TEST(Control, FillAndDumpThroughFilesWithSpacesInTheirNames) {
    Device d(1000);
    const std::string in = "/tmp/kolvar sim in " + std::to_string(::getpid());
    const std::string out = "/tmp/kolvar sim out " + std::to_string(::getpid());
    std::ofstream(in, std::ios::binary) << std::string("0123456789", 10);
    bool quit = false;
    EXPECT_EQ(execute(d, "fill file " + in, quit), "OK 10");
    // Ten bytes take two cells, so the dump holds 16 bytes, the last six NUL.
    EXPECT_EQ(execute(d, "dump " + out, quit), "OK 16");
    std::string bytes;
    ASSERT_TRUE(readFile(out, bytes));
    EXPECT_EQ(bytes, std::string("0123456789\0\0\0\0\0\0", 16));
    EXPECT_EQ(execute(d, "dump /nonexistent/dir/x", quit).rfind("ERR", 0), 0u);
    // The records added while running, as they were handed out.
    d.fill("");
    // An add rate of 1000 that started 10 ms ago has about 10 records due, which one tick hands
    // out.
    d.setAddRate(1000, Clock::now() - std::chrono::milliseconds(10));
    d.tick(Clock::now());
    EXPECT_EQ(execute(d, "added " + out, quit), "OK " + std::to_string(d.feed.given().size()));
    ASSERT_TRUE(readFile(out, bytes));
    EXPECT_GE(d.feed.records(), 10u);
    // The added file holds the records unpadded; padding it to whole cells must match memory, e.g.
    // 83 bytes gets (8 - 3) % 8 = 5 NULs for 88, while a multiple of 8 gets none.
    EXPECT_EQ(bytes + std::string((8 - bytes.size() % 8) % 8, '\0'), d.occupied());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace
