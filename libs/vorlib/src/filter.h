#pragma once
// The column-aligned filter language. The filter text lies under the report's
// columns; each run of non-blank characters constrains the same columns:
//   ABC   equal without regard to letter case, '?' matches any character
//   !ABC  not equal (the pattern starts at the '!' column, as if it were not there)
//   >X <X the value of the column under the run compared with X: numbers as
//         numbers, dates, times and durations in time order; !>X and !<X negate
// A run that cannot be read as meant is matched literally; nothing fails.

#include "layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlib {

// Columns of records as the filter reads them, made when first asked for:
// column c of record r at text(c) + r * width(c) (a word may be read at any
// field), its side number s (layout.h) at side(s)[r].
// A column kept as codes of its distinct fields.
struct DistinctFields {
    const char* values = nullptr; // count fields of the column's width, then padding
    int count = 0;
    const std::int32_t* sides = nullptr; // the side number of each, columns with one
    const std::uint8_t* codes = nullptr; // a code a record, of codeBytes
    int codeBytes = 1;
};

class RecordColumns {
public:
    virtual const char* text(int column) = 0;
    virtual const std::int32_t* side(int s) = 0;
    // The column as codes, where it is kept so.
    virtual bool distinct(int column, DistinctFields& out) = 0;
    // Numer packed a word a record (block.h), or nullptr; numberAt(r) is
    // record r's field.
    virtual const std::uint64_t* packedNumbers() = 0;
    virtual void numberAt(int r, char* field) = 0;

protected:
    ~RecordColumns() = default;
};

class Filter {
public:
    Filter() = default;
    explicit Filter(std::string_view text);

    bool passesAll() const { return runs_.empty(); }
    // line: len bytes, blanks beyond; isRecord: a report line of a call record.
    bool matchLine(const char* line, int len, bool isRecord) const;
    // n records column by column. codes[c]: the text codes of column c,
    // made here when first needed. mask[r] becomes 1 for a match, 0 otherwise.
    void matchRecords(RecordColumns& cols, int n, std::unique_ptr<TextCodes>* codes,
                      std::uint8_t* mask) const;

    enum class Op { Eq, Gt, Lt };
    struct Operand {
        ColumnType type = ColumnType::Text;
        bool numeric = false;
        double number = 0;
        std::string folded;
    };
    // A part of an equality run that lies inside one column.
    struct Piece {
        int column;
        int offset; // inside the column
        std::string pattern;
        std::vector<std::uint8_t> fold; // 1: compare the upper case of the data
    };
    struct Run {
        int begin = 0, end = 0; // columns of the run in the line
        Op op = Op::Eq;
        bool negate = false;
        std::string pattern; // Eq: upper case, '?' any, compared from `begin`
        // Eq on records: pieces per column, or never matching (a non-'?'
        // character over the blanks between columns or past the line).
        std::vector<Piece> pieces;
        bool recordsNever = false;
        int column = -1; // comparison on records: the column compared
        Operand recordOperand, lineOperand;
    };

private:
    bool matchRun(const Run& run, const char* line, int len, bool isRecord) const;
    std::vector<Run> runs_;
};

} // namespace vorlib
