#pragma once
// The one report layout: every recognised call record becomes a line of fixed
// columns, whatever exchange printed it, so one filter fits every readout.
// Records are kept without the blanks between columns (see Record).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorlib {

// How a column's values are ordered by the filter's > and <.
enum class ColumnType {
    Date,     // dd-mm-yyyy
    Clock,    // hh:mm or hh:mm:ss, fields from the left
    Duration, // mm:ss or hh:mm:ss, fields from the right
    Money,    // right-aligned, decimal comma
    Text,     // numbers as numbers, otherwise text
};

struct Column {
    const char* heading; // Windows-1250
    int width;
    ColumnType type;
    bool right; // right-aligned
};

enum Col { Data, Godz, Wewn, Linia, Kier, Numer, Dzw, Czas, Koszt, Konto, Kod, ColumnCount };

inline constexpr std::array<Column, ColumnCount> kColumns = {{
    {"Data", 10, ColumnType::Date, false},
    {"Godz.", 8, ColumnType::Clock, false},
    {"Wewn.", 6, ColumnType::Text, false},
    {"Linia", 5, ColumnType::Text, false},
    {"Kier.", 5, ColumnType::Text, false},
    {"Numer", 26, ColumnType::Text, false},
    {"Dzw.", 5, ColumnType::Duration, false},
    {"Czas", 8, ColumnType::Duration, false},
    {"Koszt", 9, ColumnType::Money, true},
    {"Konto", 10, ColumnType::Text, false},
    {"Kod", 3, ColumnType::Text, false},
}};

// Position of each column in a report line (one blank between columns), and
// its offset inside a stored record (no blanks).
struct Geometry {
    std::array<int, ColumnCount> linePos{};
    std::array<int, ColumnCount> recordPos{};
    int lineLength = 0;
    int recordSize = 0;
    // Column under each position of a report line; -1 for the blanks between.
    std::array<signed char, 256> columnAt{};
};

constexpr Geometry makeGeometry() {
    Geometry g;
    int line = 0, rec = 0;
    for (auto& c : g.columnAt)
        c = -1;
    for (int i = 0; i < ColumnCount; ++i) {
        g.linePos[i] = line;
        g.recordPos[i] = rec;
        for (int k = 0; k < kColumns[i].width; ++k)
            g.columnAt[line + k] = static_cast<signed char>(i);
        line += kColumns[i].width + 1;
        rec += kColumns[i].width;
    }
    g.lineLength = line - 1;
    g.recordSize = rec;
    return g;
}

inline constexpr Geometry kGeometry = makeGeometry();
inline constexpr int kRecordSize = kGeometry.recordSize;
inline constexpr int kLineSize = 256; // the report line buffer, NUL not counted

// Copies n bytes, n at most 32, as two fixed-size moves that may overlap:
// field texts are short, and a copy of variable length costs more to start
// than to run.
[[gnu::always_inline]] inline void copyShort(char* d, const char* s, std::size_t n) {
    const auto two = [&](auto w) {
        std::memcpy(d, s, w);
        std::memcpy(d + n - w, s + n - w, w);
    };
    if (n >= 16)
        two(std::integral_constant<std::size_t, 16>());
    else if (n >= 8)
        two(std::integral_constant<std::size_t, 8>());
    else if (n >= 4)
        two(std::integral_constant<std::size_t, 4>());
    else if (n >= 2)
        two(std::integral_constant<std::size_t, 2>());
    else if (n == 1)
        *d = *s;
}

// Numbers kept beside the text of a record, so that comparisons and totals
// need not read the text again. kNone where the column is blank or holds no
// such number (a cost the exchange did not give, units instead of money, a
// clock-change mark): "no cost" is kNone, a cost of zero is 0.
enum Side {
    SideDate,     // yyyymmdd of Data
    SideClock,    // seconds since midnight of Godz.
    SideRing,     // seconds of Dzw.
    SideDuration, // seconds of Czas
    SideCost,     // grosze of Koszt
    SideCount
};
inline constexpr std::int32_t kNone = INT32_MIN;

// The side number of a column, or SideCount for a column that has none.
constexpr int sideOf(int column) {
    return column == Data    ? SideDate
           : column == Godz  ? SideClock
           : column == Dzw   ? SideRing
           : column == Czas  ? SideDuration
           : column == Koszt ? SideCost
                             : SideCount;
}

// A cost computed from a tariff (tariff.h) is shown with this mark in the
// first place of Koszt, the amount right-aligned after it, so it is seen on
// screen and in print and found by the filter.
inline constexpr char kComputedMark = '*';

// How the exchange orders day, month and year in a date like 05/01/26
// (Panasonic prints one of four, as set on the exchange). Pending: the date
// is kept as printed (nn/nn/nn) until its block has decided.
enum class DateOrder : std::uint8_t { Pending, DMY, MDY, YMD, YDM };

// A number longer than Numer is shown cut, this mark in its last place; the
// column keeps the number's own characters there for the filter, and the
// whole number is kept beside the records.
inline constexpr char kCutMark = '>';
// The most of a long number kept: a report line.
inline constexpr std::size_t kLongestNumber = 256;

// One call record in report form, fields side by side without blanks.
struct Record {
    char bytes[kRecordSize];
    std::int32_t side[SideCount];
    // The whole number where it is longer than Numer; it points into the
    // parsed line, so it is copied before the line goes.
    std::string_view whole;
    // Charge units the exchange printed instead of money; -1 for none.
    std::int32_t units;

    void clear() {
        std::memset(bytes, ' ', sizeof bytes);
        for (auto& v : side)
            v = kNone;
        whole = {};
        units = -1;
    }
    char* field(Col c) { return bytes + kGeometry.recordPos[c]; }
    const char* field(Col c) const { return bytes + kGeometry.recordPos[c]; }
    // Text cut to the column's width, aligned as the column is.
    [[gnu::always_inline]] void set(Col c, std::string_view text) {
        const int w = kColumns[c].width;
        if (c == Numer)
            keepWhole(text);
        const int n = static_cast<int>(text.size()) < w ? static_cast<int>(text.size()) : w;
        char* f = field(c);
        std::memset(f, ' ', static_cast<std::size_t>(w));
        static_assert(kColumns[Numer].width <= 32); // the widest column
        copyShort(kColumns[c].right ? f + w - n : f, text.data(), static_cast<std::size_t>(n));
    }
    [[gnu::always_inline]] void keepWhole(std::string_view number) {
        whole = number.size() > static_cast<std::size_t>(kColumns[Numer].width)
                    ? number.substr(0, kLongestNumber)
                    : std::string_view();
    }
};

// Puts the cut mark into the Numer column of a report line.
inline void markCut(char* line) {
    line[kGeometry.linePos[Numer] + kColumns[Numer].width - 1] = kCutMark;
}

// A text column's fields in short codes, for the filter's > and < (made on
// the first such comparison on the column, kept with the records): with few
// distinct fields, each field's number among them (dictionary); otherwise
// what the comparison needs first: kind << 9 | (more than one letter) << 8 |
// first letter (see filter.cpp).
struct TextCodes {
    std::vector<std::uint16_t> code;
    bool dictionary = false;
    std::vector<std::uint64_t> values; // dictionary: the distinct fields' bytes
};

// Writes the report line of a record (with blanks between columns) into out;
// returns its length.
inline int formatRecord(const char* const* fields, char* out) {
    int at = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        if (c > 0)
            out[at++] = ' ';
        std::memcpy(out + at, fields[c], static_cast<std::size_t>(kColumns[c].width));
        at += kColumns[c].width;
    }
    return at;
}

// The headings, each at the start of its column.
inline int formatHeadings(char* out) {
    std::memset(out, ' ', static_cast<std::size_t>(kGeometry.lineLength));
    for (int c = 0; c < ColumnCount; ++c)
        std::memcpy(out + kGeometry.linePos[c], kColumns[c].heading,
                    std::strlen(kColumns[c].heading));
    return kGeometry.lineLength;
}

} // namespace vorlib
