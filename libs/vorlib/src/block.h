#pragma once
// One readout file loaded as a data block: its call records column by column
// (so that a filter on one column scans contiguous bytes), the lines that are
// not call records, and its first and last lines kept apart, because a record
// can be cut in two between two readouts.

#include "layout.h"
#include "tariff.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vorlib {

// Records of a block, at most kRecordsPerChunk to a chunk (the last one, and
// those of a small file, hold fewer). A readout repeats most of its fields
// (a few extensions, lines, days, durations), so a chunk keeps each column
// as codes into the column's distinct fields in the chunk, each with its
// side number; Godz. mostly as its seconds (clockWord), Numer packed four
// bits a character (packNumber). A record takes some 25 bytes instead of its
// 115 of text and numbers; the report line and a filter's column are made
// from them.
inline constexpr int kRecordsPerChunk = 1 << 16;
// Bytes after a column's text made for a filter, and after a chunk's
// distinct fields, so that a word may be read at any field.
inline constexpr std::size_t kChunkPadding = 16;

// A number longer than Numer: its row in the chunk and the whole number.
struct LongNumber {
    int row;
    std::string text;
};

// Numer in one word: sixteen characters of four bits, the first in the low
// bits; the rest of the column is blank. 0-9 digits, 10-14 the characters
// below, 15 an escape followed by a byte of any other character (low four
// bits first); blanks after the last of the characters. A field that does
// not fit is kept whole beside the records (kRawNumber).
// (X: a digit hidden, hideDigits in parse.h; '.': one the exchange hid).
inline constexpr char kNumberChars[15] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', ' ', '*', '#', 'X', '.'};
inline constexpr std::uint64_t kRawNumber = ~std::uint64_t{0}; // no encoding makes it
bool packNumber(const char* field, std::uint64_t& out);
// Whether a packed word holds an escape (a nibble of 15), kRawNumber too.
inline bool packedEscapes(std::uint64_t v) {
    return (v & (v >> 1) & (v >> 2) & (v >> 3) & 0x1111111111111111ull) != 0;
}
// The Numer field of a packed word other than kRawNumber.
void unpackNumber(std::uint64_t v, char* field);

// A Numer field that does not pack, by row.
struct RawNumber {
    int row;
    char text[kColumns[Numer].width];
};

// A column of a chunk as codes into its distinct fields.
struct FieldCodes {
    int codeBytes = 1;                     // 1 or 2
    int count = 0;                         // distinct fields
    const std::uint8_t* codes = nullptr;   // into Chunk::data, n of them
    std::unique_ptr<char[]> values;        // the distinct fields, width each, padded
    std::unique_ptr<std::int32_t[]> sides; // the side number of each (columns with one)
    int code(int r) const {
        if (codeBytes == 1)
            return codes[r];
        std::uint16_t c;
        std::memcpy(&c, codes + 2 * static_cast<std::ptrdiff_t>(r), sizeof c);
        return c;
    }
};

// The column of each side number.
inline constexpr std::array<int, SideCount> kSideColumn = {Data, Godz, Dzw, Czas, Koszt};

// Godz. mostly follows from its seconds (hh:mm:ss or hh:mm): a clock word
// holds them and the form, or kClockCoded and the field's code among the
// chunk's distinct Godz. fields where it does not.
inline constexpr std::uint32_t kClockCoded = 0x80000000u;
inline constexpr std::uint32_t kClockShort = 1u << 17; // hh:mm, blanks after
// The clock word of a Godz. field and its seconds; kClockCoded where it
// does not follow from them.
inline std::uint32_t clockWord(const char* field, std::int32_t seconds);
// The Godz. field of a clock word other than kClockCoded | code.
inline void clockText(std::uint32_t v, char* out) {
    const unsigned s = v & (kClockShort - 1), h = s / 3600, m = s / 60 % 60, sec = s % 60;
    out[0] = static_cast<char>('0' + h / 10);
    out[1] = static_cast<char>('0' + h % 10);
    out[2] = ':';
    out[3] = static_cast<char>('0' + m / 10);
    out[4] = static_cast<char>('0' + m % 10);
    const bool full = (v & kClockShort) == 0;
    out[5] = full ? ':' : ' ';
    out[6] = full ? static_cast<char>('0' + sec / 10) : ' ';
    out[7] = full ? static_cast<char>('0' + sec % 10) : ' ';
}
inline std::uint32_t clockWord(const char* field, std::int32_t seconds) {
    static_assert(kColumns[Godz].width == 8);
    if (seconds < 0 || seconds >= 86400)
        return kClockCoded;
    std::uint64_t have, full, shortForm;
    char text[8];
    const auto v = static_cast<std::uint32_t>(seconds);
    std::memcpy(&have, field, 8);
    clockText(v, text);
    std::memcpy(&full, text, 8);
    if (have == full)
        return v;
    clockText(v | kClockShort, text);
    std::memcpy(&shortForm, text, 8);
    return have == shortForm ? v | kClockShort : kClockCoded;
}

struct Chunk {
    int n = 0; // records
    // The codes of each column but Godz. and Numer, then Godz.'s clock
    // words, n from clockOffset, then Numer packed, n words from numberOffset.
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t clockOffset = 0, numberOffset = 0;
    std::array<FieldCodes, ColumnCount> fields; // every column but Numer; Godz. where coded
    std::vector<RawNumber> rawNumbers;          // mostly none
    // The chunk's numbers longer than Numer, by row; mostly none.
    std::vector<LongNumber> longNumbers;
    // The whole number of row r where it is longer than Numer; nullptr otherwise.
    const std::string* wholeNumber(int r) const {
        if (longNumbers.empty())
            return nullptr;
        const auto it = std::lower_bound(longNumbers.begin(), longNumbers.end(), r,
                                         [](const LongNumber& l, int row) { return l.row < row; });
        return it != longNumbers.end() && it->row == r ? &it->text : nullptr;
    }
    // Made by the filter on first use (layout.h); the records never change.
    mutable std::array<std::unique_ptr<TextCodes>, ColumnCount> textCodes;

    // Column c (not Godz. or Numer) of row r: its place among the distinct
    // fields, followed by at least kChunkPadding readable bytes.
    const char* field(int c, int r) const {
        return fields[c].values.get() +
               static_cast<std::ptrdiff_t>(fields[c].code(r)) * kColumns[c].width;
    }
    std::uint32_t clock(int r) const {
        std::uint32_t v;
        std::memcpy(&v, data.get() + clockOffset + 4 * static_cast<std::size_t>(r), sizeof v);
        return v;
    }
    // The Godz. field of row r into out (its width).
    void clockField(int r, char* out) const {
        const std::uint32_t v = clock(r);
        if (v & kClockCoded) [[unlikely]]
            std::memcpy(out,
                        fields[Godz].values.get() +
                            static_cast<std::ptrdiff_t>(v & ~kClockCoded) * kColumns[Godz].width,
                        kColumns[Godz].width);
        else
            clockText(v, out);
    }
    std::uint64_t packedNumber(int r) const {
        std::uint64_t v;
        std::memcpy(&v, data.get() + numberOffset + 8 * static_cast<std::size_t>(r), sizeof v);
        return v;
    }
    // The Numer field of row r into out (its width).
    void number(int r, char* out) const;
    // The side number s (see layout.h) of row r: side(SideDuration) is the
    // seconds of "Czas", side(SideCost) its "Koszt" in grosze, kNone where
    // the report shows none. Filters compare these; totals add them up.
    std::int32_t side(Side s, int r) const {
        if (s == SideClock) {
            const std::uint32_t v = clock(r);
            return v & kClockCoded ? fields[Godz].sides[v & ~kClockCoded]
                                   : static_cast<std::int32_t>(v & (kClockShort - 1));
        }
        const FieldCodes& f = fields[static_cast<std::size_t>(kSideColumn[s])];
        return f.sides[f.code(r)];
    }
    // Column c as the fields of every row one after another (n * width
    // bytes, then kChunkPadding zero bytes) into out.
    void columnText(int c, char* out) const;
    // Side number s of every row into out (n of them).
    void sideColumn(Side s, std::int32_t* out) const;
    // The report line of row r; returns its length.
    int formatRow(int r, char* out) const;
};
// Frees what the calling thread keeps for loading (a thread that loads
// keeps it from file to file).
void releaseLoadScratch();

// Maps fresh memory of n bytes at p in one call rather than by a fault for
// every page, in large pages where they fit.
void populate(char* p, std::size_t n);

// A line that is not a call record, in the order of the block's lines.
struct OtherLine {
    std::uint32_t line;   // index among the block's body lines
    std::uint32_t offset; // into Block::otherText
    std::uint16_t length;
};

// The block's other lines in pages that are never moved: one growing array
// would copy all of them, into fresh memory, at every doubling. Only the
// first page grows, so a block of few other lines holds little.
class OtherLines {
public:
    static constexpr int kShift = 12;
    static constexpr std::size_t kPage = std::size_t{1} << kShift;
    void push_back(const OtherLine& o) {
        if (pages_.empty() || pages_.back().size() == kPage) {
            pages_.emplace_back();
            if (pages_.size() > 1)
                pages_.back().reserve(kPage);
        }
        pages_.back().push_back(o);
        ++size_;
    }
    const OtherLine& operator[](std::size_t i) const {
        return pages_[i >> kShift][i & (kPage - 1)];
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::vector<std::vector<OtherLine>> pages_;
    std::size_t size_ = 0;
};

// The texts of other lines, in pieces that are never moved: a growing
// array would copy (and fault in) its whole text again at every doubling.
// Pieces double from 4 kB to 8 MB (large pages fit in those), so a block of
// few other lines holds little; the last piece is cut to its text when the
// block is loaded. An offset is the piece's number (high bits) and the
// place in it; no text crosses a piece's end.
class TextPieces {
public:
    static constexpr int kShift = 23;
    static constexpr std::size_t kLargest = std::size_t{1} << kShift;
    // Room for n bytes (at most kLineSize); returns where they go and their offset.
    char* append(std::size_t n, std::uint32_t& offset) {
        if (pieces_.empty() || used_ + n > size_) {
            if (pieces_.size() >= (std::size_t{1} << (32 - kShift)))
                throw std::bad_alloc(); // beyond the offsets
            const std::size_t size = pieces_.empty()    ? 4096
                                     : size_ < kLargest ? 2 * size_
                                                        : kLargest;
            char* p = static_cast<char*>(std::malloc(size));
            if (!p)
                throw std::bad_alloc();
            pieces_.emplace_back(p);
            size_ = size;
            if (size_ >= kLargest / 8) // a block of many other lines: their text is written at once
                populate(p, size_);
            used_ = 0;
        }
        offset = static_cast<std::uint32_t>(((pieces_.size() - 1) << kShift) | used_);
        char* at = pieces_.back().get() + used_;
        used_ += n;
        return at;
    }
    // The last piece cut to the text in it; nothing more is appended there.
    void trim() {
        if (pieces_.empty() || used_ == size_)
            return;
        if (char* p = static_cast<char*>(std::realloc(pieces_.back().get(), used_ ? used_ : 1))) {
            (void)pieces_.back().release();
            pieces_.back().reset(p);
        }
        size_ = used_;
    }
    // Takes over the pieces of another; returns what to add to its offsets.
    std::uint32_t adopt(TextPieces&& other) {
        if (other.pieces_.empty())
            return 0;
        if (pieces_.size() + other.pieces_.size() > (std::size_t{1} << (32 - kShift)))
            throw std::bad_alloc();
        const auto base = static_cast<std::uint32_t>(pieces_.size() << kShift);
        for (auto& p : other.pieces_)
            pieces_.push_back(std::move(p));
        used_ = other.used_;
        size_ = other.size_;
        other = TextPieces();
        return base;
    }
    const char* at(std::uint32_t offset) const {
        return pieces_[offset >> kShift].get() + (offset & (kLargest - 1));
    }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char, Free>> pieces_;
    std::size_t used_ = 0, size_ = 0;
};

struct Block {
    std::vector<Chunk> chunks;
    DateOrder dateOrder = DateOrder::DMY;
    std::int32_t dateLimit = INT32_MAX; // readoutLimit of the readout's date
    std::uint32_t records = 0;
    std::uint32_t lines = 0; // body lines: records and other lines
    OtherLines others;
    TextPieces otherText;
    // The first whole line and the unfinished last line, not in the body.
    bool hasHead = false, hasTail = false;
    std::string head, tail;
};

// Status of the engine's interface (VRL_OK, VRL_ERR_...). The block is left
// empty unless VRL_OK or VRL_ERR_NO_DATA. The readout's date is its day
// folder's (readoutDate) or, for a file outside the archive (the target
// file), the day of its last change, which is when it was read out.
// threads: how many threads may read stretches of the file side by side;
// 0: as many as pay (see stretchesFor), 1 where files are loaded side by side.
// rules: the tariff and the digits of external numbers shown as X, applied
// to each record as it is stored.
std::uint8_t loadBlock(const char* path, Block& block, unsigned threads = 0,
                       const StoreRules& rules = {});

// The readout's date as yyyymmdd from an archive path (day folder yyyymmdd,
// then the file), folders split by slash or backslash; 0 when it holds none.
std::int32_t readoutDate(const char* path);

// Report form of one stand-alone line: a formatted record, an other line made
// printable, or nothing for a page header. Returns false for nothing.
// whole, if given, gets a record's number where it is longer than Numer
// (empty otherwise); out then holds the number's own characters, unmarked,
// as the filter compares them.
bool lineFor(const std::string& text, std::string& out, bool& isRecord, DateOrder order,
             std::int32_t limit, const StoreRules& rules, std::string* whole = nullptr);

} // namespace vorlib
