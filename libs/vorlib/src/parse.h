#pragma once
// Recognition of the call-record print formats, one line at a time.

#include "layout.h"

#include <cstdint>
#include <string_view>

namespace vorlib {

enum class LineKind {
    Record, // a call record, put into report form
    Skip,   // page title, caption, ruler or blank line of a format: left out
    Other,  // anything else (notices and log-in lines included): kept as it came
};

// The blank-separated words of a line (up to kMax), or the fields of a
// separated format (up to kFields); kept by a caller that parses many lines,
// so that they are not set up for each one.
struct Tokens {
    static constexpr int kMax = 24;
    static constexpr int kFields = 40;
    std::string_view t[kFields];
    int n = 0;
    bool overflow = false;
};

// line holds no line end. rec is filled only for LineKind::Record. With
// DateOrder::Pending a Panasonic date is left as printed (see settleDate).
LineKind parseLine(std::string_view line, Record& rec, DateOrder order);
LineKind parseLine(std::string_view line, Record& rec, Tokens& tokens, DateOrder order);

// A pending date field: nn/nn/nn as printed (the rest of the column blank).
inline bool isPendingDate(const char* field) {
    return field[2] == '/';
}
// Writes a pending date field as dd-mm-yyyy in the given order, and its side number.
void settleDate(char* field, std::int32_t& side, DateOrder order);

// The pending dates of a block vote for the order they are printed in: an
// order under which a date is impossible loses. Where that leaves more than
// one, the readout's date decides only when exactly one order gives a latest
// date not later than the readout and at most kRecentDays before it; day
// first where nothing decides.
struct DateVotes {
    std::uint32_t impossible[4] = {};
    std::int32_t latest[4] = {};
    std::uint32_t dates = 0;
    static constexpr int kRecentDays = 31;
    // Records of a day follow one another: the last date's verdict is kept.
    std::uint64_t lastDate = 0;
    std::uint8_t lastImpossible = 0; // bit o: impossible in order o
    void add(const char* field);
    // The votes of the block's next stretch of records.
    void merge(const DateVotes& next) {
        for (int o = 0; o < 4; ++o) {
            impossible[o] += next.impossible[o];
            latest[o] = next.latest[o] > latest[o] ? next.latest[o] : latest[o];
        }
        dates += next.dates;
    }
    // readout: yyyymmdd, 0 when unknown.
    DateOrder decide(std::int32_t readout) const;
};

} // namespace vorlib
