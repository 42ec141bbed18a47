#include "block.h"

#include "bytemask.h"
#include "parse.h"
#include "vorlib.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorlib {

namespace {

constexpr std::size_t kMaxLine = 4096; // longer lines are cut: none is a call record

// Bytes the exchange or the line sends that are not text: NUL padding,
// XON/XOFF and form feeds.
constexpr std::array<std::uint8_t, 256> makeClass() {
    std::array<std::uint8_t, 256> t{};
    t[0] = t[0x11] = t[0x13] = t[0x0C] = 1; // dropped
    t['\r'] = 2;
    t['\n'] = 3;
    return t;
}
constexpr std::array<std::uint8_t, 256> kClass = makeClass();

// The first byte of [p, end) that kClass marks, sixteen bytes at a time.
const char* findSpecial(const char* p, const char* end) {
    while (static_cast<std::size_t>(end - p) >= kMaskBytes) {
        for (unsigned m = maskLow(p); m; m &= m - 1) {
            const char* q = p + lowestBit(m);
            if (kClass[static_cast<unsigned char>(*q)])
                return q;
        }
        p += kMaskBytes;
    }
    while (p < end && !kClass[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// Control characters of an other line become '.', tabs blanks; at most a report line.
std::size_t printable(const char* text, std::size_t n, char* out) {
    n = n < static_cast<std::size_t>(kLineSize) ? n : static_cast<std::size_t>(kLineSize);
    // Mostly there is nothing to change: a test sixteen bytes at a time, then a copy.
    bool plain = true;
    std::size_t i = 0;
    for (; i + kMaskBytes <= n && plain; i += kMaskBytes)
        plain = maskControl(text + i) == 0;
    for (; i < n && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c >= 0x20 && c != 0x7F;
    }
    if (plain) {
        std::memcpy(out, text, n);
        return n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c == '\t' ? ' ' : (c < 0x20 || c == 0x7F) ? '.' : static_cast<char>(c);
    }
    return n;
}

// The distinct fields of one column of the chunk being filled, each with
// its code. Open addressing in slots of two words: the field's first bytes,
// and its other bytes with the side number and the code. A field's first
// word holds text, never zero: a zero word is a free slot. A new chunk frees
// the slots used, not the whole table.
class FieldTable {
public:
    void reset() {
        for (std::uint32_t i : used_)
            slots_[i] = Slot();
        used_.clear();
        values_.clear();
        sides_.clear();
    }
    // The code of a field of W bytes (at most 10) with its side number. The
    // field is read in words, masked: 16 bytes from its start lie in its record.
    template <int W> [[gnu::always_inline]] int code(const char* field, std::int32_t side) {
        static_assert(W <= 10);
        constexpr std::uint64_t maskA = W >= 8 ? ~0ull : (1ull << (8 * W)) - 1;
        constexpr std::uint64_t maskB = W <= 8 ? 0 : (1ull << (8 * (W - 8))) - 1;
        std::uint64_t a, b = 0;
        std::memcpy(&a, field, 8);
        a &= maskA;
        if constexpr (W > 8) {
            std::memcpy(&b, field + 8, 8);
            b &= maskB;
        }
        b |= std::uint64_t{static_cast<std::uint32_t>(side)} << 32;
        if (slots_.empty())
            grow();
        std::size_t i = slotOf(a, b);
        for (;;) {
            const Slot& s = slots_[i];
            if (s.a == 0)
                break;
            if (s.a == a && (s.b & ~kCodeBits) == b)
                return static_cast<int>((s.b & kCodeBits) >> 16);
            i = (i + 1) & (slots_.size() - 1);
        }
        const auto c = static_cast<int>(sides_.size());
        slots_[i] = {a, b | static_cast<std::uint64_t>(c) << 16};
        used_.push_back(static_cast<std::uint32_t>(i));
        values_.insert(values_.end(), field, field + W);
        sides_.push_back(side);
        if (used_.size() * 2 > slots_.size())
            grow();
        return c;
    }
    int count() const { return static_cast<int>(sides_.size()); }
    const std::vector<char>& values() const { return values_; }
    const std::vector<std::int32_t>& sides() const { return sides_; }

private:
    static constexpr std::uint64_t kCodeBits = 0xFFFF0000ull; // a chunk has at most 65536 fields
    static_assert(kRecordsPerChunk <= 65536);
    struct Slot {
        std::uint64_t a = 0, b = 0;
    };
    std::size_t slotOf(std::uint64_t a, std::uint64_t b) const {
        return static_cast<std::size_t>(((a ^ std::rotl(b, 29)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 512 : slots_.size() * 2);
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        used_.clear();
        for (const Slot& s : old) {
            if (s.a == 0)
                continue;
            std::size_t i = slotOf(s.a, s.b & ~kCodeBits);
            while (slots_[i].a != 0)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
            used_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<Slot> slots_;
    int shift_ = 64;
    std::vector<std::uint32_t> used_; // the slots taken
    std::vector<char> values_;
    std::vector<std::int32_t> sides_;
};

// What a thread fills a chunk in: kept from chunk to chunk and file to file,
// as fresh memory costs its zeroing (see releaseLoadScratch).
struct LoadScratch {
    std::array<FieldTable, ColumnCount> tables;
    std::array<std::vector<std::uint16_t>, ColumnCount> codes;
    std::vector<std::uint32_t> clocks;
    std::vector<std::uint64_t> numbers;
    std::size_t rows = 0; // room in codes, clocks and numbers
    void room(std::size_t n) {
        if (n <= rows)
            return;
        rows = std::min<std::size_t>(std::max<std::size_t>(n, 2 * rows), kRecordsPerChunk);
        for (auto& c : codes)
            c.resize(rows);
        clocks.resize(rows);
        numbers.resize(rows);
    }
};
thread_local std::unique_ptr<LoadScratch> tScratch;

// Records are parsed into a small staging area that stays in the first-level
// cache, then coded column by column into the chunk being filled.
class Loader {
public:
    // first: the text starts the file, so its first line is the block's head.
    // rules: the tariff and the digits hidden, applied to each record.
    Loader(Block& b, bool first, std::int32_t limit, const StoreRules& rules)
        : b_(b), headTaken_(!first), rules_(rules), votes_(limit) {
        if (!tScratch)
            tScratch = std::make_unique<LoadScratch>();
        s_ = tScratch.get();
        for (FieldTable& t : s_->tables)
            t.reset();
    }

    void line(const char* p, std::size_t n) {
        n = n < kMaxLine ? n : kMaxLine;
        if (!headTaken_) {
            headTaken_ = b_.hasHead = true;
            b_.head.assign(p, n);
            return;
        }
        Record& rec = stage_[staged_];
        switch (parseLine(std::string_view(p, n), rec, tokens_, DateOrder::Pending)) {
        case LineKind::Skip:
            return;
        case LineKind::Record:
            if (isPendingDate(rec.field(Data)))
                votes_.add(rec.field(Data));
            if (!rec.whole.empty()) // a stage never spans two chunks
                longNumbers_.push_back({filled_ + staged_, std::string(rec.whole)});
            if (rules_.tariff)
                rules_.tariff->price(rec);
            if (rules_.hide > 0)
                hideDigits(rec, rules_.hide,
                           rec.whole.empty() ? nullptr : &longNumbers_.back().text);
            if (++staged_ == kStage)
                unstage();
            break;
        case LineKind::Other: {
            std::uint32_t at = 0;
            char* text = b_.otherText.append(n < kLineSize ? n : kLineSize, at);
            const std::size_t len = printable(p, n, text);
            b_.others.push_back({b_.lines, at, static_cast<std::uint16_t>(len)});
            break;
        }
        }
        if (++b_.lines >= 0x3FFFFFFFu)
            throw std::bad_alloc(); // beyond the line numbers of a report
    }

    // The last chunk, which may be short.
    void finish() {
        unstage();
        if (filled_ > 0)
            push();
        b_.otherText.trim();
    }

    // The pending dates of the records seen.
    const DateVotes& votes() const { return votes_; }

private:
    static constexpr int kStage = 64;
    static_assert(kRecordsPerChunk % kStage == 0);

    void unstage() {
        if (staged_ == 0)
            return;
        s_->room(static_cast<std::size_t>(filled_) + std::size_t{kStage});
        code(std::make_index_sequence<ColumnCount>());
        std::uint64_t* numbers = s_->numbers.data() + filled_;
        for (int r = 0; r < staged_; ++r) {
            const char* f = stage_[r].field(Numer);
            if (!packNumber(f, numbers[r])) {
                numbers[r] = kRawNumber;
                RawNumber raw;
                raw.row = filled_ + r;
                std::memcpy(raw.text, f, sizeof raw.text);
                rawNumbers_.push_back(raw);
            }
        }
        filled_ += staged_;
        staged_ = 0;
        if (filled_ == kRecordsPerChunk)
            push();
    }

    // Every column but Numer, each as codes of its distinct fields.
    template <std::size_t... C> void code(std::index_sequence<C...>) { (column<C>(), ...); }
    template <std::size_t C> void column() {
        if constexpr (C == Godz) {
            FieldTable& t = s_->tables[C];
            std::uint32_t* out = s_->clocks.data() + filled_;
            for (int r = 0; r < staged_; ++r) {
                const Record& rec = stage_[r];
                const char* f = rec.field(Godz);
                std::uint32_t v = clockWord(f, rec.side[SideClock]);
                if (v == kClockCoded)
                    v |= static_cast<std::uint32_t>(
                        t.template code<kColumns[Godz].width>(f, rec.side[SideClock]));
                out[r] = v;
            }
        } else if constexpr (C != Numer) {
            constexpr int w = kColumns[C].width;
            constexpr int side = sideOf(C);
            FieldTable& t = s_->tables[C];
            std::uint16_t* out = s_->codes[C].data() + filled_;
            static_assert(kGeometry.recordPos[C] + 16 <= sizeof(Record));
            for (int r = 0; r < staged_; ++r) {
                const Record& rec = stage_[r];
                out[r] = static_cast<std::uint16_t>(t.template code<w>(
                    rec.field(static_cast<Col>(C)), side < SideCount ? rec.side[side] : 0));
            }
        }
    }

    // The chunk filled, in memory of its size: codes of one byte where the
    // column has at most 256 distinct fields.
    void push() {
        Chunk c;
        c.n = filled_;
        const auto n = static_cast<std::size_t>(filled_);
        std::array<std::size_t, ColumnCount> at{};
        std::size_t size = 0;
        for (int k = 0; k < ColumnCount; ++k) {
            if (k == Numer || k == Godz)
                continue;
            c.fields[k].codeBytes = s_->tables[k].count() <= 256 ? 1 : 2;
            at[k] = size;
            size += n * static_cast<std::size_t>(c.fields[k].codeBytes);
        }
        c.clockOffset = (size + 7) & ~std::size_t{7};
        c.numberOffset = (c.clockOffset + 4 * n + 7) & ~std::size_t{7};
        size = c.numberOffset + 8 * n;
        c.data.reset(new std::uint8_t[size]);
        populate(reinterpret_cast<char*>(c.data.get()), size);
        for (int k = 0; k < ColumnCount; ++k) {
            if (k == Numer)
                continue;
            FieldCodes& f = c.fields[k];
            std::uint8_t* out = c.data.get() + at[k];
            const std::uint16_t* in = s_->codes[k].data();
            if (k == Godz) {
                out = nullptr; // clock words instead, below
            } else if (f.codeBytes == 1) {
                for (std::size_t r = 0; r < n; ++r)
                    out[r] = static_cast<std::uint8_t>(in[r]);
            } else {
                std::memcpy(out, in, 2 * n);
            }
            f.codes = out;
            const FieldTable& t = s_->tables[k];
            const std::size_t bytes = t.values().size();
            f.count = t.count();
            f.values.reset(new char[bytes + kChunkPadding]);
            std::memset(f.values.get() + bytes, 0, kChunkPadding);
            if (bytes == 0)
                continue; // Godz. all by its seconds
            std::memcpy(f.values.get(), t.values().data(), bytes);
            if (sideOf(k) < SideCount) {
                f.sides.reset(new std::int32_t[t.sides().size()]);
                std::memcpy(f.sides.get(), t.sides().data(),
                            t.sides().size() * sizeof(std::int32_t));
            }
        }
        std::memcpy(c.data.get() + c.clockOffset, s_->clocks.data(), 4 * n);
        std::memcpy(c.data.get() + c.numberOffset, s_->numbers.data(), 8 * n);
        c.rawNumbers = std::move(rawNumbers_);
        rawNumbers_.clear();
        c.longNumbers = std::move(longNumbers_);
        longNumbers_.clear();
        b_.chunks.push_back(std::move(c));
        b_.records += static_cast<std::uint32_t>(filled_);
        filled_ = 0;
        for (FieldTable& t : s_->tables)
            t.reset();
    }

    Block& b_;
    LoadScratch* s_;
    Record stage_[kStage];
    int staged_ = 0;
    int filled_ = 0; // records of the chunk being filled
    Tokens tokens_;
    bool headTaken_;
    StoreRules rules_;
    DateVotes votes_;
    std::vector<LongNumber> longNumbers_; // of the chunk being filled
    std::vector<RawNumber> rawNumbers_;   // of the chunk being filled
};

// The dates kept as printed, written in the order the block shows.
void settleDates(Block& b, const DateVotes& votes) {
    b.dateOrder = votes.decide();
    if (votes.dates == 0)
        return;
    // Each distinct date of a chunk once.
    constexpr int w = kColumns[Data].width;
    for (Chunk& c : b.chunks) {
        FieldCodes& f = c.fields[Data];
        for (int i = 0; i < f.count; ++i) {
            char* date = f.values.get() + static_cast<std::ptrdiff_t>(i) * w;
            if (isPendingDate(date))
                settleDate(date, f.sides[i], b.dateOrder, b.dateLimit);
        }
    }
}

} // namespace

void releaseLoadScratch() {
    tScratch.reset();
}

namespace {

constexpr std::array<std::uint8_t, 256> makeNibbles() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t)
        v = 15;
    for (int i = 0; i < 15; ++i)
        t[static_cast<unsigned char>(kNumberChars[i])] = static_cast<std::uint8_t>(i);
    return t;
}
constexpr std::array<std::uint8_t, 256> kNibble = makeNibbles();

} // namespace

namespace {

bool packAny(const char* field, std::uint64_t& out) {
    constexpr int w = kColumns[Numer].width;
    int len = w;
    while (len > 0 && field[len - 1] == ' ')
        --len;
    std::uint64_t v = 0;
    int k = 0; // nibbles used
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        const std::uint64_t n = kNibble[c];
        if (n < 15) {
            if (k == 16)
                return false;
            v |= n << (4 * k++);
        } else {
            if (k > 13)
                return false;
            v |= std::uint64_t{15} << (4 * k) | (std::uint64_t{c} & 15u) << (4 * k + 4) |
                 std::uint64_t{c} >> 4 << (4 * k + 8);
            k += 3;
        }
    }
    for (; k < 16; ++k)
        v |= std::uint64_t{10} << (4 * k); // blanks
    out = v;
    return true;
}

} // namespace

// Mostly a number of digits: its first sixteen characters, in one pass
// without branches, and blanks after them.
bool packNumber(const char* field, std::uint64_t& out) {
    std::uint64_t v = 0;
    unsigned escapes = 0;
    for (int i = 0; i < 16; ++i) {
        const std::uint64_t n = kNibble[static_cast<unsigned char>(field[i])];
        escapes |= n == 15;
        v |= n << (4 * i);
    }
    static_assert(kColumns[Numer].width == 26);
    std::uint64_t rest1, rest2;
    std::memcpy(&rest1, field + 16, 8);
    std::memcpy(&rest2, field + 18, 8);
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if (!escapes && rest1 == kBlanks && rest2 == kBlanks) {
        out = v;
        return true;
    }
    return packAny(field, out);
}

void unpackNumber(std::uint64_t v, char* field) {
    constexpr int w = kColumns[Numer].width;
    if (!packedEscapes(v)) {
        // Mostly digits and blanks: eight characters a word at once, one
        // to a byte; bytes of 11 to 14 one at a time.
        static_assert(std::endian::native == std::endian::little);
        for (int half = 0; half < 2; ++half) {
            std::uint64_t b = (v >> (32 * half)) & 0xFFFFFFFFull;
            b = (b | b << 16) & 0x0000FFFF0000FFFFull;
            b = (b | b << 8) & 0x00FF00FF00FF00FFull;
            b = (b | b << 4) & 0x0F0F0F0F0F0F0F0Full;
            // A byte of 10 or more gets its high bit; no carry crosses bytes.
            const std::uint64_t tenOrMore = (b + 0x7676767676767676ull) & 0x8080808080808080ull;
            const std::uint64_t overTen = (b + 0x7575757575757575ull) & 0x8080808080808080ull;
            if (overTen) {
                for (int i = 0; i < 8; ++i)
                    field[8 * half + i] = kNumberChars[(b >> (8 * i)) & 15];
                continue;
            }
            // '0' + digit; 10 ('0' + 10) less 0x1A is the blank.
            b += 0x3030303030303030ull - (tenOrMore >> 7) * 0x1A;
            std::memcpy(field + 8 * half, &b, 8);
        }
        std::memset(field + 16, ' ', w - 16);
        return;
    }
    std::memset(field, ' ', w);
    int at = 0;
    for (int k = 0; k < 16; ++k) {
        const unsigned n = static_cast<unsigned>(v >> (4 * k)) & 15u;
        if (n < 15) {
            field[at++] = kNumberChars[n];
        } else {
            field[at++] =
                static_cast<char>((v >> (4 * k + 4) & 15u) | (v >> (4 * k + 8) & 15u) << 4);
            k += 2;
        }
    }
}

void Chunk::number(int r, char* out) const {
    const std::uint64_t v = packedNumber(r);
    if (v != kRawNumber) [[likely]] {
        unpackNumber(v, out);
        return;
    }
    const auto it = std::lower_bound(rawNumbers.begin(), rawNumbers.end(), r,
                                     [](const RawNumber& n, int row) { return n.row < row; });
    std::memcpy(out, it->text, sizeof it->text);
}

namespace {

// Column C of every row, one after another; the width a constant.
template <int C> void copyColumn(const Chunk& c, char* out) {
    constexpr int w = kColumns[C].width;
    const FieldCodes& f = c.fields[C];
    const char* values = f.values.get();
    if (f.codeBytes == 1) {
        for (int r = 0; r < c.n; ++r, out += w)
            std::memcpy(out, values + static_cast<std::ptrdiff_t>(f.codes[r]) * w, w);
    } else {
        for (int r = 0; r < c.n; ++r, out += w)
            std::memcpy(out, values + static_cast<std::ptrdiff_t>(f.code(r)) * w, w);
    }
}

template <std::size_t... C>
void copyColumn(const Chunk& c, int column, char* out, std::index_sequence<C...>) {
    ((C == static_cast<std::size_t>(column) && C != Numer && C != Godz ? copyColumn<C>(c, out)
                                                                       : void()),
     ...);
}

template <std::size_t... C>
void formatFields(const Chunk& c, int r, char* out, std::index_sequence<C...>) {
    ((C != Numer && C != Godz ? std::memcpy(out + kGeometry.linePos[C], c.field(C, r),
                                            static_cast<std::size_t>(kColumns[C].width))
                              : nullptr),
     ...);
    c.clockField(r, out + kGeometry.linePos[Godz]);
    ((C > 0 ? void(out[kGeometry.linePos[C] - 1] = ' ') : void()), ...);
}

} // namespace

void Chunk::columnText(int c, char* out) const {
    if (c == Numer) {
        constexpr int w = kColumns[Numer].width;
        for (int r = 0; r < n; ++r)
            number(r, out + static_cast<std::ptrdiff_t>(r) * w);
    } else if (c == Godz) {
        constexpr int w = kColumns[Godz].width;
        for (int r = 0; r < n; ++r)
            clockField(r, out + static_cast<std::ptrdiff_t>(r) * w);
    } else {
        copyColumn(*this, c, out, std::make_index_sequence<ColumnCount>());
    }
    std::memset(out + static_cast<std::ptrdiff_t>(n) * kColumns[c].width, 0, kChunkPadding);
}

void Chunk::sideColumn(Side s, std::int32_t* out) const {
    if (s == SideClock) {
        // Mostly no Godz. field is coded: the seconds of every word, in
        // whole vectors, then the coded ones where there are any.
        const std::uint8_t* words = data.get() + clockOffset;
        for (int r = 0; r < n; ++r) {
            std::uint32_t v;
            std::memcpy(&v, words + 4 * static_cast<std::size_t>(r), sizeof v);
            out[r] = static_cast<std::int32_t>(v & (kClockShort - 1));
        }
        if (fields[Godz].count > 0) {
            for (int r = 0; r < n; ++r)
                out[r] = side(s, r);
        }
        return;
    }
    const FieldCodes& f = fields[static_cast<std::size_t>(kSideColumn[s])];
    const std::int32_t* sides = f.sides.get();
    if (f.codeBytes == 1) {
        for (int r = 0; r < n; ++r)
            out[r] = sides[f.codes[r]];
    } else {
        for (int r = 0; r < n; ++r)
            out[r] = sides[f.code(r)];
    }
}

int Chunk::formatRow(int r, char* out) const {
    formatFields(*this, r, out, std::make_index_sequence<ColumnCount>());
    number(r, out + kGeometry.linePos[Numer]);
    if (!longNumbers.empty() && wholeNumber(r))
        markCut(out);
    return kGeometry.lineLength;
}

// Large pages give fewer faults, and fewer address translations when lines
// are read; where the system cannot, the faults do it.
void populate(char* p, std::size_t n) {
    const auto range = [&](std::uintptr_t page, auto advise) {
        const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
        const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
        if (e > b)
            advise(reinterpret_cast<void*>(b), e - b);
    };
#ifdef MADV_HUGEPAGE
    range(2u << 20, [](void* a, std::size_t len) { madvise(a, len, MADV_HUGEPAGE); });
#endif
#ifdef MADV_POPULATE_WRITE
    range(4096, [](void* a, std::size_t len) { madvise(a, len, MADV_POPULATE_WRITE); });
#endif
    (void)range;
}

std::int32_t readoutDate(const char* path) {
    // The last folder of the path: yyyymmdd, a possible date.
    const char* end = path + std::strlen(path);
    const char* file = end;
    while (file > path && file[-1] != '/' && file[-1] != '\\')
        --file;
    if (file - path < 9)
        return 0;
    const char* day = file - 9;
    if (day > path && day[-1] != '/' && day[-1] != '\\')
        return 0;
    std::int32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        if (day[i] < '0' || day[i] > '9')
            return 0;
        v = v * 10 + (day[i] - '0');
    }
    const int m = v / 100 % 100, d = v % 100;
    return m >= 1 && m <= 12 && d >= 1 && d <= 31 && v / 10000 >= 1970 ? v : 0;
}

bool lineFor(const std::string& text, std::string& out, bool& isRecord, DateOrder order,
             std::int32_t limit, const StoreRules& rules, std::string* whole) {
    if (whole)
        whole->clear();
    Record rec;
    switch (parseLine(text, rec, DateOrder::Pending)) {
    case LineKind::Skip:
        return false;
    case LineKind::Record: {
        if (isPendingDate(rec.field(Data)))
            settleDate(rec.field(Data), rec.side[SideDate], order, limit);
        if (rules.tariff)
            rules.tariff->price(rec);
        std::string number(rec.whole);
        if (rules.hide > 0)
            hideDigits(rec, rules.hide, number.empty() ? nullptr : &number);
        const char* fields[ColumnCount];
        for (int c = 0; c < ColumnCount; ++c)
            fields[c] = rec.field(static_cast<Col>(c));
        char buf[kLineSize];
        const int len = formatRecord(fields, buf);
        if (whole)
            *whole = std::move(number);
        out.assign(buf, static_cast<std::size_t>(len));
        isRecord = true;
        return true;
    }
    case LineKind::Other:
        break;
    }
    char buf[kLineSize];
    out.assign(buf, printable(text.data(), text.size(), buf));
    isRecord = false;
    return true;
}

namespace {

// Reads [at, end) of the file, or a stream to its end (at = -1).
class Source {
public:
    Source(int fd, off_t at, off_t end) : fd_(fd), at_(at), end_(end) {}
    // Bytes read into buf (0 at the end); -1 for a read error.
    ssize_t read(char* buf, std::size_t cap) {
        if (at_ >= 0 && end_ >= 0)
            cap = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(cap), end_ - at_));
        if (cap == 0)
            return 0;
        for (;;) {
            const ssize_t got = at_ < 0 ? ::read(fd_, buf, cap) : ::pread(fd_, buf, cap, at_);
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0 && at_ >= 0)
                at_ += got;
            return got;
        }
    }

private:
    int fd_;
    off_t at_, end_; // end_ -1: to the end of the file
};

// One stretch of the file read into its own block. A stretch other than the
// last ends just after a line end, so each starts as a line starts.
struct Stretch {
    Stretch(std::int32_t limit, const StoreRules& rules) : votes(limit), rules(rules) {}
    Block block;
    DateVotes votes;
    StoreRules rules;
    std::uint8_t status = VRL_OK;
};

void readStretch(Source src, std::size_t bytes, bool first, Stretch& out) {
    try {
        Loader loader(out.block, first, out.votes.limit, out.rules);
        // Fresh pages cost a fault each: no more buffer than the stretch needs.
        constexpr std::size_t kMostBuffer = std::size_t{1} << 20;
        const std::size_t bufBytes = bytes < kMostBuffer ? bytes + 1 : kMostBuffer;
        std::unique_ptr<char[]> buf(new char[bufBytes]);
        std::string carry; // a line not finished in the buffer
        bool lineOpen = false, afterCr = false;
        ssize_t got;
        while ((got = src.read(buf.get(), bufBytes)) > 0) {
            const char* p = buf.get();
            const char* end = p + got;
            while (p < end) {
                // The text up to the next special byte.
                const char* q = findSpecial(p, end);
                if (q > p) {
                    afterCr = false;
                    lineOpen = true;
                    if (q < end && kClass[static_cast<unsigned char>(*q)] >= 2 && carry.empty()) {
                        loader.line(p, static_cast<std::size_t>(q - p)); // whole line in the buffer
                        lineOpen = false;
                        afterCr = *q == '\r';
                        p = q + 1;
                        if (afterCr && p < end && *p == '\n') { // its LF: nothing more
                            afterCr = false;
                            ++p;
                        }
                        continue;
                    }
                    const std::size_t room = kMaxLine > carry.size() ? kMaxLine - carry.size() : 0;
                    carry.append(p, std::min(room, static_cast<std::size_t>(q - p)));
                }
                if (q == end)
                    break;
                const std::uint8_t k = kClass[static_cast<unsigned char>(*q)];
                if (k >= 2 && !(k == 3 && afterCr && !lineOpen)) {
                    loader.line(carry.data(), carry.size());
                    carry.clear();
                    lineOpen = false;
                }
                if (k >= 2)
                    afterCr = k == 2;
                p = q + 1;
            }
        }
        if (got < 0) {
            out.status = VRL_ERR_DISK;
            return;
        }
        if (lineOpen) {
            out.block.hasTail = true;
            out.block.tail = carry;
        }
        loader.finish();
        out.votes = loader.votes();
    } catch (const std::bad_alloc&) {
        out.status = VRL_ERR_MEMORY;
    }
}

// A stretch below this is not worth a thread of its own.
constexpr off_t kStretchBytes = 512 << 10;
constexpr unsigned kMostStretches = 16;

// How many stretches to read side by side: one per processor, for a large
// file. VORLIB_THREADS=n sets it (1: one at a time), whatever the size.
unsigned stretchesFor(off_t size) {
    if (const char* set = std::getenv("VORLIB_THREADS"); set && *set) {
        const long n = std::strtol(set, nullptr, 10);
        return n < 1                                   ? 1u
               : n > static_cast<long>(kMostStretches) ? kMostStretches
                                                       : static_cast<unsigned>(n);
    }
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    const off_t fit = size / kStretchBytes;
    return static_cast<unsigned>(std::clamp<off_t>(fit, 1, std::min(cpus, kMostStretches)));
}

// Where a stretch may start at or after from: just after a CR or LF. A LF
// or dropped bytes that follow a CR and would have joined its line end then
// make at most an empty line, and empty lines are left out anyway. -1 when
// there is none within reach of from.
off_t lineStartFrom(int fd, off_t from, off_t size) {
    constexpr std::size_t kWindow = 4096;
    constexpr off_t kReach = 1 << 20;
    char buf[kWindow];
    for (off_t at = from; at < size && at < from + kReach; at += kWindow) {
        ssize_t got;
        do
            got =
                ::pread(fd, buf, static_cast<std::size_t>(std::min<off_t>(kWindow, size - at)), at);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return -1;
        for (ssize_t i = 0; i < got; ++i)
            if (buf[i] == '\r' || buf[i] == '\n')
                return at + i + 1;
    }
    return -1;
}

// The stretches' blocks, in file order, as one.
void join(Block& into, DateVotes& votes, std::vector<Stretch>& parts) {
    into = std::move(parts[0].block);
    votes = parts[0].votes;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Block& b = parts[i].block;
        const std::uint32_t textBase = into.otherText.adopt(std::move(b.otherText));
        for (std::size_t k = 0; k < b.others.size(); ++k) {
            OtherLine o = b.others[k];
            o.line += into.lines;
            o.offset += textBase;
            into.others.push_back(o);
        }
        for (Chunk& c : b.chunks)
            into.chunks.push_back(std::move(c));
        into.records += b.records;
        into.lines += b.lines;
        if (into.lines >= 0x3FFFFFFFu)
            throw std::bad_alloc(); // beyond the line numbers of a report
        into.hasTail = b.hasTail;
        into.tail = std::move(b.tail);
        votes.merge(parts[i].votes);
        b = Block();
    }
}

} // namespace

std::uint8_t loadBlock(const char* path, Block& block, unsigned threads, const StoreRules& rules) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return VRL_ERR_OPEN;
    std::uint8_t status = VRL_OK;
    try {
        struct stat st {};
        const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        std::int32_t readout = readoutDate(path);
        std::tm changed{};
        if (readout == 0 && sized && localtime_r(&st.st_mtime, &changed))
            readout =
                (changed.tm_year + 1900) * 10000 + (changed.tm_mon + 1) * 100 + changed.tm_mday;
        // Stretches of a regular file are read side by side; the last one
        // reads on to the end, should the file have grown.
        std::vector<off_t> starts{0};
        if (sized) {
            const unsigned n = threads == 1 ? 1u : stretchesFor(st.st_size);
            for (unsigned i = 1; i < n; ++i) {
                const off_t from = std::max(st.st_size / n * i, starts.back());
                const off_t at = lineStartFrom(fd, from, st.st_size);
                if (at > starts.back() && at < st.st_size)
                    starts.push_back(at);
            }
        }
        const std::int32_t limit = readoutLimit(readout);
        std::vector<Stretch> parts;
        parts.reserve(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i)
            parts.emplace_back(limit, rules);
        const auto read = [&](std::size_t i) {
            const bool last = i + 1 == starts.size();
            const off_t end = last ? -1 : starts[i + 1];
            const std::size_t bytes = !sized ? SIZE_MAX
                                      : last ? static_cast<std::size_t>(st.st_size - starts[i])
                                             : static_cast<std::size_t>(end - starts[i]);
            readStretch(Source(fd, sized ? starts[i] : -1, end), bytes, i == 0, parts[i]);
        };
        std::vector<std::thread> threads;
        std::vector<std::size_t> here{0};
        for (std::size_t i = 1; i < parts.size(); ++i) {
            try {
                threads.emplace_back(read, i);
            } catch (const std::system_error&) {
                here.push_back(i); // no thread to be had: read it here
            }
        }
        for (std::size_t i : here)
            read(i);
        for (std::thread& t : threads)
            t.join();
        for (const Stretch& s : parts)
            if (s.status != VRL_OK && status == VRL_OK)
                status = s.status;
        if (status == VRL_OK) {
            DateVotes votes(limit);
            join(block, votes, parts);
            block.dateLimit = limit;
            settleDates(block, votes);
        }
    } catch (const std::bad_alloc&) {
        status = VRL_ERR_MEMORY;
    }
    ::close(fd);
    if (status != VRL_OK) {
        block = Block();
        return status;
    }
    std::string out;
    bool isRecord;
    const DateOrder order = block.dateOrder;
    const std::int32_t limit = block.dateLimit;
    const bool empty = block.lines == 0 &&
                       !(block.hasHead && lineFor(block.head, out, isRecord, order, limit, {})) &&
                       !(block.hasTail && lineFor(block.tail, out, isRecord, order, limit, {}));
    return empty ? VRL_ERR_NO_DATA : VRL_OK;
}

} // namespace vorlib
