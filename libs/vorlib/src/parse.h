#pragma once
// Recognition of the call-record print formats, one line at a time.

#include "layout.h"

#include <string_view>

namespace vorlib {

enum class LineKind {
    Record, // a call record, put into report form
    Skip,   // page header, ruler or blank line of a format: left out
    Other,  // anything else: stays in the report as it came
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

// line holds no line end. rec is filled only for LineKind::Record.
LineKind parseLine(std::string_view line, Record& rec);
LineKind parseLine(std::string_view line, Record& rec, Tokens& tokens);

} // namespace vorlib
