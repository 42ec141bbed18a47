#pragma once
// Sums and groups over report lines: counts, talk and ring seconds, cost in
// grosze. Integers only: money and time summed in floating point drift.

#include <cstdint>
#include <string>

namespace vorlib {

struct Totals {
    std::int64_t lines = 0;
    std::int64_t calls = 0;
    std::int64_t talkSeconds = 0;
    std::int64_t ringSeconds = 0;
    std::int64_t cost = 0;   // grosze, over the calls that have one
    std::int64_t noCost = 0; // calls whose exchange gave no cost

    Totals& operator+=(const Totals& o) {
        lines += o.lines;
        calls += o.calls;
        talkSeconds += o.talkSeconds;
        ringSeconds += o.ringSeconds;
        cost += o.cost;
        noCost += o.noCost;
        return *this;
    }
};

// WeekHour: the day of the week and the hour of the call ("1 08": Monday,
// 8:00-8:59), for a map of busy hours.
enum class GroupBy : std::int32_t { Extension, Line, Day, Month, WeekHour };

struct Group {
    std::string key; // as the report shows it; a month as mm-yyyy
    Totals totals;
};

// The numbers of one call record.
struct CallValues {
    std::int32_t talk = 0, ring = 0, cost = 0;
    bool hasCost = false;
};

// The numbers of a call record kept as report text (a record cut in two
// between readouts), read from its fields as the totals read them.
CallValues textValues(const char* line);

} // namespace vorlib
