#pragma once
// Recognition of the call-record print formats, one line at a time.

#include "layout.h"

#include <climits>
#include <cstdint>
#include <string>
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
// Writes a pending date field as dd-mm-yyyy in the given order, and its side
// number. A date impossible in that order is read in another one where it is
// possible (not after limit, a day number, when one is), so no month above 12
// is ever shown; a date no order can read stays as printed, without a number.
void settleDate(char* field, std::int32_t& side, DateOrder order, std::int32_t limit = INT32_MAX);

// Privacy: the last `digits` digits of an external call's Numer become 'X';
// other characters stay and are passed over. An internal call (WEWN) dials
// an extension, which stays. whole: the record's number longer than Numer,
// copied out of its line; it is hidden as well and the column made again
// from it.
void hideDigits(Record& rec, int digits, std::string* whole);

// Days since 1 March of year 0 of a yyyymmdd: only differences are used.
std::int32_t dayNumber(std::int32_t date);

// The last day a readout of this date (yyyymmdd, 0 when unknown) can hold a
// call of, as a day number: one day of slack for a clock set a little
// ahead. INT32_MAX when unknown.
std::int32_t readoutLimit(std::int32_t readout);

// The pending dates of a block vote for the order they are printed in: an
// order under which a date is impossible, or after the readout, loses.
// Among the orders left, the one whose latest call lies closest before the
// readout wins, however long before; day first only where they tie.
struct DateVotes {
    explicit DateVotes(std::int32_t limit = INT32_MAX) : limit(limit) {}
    std::int32_t limit; // readoutLimit
    std::uint32_t bad[4] = {};
    std::int32_t latest[4] = {};
    std::uint32_t dates = 0;
    // Records of a day follow one another: the last date's verdict is kept.
    std::uint64_t lastDate = 0;
    std::uint8_t lastBad = 0; // bit o: impossible or too late in order o
    void add(const char* field);
    // The votes of the block's next stretch of records.
    void merge(const DateVotes& next) {
        for (int o = 0; o < 4; ++o) {
            bad[o] += next.bad[o];
            latest[o] = next.latest[o] > latest[o] ? next.latest[o] : latest[o];
        }
        dates += next.dates;
    }
    DateOrder decide() const;
};

} // namespace vorlib
