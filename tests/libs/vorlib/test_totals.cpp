// Totals and groups of the engine against sums worked out here from the
// report lines themselves.
#include "callgen.h"
#include "report_fixture.h"

#include <chrono>
#include <map>
#include <random>

namespace {

// Six counters that mirror VRL_Totals, with talk and ring in seconds and cost in grosze
// (hundredths). The defaulted == compares all six fields, so a test can EXPECT_EQ an engine result
// against a sum made here. lines counts every report line; calls, talk, ring, cost and noCost
// count only call records.
struct Sum {
    int64_t lines = 0, calls = 0, talk = 0, ring = 0, cost = 0, noCost = 0;
    bool operator==(const Sum&) const = default;
};

// Lets gtest print both sides of a failed Sum comparison, field by field.
std::ostream& operator<<(std::ostream& os, const Sum& s) {
    return os << "{lines " << s.lines << " calls " << s.calls << " talk " << s.talk << " ring "
              << s.ring << " cost " << s.cost << " noCost " << s.noCost << "}";
}

// Brace initialisation is positional, so the fields must follow Sum's order: talkSeconds goes to
// talk and ringSeconds to ring.
Sum fromEngine(const VRL_Totals& t) {
    return {t.lines, t.calls, t.talkSeconds, t.ringSeconds, t.cost, t.noCost};
}

// Strips blanks only. A field of blanks alone gives an empty string rather than an npos-length
// substring.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An empty string is not digits. This is what makes seconds() give 0 for a trimmed-away field or a
// piece cut short.
bool digits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Seconds of "hh:mm:ss" or "mm:ss"; a field without a time ("**:**:**",
// blanks) is 0.
int64_t seconds(const std::string& field) {
    // Trimming first means a field of blanks loops zero times and gives 0.
    const std::string t = trim(field);
    int64_t v = 0;
    // Takes two-digit groups every three characters and skips the separator without checking it.
    // "00:01:05" goes 0, then 0*60+1 = 1, then 1*60+5 = 65; "01:05" also gives 65.
    for (std::size_t at = 0; at < t.size(); at += 3) {
        // Any group that is not two digits, such as "**", makes the whole field 0 rather than a
        // partial sum.
        if (!digits(t.substr(at, 2)))
            return 0;
        v = v * 60 + std::stoi(t.substr(at, 2));
    }
    return v;
}

// A report line of a call record: the date and time where the layout puts them.
bool isRecord(const std::string& l) {
    // Only a 105-character line with dashes at 2 and 5 of Data and colons in Godz and Czas counts
    // as a call. Headers and the inserted ALARM line still count as lines, but add nothing else.
    return l.size() == 105 && l[2] == '-' && l[5] == '-' && l[col::Godz + 2] == ':' &&
           l[col::Czas + 2] == ':' && l[col::Czas + 5] == ':';
}

// Line counting comes before the record check, so lines minus calls is the number of non-record
// lines.
void addLine(Sum& s, const std::string& l) {
    ++s.lines;
    if (!isRecord(l))
        return;
    ++s.calls;
    s.talk += seconds(l.substr(col::Czas, 8));
    s.ring += seconds(l.substr(col::Dzw, 5));
    // An amount of money, or no cost.
    const std::string cost = trim(l.substr(col::Koszt, 9));
    // An amount must be digits, a comma and exactly two digits: "3,20" gives 3*100+20 = 320.
    // Blanks or any other text count as noCost, while "0,00" counts as a cost of 0.
    const auto comma = cost.find(',');
    if (comma == std::string::npos || !digits(cost.substr(0, comma)) || cost.size() != comma + 3 ||
        !digits(cost.substr(comma + 1))) {
        ++s.noCost;
        return;
    }
    s.cost += std::stoll(cost.substr(0, comma)) * 100 + std::stoll(cost.substr(comma + 1));
}

// Each method here reads the handle's lines as filtered by the latest filter() call.
class TotalsTest : public ReportTest {
protected:
    // Uses EXPECT, not ASSERT, so a bad status still returns a Sum: the zero-initialised totals or
    // whatever the engine left in them.
    Sum totals(int32_t first, int32_t count) {
        VRL_Totals t{};
        EXPECT_EQ(VRL_GetTotals(handle, first, count, &t), 0);
        return fromEngine(t);
    }

    // Readouts of the three exchanges, each cut in two so that a record lies
    // across two blocks, with lines that are not call records among them.
    void loadAll() {
        using callgen::Format;
        // Eight blocks go to positions 0 to 7, two per readout, which leaves position 8 free for a
        // later insert.
        int32_t pos = 0;
        for (Format f :
             {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath, Format::Mixed}) {
            callgen::Options o;
            o.format = f;
            o.bytes = 40000;
            o.seed = 7;
            std::string r = callgen::generate(o);
            // The insert point is just past the first newline after a third of the text, so the
            // added line starts a line of its own.
            r.insert(r.find('\n', r.size() / 3) + 1, "ALARM 3 PAMIEC 80%\r\n");
            // The halves go to consecutive positions, so the engine must join the split record
            // back across the block boundary.
            const std::size_t cut = r.size() / 2 + 11;
            // An ASSERT failure here only leaves loadAll; the calling test carries on.
            ASSERT_EQ(insert(r.substr(0, cut), pos++), 0);
            ASSERT_EQ(insert(r.substr(cut), pos++), 0);
        }
    }
};

TEST_F(TotalsTest, TotalsMatchTheReportLinesForEveryFilter) {
    loadAll();
    const std::string filters[] = {
        "",
        at(col::Kier, "WYCH"),
        at(col::Kier, "!WYCH"),
        at(col::Kier, "PRZY"),
        at(col::Kod, "NA"),
        at(col::Wewn, "1??"),
        at(col::Koszt, ">0,50"),
        at(col::Czas, ">00:02:00"),
        at(col::Numer, "0"),
        at(col::Linia, "?"),
        at(0, "ALARM"),
        at(col::Data, "?"
                      "?-01-2026"),
        at(col::Wewn, "ZZZ"),
    };
    // A fixed seed gives the same marks on every run.
    std::mt19937 rng(3);
    int64_t calls = 0, withCost = 0, withoutCost = 0, others = 0;
    for (const std::string& f : filters) {
        SCOPED_TRACE("filter [" + f + "]");
        // filter() gives the count of result lines that line(i) then reads, in report order.
        const int32_t n = filter(f);
        Sum all, marked;
        std::vector<uint8_t> marks(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const std::string l = line(i);
            addLine(all, l);
            Sum one;
            addLine(one, l);
            // Every tenth line alone: what one line is.
            if (i % 10 == 0) {
                // Checks a single-line range against the Sum of that line alone, for every tenth
                // line.
                ASSERT_EQ(totals(i, 1), one) << l;
            }
            // About one line in three is flagged. The engine must sum exactly the flagged ones.
            marks[static_cast<std::size_t>(i)] = rng() % 3 == 0;
            if (marks[static_cast<std::size_t>(i)])
                addLine(marked, l);
        }
        EXPECT_EQ(totals(0, n), all);
        VRL_Totals t{};
        ASSERT_EQ(VRL_GetMarkedTotals(handle, marks.data(), n, &t), 0);
        EXPECT_EQ(fromEngine(t), marked);
        // A part of the result: the sum of its two halves.
        Sum a = totals(0, n / 2), b = totals(n / 2, n - n / 2);
        EXPECT_EQ(a.lines + b.lines, all.lines);
        EXPECT_EQ(a.cost + b.cost, all.cost);
        // Only the unfiltered report supplies the counts checked after the loop.
        if (f.empty()) {
            calls = all.calls;
            withCost = all.calls - all.noCost;
            withoutCost = all.noCost;
            others = all.lines - all.calls;
        }
    }
    // The fixture shows what matters: costs given and not given, other lines.
    EXPECT_GT(calls, 500);
    EXPECT_GT(withCost, 0);
    EXPECT_GT(withoutCost, 0);
    EXPECT_GE(others, 4);
}

// The engine keeps the numbers of the records it has summed: a readout that
// takes the place of another is summed afresh.
TEST_F(TotalsTest, TotalsFollowBlocksThatComeAndGo) {
    // Each readout is removed before the next is inserted at 0, so stale sums of a removed block
    // would show up as a mismatch.
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        callgen::Options o;
        o.format = callgen::Format::Mixed;
        o.bytes = 20000; // one size: the new block may lie where the old one was
        o.seed = seed;
        ASSERT_EQ(insert(callgen::generate(o), 0), 0);
        const int32_t n = filter("");
        Sum all;
        for (int32_t i = 0; i < n; ++i)
            addLine(all, line(i));
        EXPECT_EQ(totals(0, n), all) << seed;
        ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), 0);
    }
}

// Sums are taken a run of one chunk's rows at a time: a readout of more
// than one chunk (65,536 records), runs cut by the filter, by the range's
// ends and by marks of any non-zero value.
TEST_F(TotalsTest, SumsOverReadoutsOfManyChunks) {
    // 8u<<20 is 8,388,608 bytes of generated readout, enough for more than one chunk of records.
    callgen::Options o;
    o.format = callgen::Format::PanasonicTda;
    o.bytes = 8u << 20;
    o.seed = 11;
    ASSERT_EQ(insert(callgen::generate(o), 0), 0);
    std::mt19937 rng(5);
    for (const std::string& f : {std::string(), at(col::Kier, "WYCH")}) {
        SCOPED_TRACE("filter [" + f + "]");
        const int32_t n = filter(f);
        ASSERT_GT(n, f.empty() ? 70000 : 20000); // more than one chunk in all
        // The partial range starts 513 lines in and ends 777 lines before the end, so it is cut at
        // both ends.
        const int32_t from = 513, to = n - 777;
        Sum all, part, marked;
        std::map<std::string, Sum> byExtension, byDay;
        std::vector<uint8_t> marks(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const std::string l = line(i);
            addLine(all, l);
            if (i >= from && i < to)
                addLine(part, l);
            // Half the lines get a random byte from 0 to 255, which may itself be 0. Every
            // non-zero value must count as marked, not just 1.
            const uint8_t m = rng() % 2 ? static_cast<uint8_t>(rng() % 256) : 0;
            marks[static_cast<std::size_t>(i)] = m;
            if (m)
                addLine(marked, l);
            // Only records get group keys: the trimmed extension and the full dd-mm-yyyy date.
            if (isRecord(l)) {
                addLine(byExtension[trim(l.substr(col::Wewn, 6))], l);
                addLine(byDay[l.substr(col::Data, 10)], l);
            }
        }
        EXPECT_EQ(totals(0, n), all);
        EXPECT_EQ(totals(from, to - from), part);
        VRL_Totals t{};
        ASSERT_EQ(VRL_GetMarkedTotals(handle, marks.data(), n, &t), 0);
        EXPECT_EQ(fromEngine(t), marked);
        // The same engine grouping call is checked against each map. Its count and every key's
        // sums must match.
        for (const auto& [by, expected] :
             {std::pair{VRL_BY_EXTENSION, &byExtension}, std::pair{VRL_BY_DAY, &byDay}}) {
            int32_t groups = -1;
            ASSERT_EQ(VRL_Group(handle, by, &groups), 0);
            ASSERT_EQ(groups, static_cast<int32_t>(expected->size()));
            for (int32_t g = 0; g < groups; ++g) {
                char key[VRL_KEY_SIZE];
                ASSERT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
                ASSERT_TRUE(expected->count(key)) << key;
                EXPECT_EQ(fromEngine(t), expected->at(key)) << key;
            }
        }
    }
}

TEST_F(TotalsTest, GroupsMatchTheReportLinesAndAreSortedByKey) {
    loadAll();
    struct Case {
        int32_t by;
        int column, width, from;
    };
    // Each key is the trimmed width characters at column+from. For months, "05-01-2026" yields
    // "01-2026".
    const Case cases[] = {{VRL_BY_EXTENSION, col::Wewn, 6, 0},
                          {VRL_BY_LINE, col::Linia, 5, 0},
                          {VRL_BY_DAY, col::Data, 10, 0},
                          {VRL_BY_MONTH, col::Data, 7, 3}};
    for (const std::string& f : {std::string(), at(col::Kier, "WYCH")}) {
        const int32_t n = filter(f);
        for (const Case& c : cases) {
            SCOPED_TRACE("by " + std::to_string(c.by) + " filter [" + f + "]");
            std::map<std::string, Sum> expected;
            Sum whole;
            for (int32_t i = 0; i < n; ++i) {
                const std::string l = line(i);
                if (!isRecord(l))
                    continue;
                // Keys are built from the filtered lines, so groups must follow the current
                // filter.
                addLine(expected[trim(l.substr(static_cast<std::size_t>(c.column) +
                                                   static_cast<std::size_t>(c.from),
                                               static_cast<std::size_t>(c.width)))],
                        l);
                addLine(whole, l);
            }
            int32_t groups = -1;
            ASSERT_EQ(VRL_Group(handle, c.by, &groups), 0);
            ASSERT_EQ(groups, static_cast<int32_t>(expected.size()));
            Sum sum;
            std::vector<std::string> keys;
            for (int32_t g = 0; g < groups; ++g) {
                char key[VRL_KEY_SIZE];
                VRL_Totals t{};
                ASSERT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
                ASSERT_TRUE(expected.count(key)) << key;
                EXPECT_EQ(fromEngine(t), expected[key]) << key;
                keys.push_back(key);
                sum.lines += t.lines;
                sum.calls += t.calls;
                sum.talk += t.talkSeconds;
                sum.ring += t.ringSeconds;
                sum.cost += t.cost;
                sum.noCost += t.noCost;
            }
            // The group sums added up must equal the sum of all records: no record is missed or
            // counted twice.
            EXPECT_EQ(sum, whole);
            // Key order: numbers as numbers, dates in time order.
            for (std::size_t k = 1; k < keys.size(); ++k) {
                const std::string &p = keys[k - 1], &q = keys[k];
                if (c.by == VRL_BY_DAY) {
                    // dd-mm-yyyy is rearranged to yyyymmdd so that string order is time order:
                    // "31-12-2025" becomes "20251231", which is less than "20260102".
                    EXPECT_LT(p.substr(6) + p.substr(3, 2) + p.substr(0, 2),
                              q.substr(6) + q.substr(3, 2) + q.substr(0, 2));
                } else if (c.by == VRL_BY_MONTH) {
                    // mm-yyyy becomes yyyymm, so "12-2025" sorts before "01-2026".
                    EXPECT_LT(p.substr(3) + p.substr(0, 2), q.substr(3) + q.substr(0, 2));
                } else if (!p.empty() && p.find_first_not_of("0123456789") == std::string::npos &&
                           q.find_first_not_of("0123456789") == std::string::npos) {
                    EXPECT_LE(std::stoll(p), std::stoll(q)) << p << " " << q;
                }
            }
        }
    }
}

// The busy-hours grouping against a count made here: the weekday worked out
// by the standard library from the Data column, the hour from Godz.
TEST_F(TotalsTest, WeekHourGroupsMatchTheReportLines) {
    // The two lines go to position 8, after the eight blocks that loadAll placed.
    loadAll();
    // A call on a Sunday at 23:59 and one on a leap day, beside the generated ones.
    ASSERT_EQ(insert("29/02/24 11:05PM 101  01 5551234 00:00'30 1.00\r\n"
                     "14/01/24 11:59PM 102  01 5551234 00:01'00 2.00\r\n",
                     8),
              0);
    for (const std::string& f : {std::string(), at(col::Kier, "WYCH")}) {
        SCOPED_TRACE("filter [" + f + "]");
        const int32_t n = filter(f);
        std::map<std::string, Sum> expected;
        for (int32_t i = 0; i < n; ++i) {
            const std::string l = line(i);
            if (!isRecord(l))
                continue;
            // The date and hour must all be digits. A record without them is expected under the
            // empty key, not a weekday.
            if (!digits(l.substr(0, 2) + l.substr(3, 2) + l.substr(6, 4) +
                        l.substr(col::Godz, 2))) {
                addLine(expected[""], l); // no date or no time: the empty key
                continue;
            }
            const std::chrono::year_month_day ymd{
                std::chrono::year(std::stoi(l.substr(6, 4))),
                std::chrono::month(static_cast<unsigned>(std::stoi(l.substr(3, 2)))),
                std::chrono::day(static_cast<unsigned>(std::stoi(l.substr(0, 2))))};
            ASSERT_TRUE(ymd.ok()) << l;
            // iso_encoding numbers Monday 1 to Sunday 7, which gives keys such as "4 23".
            const unsigned iso = std::chrono::weekday(std::chrono::sys_days(ymd)).iso_encoding();
            addLine(expected[std::to_string(iso) + " " + l.substr(col::Godz, 2)], l);
        }
        EXPECT_TRUE(expected.count("7 23")); // the Sunday night call
        EXPECT_TRUE(expected.count("4 23")); // 29-02-2024 was a Thursday
        int32_t groups = -1;
        ASSERT_EQ(VRL_Group(handle, VRL_BY_WEEKHOUR, &groups), 0);
        ASSERT_EQ(groups, static_cast<int32_t>(expected.size()));
        std::string last;
        for (int32_t g = 0; g < groups; ++g) {
            char key[VRL_KEY_SIZE];
            VRL_Totals t{};
            ASSERT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
            ASSERT_TRUE(expected.count(key)) << key;
            EXPECT_EQ(fromEngine(t), expected[key]) << key;
            if (g > 0) {
                // Both parts of a key have fixed width, so string order is day-then-hour order,
                // and "" sorts first.
                EXPECT_LT(last, key); // no date first, then Monday, hours in order
            }
            last = key;
        }
    }
}

TEST_F(TotalsTest, GroupKeysInNumericOrderAndMonthsAcrossYears) {
    // KX-TDA lines: date, time, extension, trunk, number, duration, cost.
    const std::string r = "Date     Time   Ext  CO Dial Number\r\n"
                          "31/12/25 10:00AM 99   01 5551234 00:01'05 0.50\r\n"
                          "02/01/26 10:00AM 1001 01 5551234 00:00'30\r\n"
                          "05/01/26 11:00AM 100  02 5551234 00:10'00 1.25\r\n"
                          "03/01/26 09:00AM 99   02 5551234 00:00'05 0.02\r\n";
    ASSERT_EQ(insert(r, 0), 0);
    ASSERT_EQ(filter(""), 4);
    auto groups = [&](int32_t by) {
        int32_t n = 0;
        EXPECT_EQ(VRL_Group(handle, by, &n), 0);
        std::vector<std::pair<std::string, Sum>> out;
        for (int32_t g = 0; g < n; ++g) {
            char key[VRL_KEY_SIZE];
            VRL_Totals t{};
            EXPECT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
            out.emplace_back(key, fromEngine(t));
        }
        return out;
    };
    using G = std::vector<std::pair<std::string, Sum>>;
    // Extension 99 has 65+5 = 70 s and 0,50+0,02 = 52. Extension 1001 printed no cost, so it
    // counts one noCost. "99" comes before "100" by number, not by text.
    EXPECT_EQ(groups(VRL_BY_EXTENSION), (G{{"99", {2, 2, 70, 0, 52, 0}},
                                           {"100", {1, 1, 600, 0, 125, 0}},
                                           {"1001", {1, 1, 30, 0, 0, 1}}}));
    // January has 30+600+5 = 635 s and 125+2 = 127. The December call forms its own earlier group
    // across the year change.
    EXPECT_EQ(groups(VRL_BY_MONTH),
              (G{{"12-2025", {1, 1, 65, 0, 50, 0}}, {"01-2026", {3, 3, 635, 0, 127, 1}}}));
    // 31-12-2025 is the first day group, so 02-01-2026 must be the second.
    EXPECT_EQ(groups(VRL_BY_DAY)[1].first, "02-01-2026");
    EXPECT_EQ(groups(VRL_BY_LINE).size(), 2u);
    // A cost of the exchange is counted even when it is zero; "no cost" is not.
    VRL_Totals t{};
    ASSERT_EQ(VRL_GetTotals(handle, 0, 4, &t), 0);
    // 70+600+30 = 700 s; 50+125+2 = 177. The 1001 call adds to noCost, not to cost.
    EXPECT_EQ(fromEngine(t), (Sum{4, 4, 700, 0, 177, 1}));
}

// Status 4 also clears the outputs: t.lines goes from 99 to 0 and n from 7 to 0.
TEST_F(TotalsTest, BadHandlesAndArgumentsGiveStatus4) {
    ASSERT_EQ(insert("02/01/26 10:00AM 101  01 5551234 00:00'30 1.00\r\n", 0), 0);
    ASSERT_EQ(filter(""), 1);
    VRL_Totals t{};
    char key[VRL_KEY_SIZE];
    int32_t n = 7;
    const uint8_t marks[3] = {1, 1, 1};
    // A handle that was valid once, then closed.
    const int32_t closed = VRL_Open();
    VRL_Close(closed);
    for (int32_t h : {0, -1, closed}) {
        t.lines = 99;
        EXPECT_EQ(VRL_GetTotals(h, 0, 0, &t), 4);
        EXPECT_EQ(t.lines, 0);
        EXPECT_EQ(VRL_GetMarkedTotals(h, marks, 1, &t), 4);
        EXPECT_EQ(VRL_Group(h, VRL_BY_DAY, &n), 4);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(VRL_GetGroup(h, 0, key, &t), 4);
    }
    struct Range {
        int32_t first, count;
        uint8_t status;
    };
    // With one line, first+count may not pass 1. {1,0} is an empty range at the end and is
    // allowed; {2,0} is not. INT32_MAX twice would overflow the sum and is refused.
    for (const Range& r :
         {Range{0, 2, 4}, Range{-1, 1, 4}, Range{1, 1, 4}, Range{0, -1, 4}, Range{2, 0, 4},
          Range{INT32_MAX, INT32_MAX, 4}, Range{1, 0, 0}, Range{0, 1, 0}}) {
        EXPECT_EQ(VRL_GetTotals(handle, r.first, r.count, &t), r.status)
            << r.first << " " << r.count;
    }
    EXPECT_EQ(VRL_GetTotals(handle, 0, 1, nullptr), 4);
    EXPECT_EQ(VRL_GetMarkedTotals(handle, nullptr, 1, &t), 4);
    EXPECT_EQ(VRL_GetMarkedTotals(handle, marks, -1, &t), 4);
    EXPECT_EQ(VRL_GetMarkedTotals(handle, marks, 1, nullptr), 4);
    // Flags past the last line (the viewer's empty row) are ignored.
    ASSERT_EQ(VRL_GetMarkedTotals(handle, marks, 3, &t), 0);
    EXPECT_EQ(t.lines, 1);
    // A null flag array with a count of 0 is accepted and gives empty totals.
    ASSERT_EQ(VRL_GetMarkedTotals(handle, nullptr, 0, &t), 0);
    EXPECT_EQ(t.lines, 0);
    // Only the values from the first grouping to VRL_BY_WEEKHOUR are groupings.
    for (int32_t by : {-1, VRL_BY_WEEKHOUR + 1, INT32_MIN})
        EXPECT_EQ(VRL_Group(handle, by, &n), 4);
    EXPECT_EQ(VRL_Group(handle, VRL_BY_DAY, nullptr), 4);
    // Groups are gone once the lines change.
    ASSERT_EQ(VRL_Group(handle, VRL_BY_DAY, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(VRL_GetGroup(handle, 0, nullptr, &t), 4);
    EXPECT_EQ(VRL_GetGroup(handle, 0, key, nullptr), 4);
    EXPECT_EQ(VRL_GetGroup(handle, 1, key, &t), 4);
    EXPECT_EQ(VRL_GetGroup(handle, -1, key, &t), 4);
    ASSERT_EQ(VRL_GetGroup(handle, 0, key, &t), 0);
    EXPECT_STREQ(key, "02-01-2026");
    // A new filter drops the groups: index 0 then fails and the key comes back empty.
    filter("");
    EXPECT_EQ(VRL_GetGroup(handle, 0, key, &t), 4);
    EXPECT_STREQ(key, "");
    // Totals after an insert and before the next filter: no lines.
    ASSERT_EQ(insert("", 1), 2);
    EXPECT_EQ(VRL_GetTotals(handle, 0, 1, &t), 4);
    EXPECT_EQ(VRL_GetTotals(handle, 0, 0, &t), 0);
}

} // namespace
