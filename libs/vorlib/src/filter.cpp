#include "filter.h"

#include "block.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlib {

namespace {

constexpr std::array<unsigned char, 256> makeUpper() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'a'; i <= 'z'; ++i)
        t[i] = static_cast<unsigned char>(i - 32);
    // Windows-1250: š ś ť ž ź, ł ą ş ľ ż, and the block of accented letters.
    const int pairs[][2] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
                            {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF}};
    for (const auto& p : pairs)
        t[p[0]] = static_cast<unsigned char>(p[1]);
    for (int i = 0xE0; i <= 0xFE; ++i)
        if (i != 0xF7)
            t[i] = static_cast<unsigned char>(i - 0x20);
    return t;
}
constexpr std::array<unsigned char, 256> kUpperTable = makeUpper();

using sv = std::string_view;

sv trimBlanks(sv s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool digitsOnly(sv s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<double> toNumber(sv s) {
    s = trimBlanks(s);
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        s.remove_prefix(1);
    }
    const std::size_t p = s.find_first_of(".,");
    const sv whole = s.substr(0, p);
    const sv frac = p == sv::npos ? sv() : s.substr(p + 1);
    if (!digitsOnly(whole) || whole.size() > 15 || (p != sv::npos && !digitsOnly(frac)))
        return std::nullopt;
    double v = 0;
    for (char c : whole)
        v = v * 10 + (c - '0');
    double scale = 0.1;
    for (char c : frac.substr(0, 15)) {
        v += (c - '0') * scale;
        scale /= 10;
    }
    return neg ? -v : v;
}

// Numbers split by one of seps, at most `max` of them, each of 1-4 digits.
int fields(sv s, const char* seps, int* out, int max, int* widths = nullptr) {
    int n = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || std::strchr(seps, s[i])) {
            const sv f = s.substr(b, i - b);
            if (n == max || !digitsOnly(f) || f.size() > 4)
                return 0;
            if (widths)
                widths[n] = static_cast<int>(f.size());
            out[n++] = static_cast<int>(*toNumber(f));
            b = i + 1;
        }
    }
    return n;
}

std::optional<double> dateKey(sv s) {
    int f[3], w[3];
    if (fields(trimBlanks(s), "-./", f, 3, w) != 3)
        return std::nullopt;
    int y = f[2], m = f[1], d = f[0];
    if (w[0] == 4) {
        y = f[0];
        d = f[2];
    } else if (w[2] == 2) {
        y += y < 70 ? 2000 : 1900;
    }
    return y * 10000.0 + m * 100 + d;
}

std::optional<double> spanKey(sv s, bool fromLeft) {
    int f[3];
    const int n = fields(trimBlanks(s), ":'", f, 3);
    if (n == 0 || (n == 1 && fromLeft && trimBlanks(s).size() > 2))
        return std::nullopt;
    double v = 0;
    for (int i = 0; i < 3; ++i) {
        const int k = fromLeft ? (i < n ? f[i] : 0) : (i >= 3 - n ? f[i - (3 - n)] : 0);
        v = v * 60 + k;
    }
    return v;
}

std::optional<double> keyOf(ColumnType type, sv s) {
    switch (type) {
    case ColumnType::Date:
        return dateKey(s);
    case ColumnType::Clock:
        return spanKey(s, true);
    case ColumnType::Duration:
        return spanKey(s, false);
    default:
        return toNumber(s);
    }
}

std::string folded(sv s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(kUpperTable[static_cast<unsigned char>(c)]);
    return out;
}

// The operand read as a value of the given type; nullopt when it cannot be.
std::optional<Filter::Operand> readOperand(sv text, ColumnType type) {
    Filter::Operand o;
    o.type = type;
    if (text.empty())
        return std::nullopt;
    if (type == ColumnType::Text) {
        const auto n = toNumber(text);
        o.numeric = n.has_value();
        o.number = n.value_or(0);
        o.folded = folded(text);
        return o;
    }
    const auto k = keyOf(type, text);
    if (!k)
        return std::nullopt;
    o.numeric = true;
    o.number = *k;
    return o;
}

// The type an operand shows by itself, for lines outside the columns.
ColumnType shapeOf(sv text) {
    if (dateKey(text) && text.find_first_of("-./") != sv::npos && text.find(':') == sv::npos)
        return ColumnType::Date;
    if (text.find(':') != sv::npos && spanKey(text, true))
        return ColumnType::Clock;
    return ColumnType::Text;
}

// -1, 0, 1; 2 when the value cannot be compared with the operand.
int compare(const Filter::Operand& o, sv value) {
    value = trimBlanks(value);
    // The mark of a computed cost is no part of its amount.
    if (o.type == ColumnType::Money && !value.empty() && value[0] == kComputedMark)
        value = trimBlanks(value.substr(1));
    if (o.type == ColumnType::Text) {
        if (o.numeric) {
            if (const auto n = toNumber(value))
                return *n < o.number ? -1 : *n > o.number ? 1 : 0;
        }
        if (value.empty())
            return 2;
        const std::size_t n = std::min(value.size(), o.folded.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char a = kUpperTable[static_cast<unsigned char>(value[i])];
            const unsigned char b = static_cast<unsigned char>(o.folded[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return value.size() < o.folded.size() ? -1 : value.size() > o.folded.size() ? 1 : 0;
    }
    const auto k = keyOf(o.type, value);
    if (!k)
        return 2;
    return *k < o.number ? -1 : *k > o.number ? 1 : 0;
}

bool decide(Filter::Op op, int cmp) {
    if (cmp == 2)
        return false;
    return op == Filter::Op::Gt ? cmp > 0 : cmp < 0;
}

void buildPieces(Filter::Run& run) {
    for (int i = 0; i < static_cast<int>(run.pattern.size()); ++i) {
        const char p = run.pattern[static_cast<std::size_t>(i)];
        if (p == '?')
            continue;
        const int at = run.begin + i;
        const int col =
            at < kGeometry.lineLength ? kGeometry.columnAt[static_cast<std::size_t>(at)] : -1;
        if (col < 0) {
            run.recordsNever = true; // records hold a blank there
            run.pieces.clear();
            return;
        }
        const int off = at - kGeometry.linePos[static_cast<std::size_t>(col)];
        if (run.pieces.empty() || run.pieces.back().column != col) {
            run.pieces.push_back({col, off, {}, {}});
        }
        auto& piece = run.pieces.back();
        while (piece.offset + static_cast<int>(piece.pattern.size()) < off) {
            piece.pattern += '?';
            piece.fold.push_back(0);
        }
        const unsigned char u = static_cast<unsigned char>(p);
        piece.pattern += p;
        // A byte with a case pair is compared by its upper case.
        bool hasPair = false;
        for (int c = 0; c < 256 && !hasPair; ++c)
            hasPair = c != u && kUpperTable[static_cast<std::size_t>(c)] == u;
        piece.fold.push_back(hasPair ? 1 : 0);
    }
}

int two(const char* p) {
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9'
               ? (p[0] - '0') * 10 + (p[1] - '0')
               : -1;
}

// The key of a date, time or duration field as the engine writes it
// (dd-mm-yyyy, hh:mm[:ss], mm:ss, hh:mm:ss); false for anything else.
bool fieldKey(ColumnType type, const char* p, int w, double& key) {
    if (type == ColumnType::Date) {
        const int d = two(p), m = two(p + 3), c = two(p + 6), y = two(p + 8);
        if (w != 10 || d < 0 || m < 0 || c < 0 || y < 0 || p[2] != '-' || p[5] != '-')
            return false;
        key = (c * 100 + y) * 10000.0 + m * 100 + d;
        return true;
    }
    if (type != ColumnType::Clock && type != ColumnType::Duration)
        return false;
    int fields[3], n = 0;
    for (int at = 0; at + 1 < w && n < 3; at += 3) {
        const int v = two(p + at);
        if (v < 0)
            break;
        fields[n++] = v;
        if (at + 2 < w && p[at + 2] != ':')
            break;
    }
    if (n < 2)
        return false;
    for (int at = 3 * n - 1; at < w; ++at)
        if (p[at] != ' ')
            return false;
    key = 0;
    for (int i = 0; i < 3; ++i) {
        const int v = type == ColumnType::Clock ? (i < n ? fields[i] : 0)
                                                : (i >= 3 - n ? fields[i - (3 - n)] : 0);
        key = key * 60 + v;
    }
    return true;
}

// out[r] &= whether record r's field of the piece's column matches the
// piece (does not, with neg 1). Rows already out are passed over eight at a
// time: a later run of a filter reads only the fields that still count.
void scanPiece(const Filter::Piece& piece, const char* column, int n, std::uint8_t* out,
               std::uint8_t neg) {
    const int w = kColumns[static_cast<std::size_t>(piece.column)].width;
    // The positions that constrain anything, and their bytes.
    int at[kLineSize];
    unsigned char want[kLineSize], fold[kLineSize];
    int k = 0;
    for (std::size_t j = 0; j < piece.pattern.size(); ++j) {
        if (piece.pattern[j] == '?')
            continue;
        at[k] = piece.offset + static_cast<int>(j);
        want[k] = static_cast<unsigned char>(piece.pattern[j]);
        fold[k++] = piece.fold[j];
    }
    const auto* d = reinterpret_cast<const unsigned char*>(column);
    // Within 8 bytes and with no letters beyond ASCII (whose cases differ in
    // one bit): one masked 64-bit comparison a record. Chunks are padded so
    // the load never leaves them.
    bool wordSized = k > 0 && at[k - 1] - at[0] < 8;
    std::uint64_t wantBits = 0, maskBits = 0;
    for (int j = 0; j < k && wordSized; ++j) {
        unsigned char m = 0xFF;
        if (fold[j]) {
            wordSized = want[j] >= 'A' && want[j] <= 'Z';
            m = 0xDF;
        }
        const int shift = 8 * (at[j] - at[0]);
        wantBits |= std::uint64_t{want[j]} << shift;
        maskBits |= std::uint64_t{m} << shift;
    }
    if (wordSized && std::endian::native == std::endian::little) {
        d += at[0];
        const auto one = [&](int r) {
            std::uint64_t v;
            std::memcpy(&v, d + static_cast<std::ptrdiff_t>(r) * w, sizeof v);
            out[r] &= static_cast<std::uint8_t>(((v ^ wantBits) & maskBits) == 0) ^ neg;
        };
        int r = 0;
        for (; r + 8 <= n; r += 8) {
            std::uint64_t live;
            std::memcpy(&live, out + r, sizeof live);
            if (live == 0)
                continue;
            for (int j = 0; j < 8; ++j)
                one(r + j);
        }
        for (; r < n; ++r)
            one(r);
        return;
    }
    for (int r = 0; r < n; ++r, d += w) {
        if (!out[r])
            continue;
        std::uint8_t ok = 1;
        for (int j = 0; j < k && ok; ++j)
            ok = (fold[j] ? kUpperTable[d[at[j]]] : d[at[j]]) == want[j];
        out[r] = ok ^ neg;
    }
}

// out[r] &= the verdict v on record r's distinct field, ^ neg.
void mapCodes(const DistinctFields& f, const std::uint8_t* v, int n, std::uint8_t* out,
              std::uint8_t neg) {
    if (f.codeBytes == 1) {
        for (int r = 0; r < n; ++r)
            out[r] &= v[f.codes[r]] ^ neg;
    } else {
        for (int r = 0; r < n; ++r) {
            std::uint16_t c;
            std::memcpy(&c, f.codes + 2 * static_cast<std::ptrdiff_t>(r), sizeof c);
            out[r] &= v[c] ^ neg;
        }
    }
}

// scanPiece over a column kept as codes of its distinct fields: each
// distinct field is matched once.
void scanDistinct(const Filter::Piece& piece, const DistinctFields& f, int n, std::uint8_t* out,
                  std::uint8_t neg) {
    static thread_local std::vector<std::uint8_t> ok;
    ok.assign(static_cast<std::size_t>(f.count) + 8, 1);
    scanPiece(piece, f.values, f.count, ok.data(), 0);
    mapCodes(f, ok.data(), n, out, neg);
}

// scanPiece over Numer kept packed (see packNumber): a word of digits is
// compared as it is, in its nibbles; other words are unpacked.
void scanNumbers(const Filter::Piece& piece, const std::uint64_t* packed, RecordColumns& cols,
                 int n, std::uint8_t* out, std::uint8_t neg) {
    // Nibbles of the constrained places, where all are among the first
    // sixteen and of the packed characters; otherwise no plain word matches.
    bool plain = true;
    std::uint64_t want = 0, mask = 0;
    for (std::size_t j = 0; j < piece.pattern.size(); ++j) {
        const char p = piece.pattern[j];
        if (p == '?')
            continue;
        const int at = piece.offset + static_cast<int>(j);
        const char* k = std::find(std::begin(kNumberChars), std::end(kNumberChars), p);
        if (at >= 16 || k == std::end(kNumberChars)) {
            plain = false;
            break;
        }
        want |= static_cast<std::uint64_t>(k - std::begin(kNumberChars)) << (4 * at);
        mask |= std::uint64_t{15} << (4 * at);
    }
    for (int r = 0; r < n; ++r) {
        if (!out[r])
            continue;
        const std::uint64_t v = packed[r];
        if (!packedEscapes(v)) [[likely]] {
            out[r] = static_cast<std::uint8_t>(plain && ((v ^ want) & mask) == 0) ^ neg;
            continue;
        }
        char field[kColumns[Numer].width + kChunkPadding] = {};
        cols.numberAt(r, field);
        std::uint8_t m = 1;
        scanPiece(piece, field, 1, &m, neg);
        out[r] = m;
    }
}

// Text codes (layout.h). A column of few distinct fields (the narrow ones:
// extension, trunk, direction, code) numbers them, and a comparison is
// worked out once for each. Otherwise a field's code is its kind and its
// first letter, which settle most comparisons without reading the field:
constexpr int kBlankKind = 0;  // no text: neither more nor less
constexpr int kIntKind = 1;    // 1 + L: digits only, L of them after leading zeros
constexpr int kTextKind = 17;  // no number: compared as text
constexpr int kOtherKind = 18; // a number of another form, or a leading blank: compare()
constexpr int kDictionaryMax = 256;

void makeTextCodes(const char* column, int w, int n, TextCodes& out) {
    out.code.resize(static_cast<std::size_t>(n));
    const auto* d = reinterpret_cast<const unsigned char*>(column);
    if (w <= 8) {
        // Chunks are padded: a word may be read at any field.
        const std::uint64_t keep = w == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * w)) - 1;
        constexpr int kBits = 10; // four slots a value at most
        std::int16_t slot[1 << kBits];
        std::fill(std::begin(slot), std::end(slot), -1);
        out.values.clear();
        bool fits = true;
        for (int r = 0; r < n && fits; ++r) {
            std::uint64_t key;
            std::memcpy(&key, d + static_cast<std::ptrdiff_t>(r) * w, sizeof key);
            key &= keep;
            std::size_t h = (key * 0x9E3779B97F4A7C15ull) >> (64 - kBits);
            while (slot[h] >= 0 && out.values[static_cast<std::size_t>(slot[h])] != key)
                h = (h + 1) & ((1u << kBits) - 1);
            if (slot[h] < 0) {
                if (static_cast<int>(out.values.size()) == kDictionaryMax) {
                    fits = false;
                    break;
                }
                slot[h] = static_cast<std::int16_t>(out.values.size());
                out.values.push_back(key);
            }
            out.code[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(slot[h]);
        }
        if (fits) {
            out.dictionary = true;
            return;
        }
        out.values.clear();
        out.values.shrink_to_fit();
    }
    out.dictionary = false;
    for (int r = 0; r < n; ++r, d += w) {
        int kind = kBlankKind;
        int k = 0;
        while (k < w && d[k] >= '0' && d[k] <= '9')
            ++k;
        int rest = k;
        while (rest < w && d[rest] == ' ')
            ++rest;
        if (d[0] == ' ') {
            kind = rest == w ? kBlankKind : kOtherKind;
        } else if (k > 0 && k <= 15 && rest == w) {
            int zeros = 0;
            while (zeros < k && d[zeros] == '0')
                ++zeros;
            kind = kIntKind + (k - zeros);
        } else {
            kind = toNumber(sv(reinterpret_cast<const char*>(d), static_cast<std::size_t>(w)))
                       ? kOtherKind
                       : kTextKind;
        }
        const unsigned char first = kind == kBlankKind ? 0 : kUpperTable[d[0]];
        int len = w;
        while (len > 0 && d[len - 1] == ' ')
            --len;
        const int longer = len > 1 ? 1 : 0;
        out.code[static_cast<std::size_t>(r)] =
            static_cast<std::uint16_t>(kind << 9 | longer << 8 | first);
    }
}

// The operand as a whole number of digits (nd of them after leading zeros),
// for numbers among text fields.
struct WholeOperand {
    bool whole = false;
    char digits[24] = {};
    int nd = 0;
    explicit WholeOperand(const Filter::Operand& o) {
        whole = o.numeric && o.number >= 0 && o.number < 1e15 &&
                o.number == static_cast<double>(static_cast<std::int64_t>(o.number));
        if (whole && o.number >= 1)
            nd = std::snprintf(digits, sizeof digits, "%lld",
                               static_cast<long long>(static_cast<std::int64_t>(o.number)));
    }
};

// compare()'s verdict for each code of a column, or 3 where the field itself
// must be read; table holds kCodes entries.
constexpr int kCodes = (kOtherKind + 1) << 9;
void codeVerdicts(const Filter::Operand& o, const TextCodes& tc, int w, std::int8_t* table) {
    if (tc.dictionary) {
        for (std::size_t i = 0; i < tc.values.size(); ++i) {
            char field[8];
            std::memcpy(field, &tc.values[i], sizeof field);
            table[i] = static_cast<std::int8_t>(compare(o, sv(field, static_cast<std::size_t>(w))));
        }
        return;
    }
    const WholeOperand whole(o);
    const unsigned char first = o.folded.empty() ? 0 : static_cast<unsigned char>(o.folded[0]);
    // Text by its first letter; on equal first letters a text of one letter
    // against an operand of one is settled by the field's length.
    const std::size_t olen = o.folded.size();
    const auto byFirst = [&](int letter, bool longer) -> std::int8_t {
        if (letter != first)
            return letter < first ? -1 : 1;
        if (!longer)
            return olen == 1 ? 0 : -1;
        return olen == 1 ? 1 : 3;
    };
    for (int code = 0; code < kCodes; ++code) {
        const int kind = code >> 9, letter = code & 0xFF;
        const bool longer = (code >> 8) & 1;
        std::int8_t v = 3;
        if (kind == kBlankKind) {
            v = 2;
        } else if (kind == kTextKind || (kind < kTextKind && !o.numeric)) {
            v = byFirst(letter, longer);
        } else if (kind < kTextKind && whole.whole) {
            const int len = kind - kIntKind;
            v = len < whole.nd ? -1 : len > whole.nd ? 1 : 3;
        }
        table[code] = v;
    }
}

// compare() of a field whose code did not settle it; numbers of as many
// digits as the operand are told by their digits.
int compareField(const Filter::Operand& o, const WholeOperand& whole, const TextCodes& tc,
                 const unsigned char* d, int w, std::uint16_t code) {
    const int kind = code >> 9;
    if (!tc.dictionary && o.numeric && whole.whole && kind >= kIntKind && kind < kTextKind) {
        const int len = kind - kIntKind;
        int k = 0;
        while (k < w && d[k] >= '0' && d[k] <= '9')
            ++k;
        const int m = std::memcmp(d + k - len, whole.digits, static_cast<std::size_t>(len));
        return m < 0 ? -1 : m > 0 ? 1 : 0;
    }
    if (!tc.dictionary && (kind == kTextKind || (kind < kTextKind && !o.numeric))) {
        // Text from its first byte on (no leading blank): compare()'s text order.
        int len = w;
        while (len > 0 && d[len - 1] == ' ')
            --len;
        const std::size_t n = std::min(static_cast<std::size_t>(len), o.folded.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char a = kUpperTable[d[i]];
            const unsigned char b = static_cast<unsigned char>(o.folded[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        const std::size_t l = static_cast<std::size_t>(len);
        return l < o.folded.size() ? -1 : l > o.folded.size() ? 1 : 0;
    }
    return compare(o, sv(reinterpret_cast<const char*>(d), static_cast<std::size_t>(w)));
}

// mask[r] &= the run's verdict on row r of a text column, from its codes.
// The column's text is made only where the codes do not settle a field.
void scanTextCodes(const Filter::Run& run, RecordColumns& cols, int w, int n,
                   std::unique_ptr<TextCodes>& codes, std::uint8_t* mask) {
    if (!codes) {
        codes = std::make_unique<TextCodes>();
        makeTextCodes(cols.text(run.column), w, n, *codes);
    }
    const TextCodes& tc = *codes;
    static thread_local std::vector<std::int8_t> table;
    table.resize(kCodes);
    codeVerdicts(run.recordOperand, tc, w, table.data());
    // The mask bit of each verdict: -1, 0, 1, 2 (and 3: the field decides).
    std::uint8_t bit[4];
    for (int c = -1; c <= 2; ++c)
        bit[c + 1] = static_cast<std::uint8_t>(decide(run.op, c) != run.negate);
    const WholeOperand whole(run.recordOperand);
    const unsigned char* d = nullptr;
    const std::uint16_t* code = tc.code.data();
    const std::int8_t* t = table.data();
    for (int r = 0; r < n; ++r) {
        int c = t[code[r]];
        if (c == 3 && !d) [[unlikely]]
            d = reinterpret_cast<const unsigned char*>(cols.text(run.column));
        if (c == 3) [[unlikely]]
            c = compareField(run.recordOperand, whole, tc, d + static_cast<std::ptrdiff_t>(r) * w,
                             w, code[r]);
        mask[r] &= bit[c + 1];
    }
}

} // namespace

Filter::Filter(std::string_view text) {
    const int n = std::min(static_cast<int>(text.size()), kLineSize);
    int i = 0;
    auto blank = [&](int k) {
        return static_cast<unsigned char>(text[static_cast<std::size_t>(k)]) <= ' ';
    };
    while (i < n) {
        if (blank(i)) {
            ++i;
            continue;
        }
        const int b = i;
        while (i < n && !blank(i))
            ++i;
        Run run;
        run.begin = b;
        run.end = i;
        sv body = text.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(i - b));
        bool literal = false;
        if (body.size() > 1 && body[0] == '!') {
            run.negate = true;
            body.remove_prefix(1);
        }
        if (body.size() > 1 && (body[0] == '>' || body[0] == '<')) {
            run.op = body[0] == '>' ? Op::Gt : Op::Lt;
            const sv operand = body.substr(1);
            // The column compared on call records: the one most under the run.
            int best = 0;
            for (int c = 0; c < ColumnCount; ++c) {
                const int lo = std::max(b, kGeometry.linePos[static_cast<std::size_t>(c)]);
                const int hi = std::min(i, kGeometry.linePos[static_cast<std::size_t>(c)] +
                                               kColumns[static_cast<std::size_t>(c)].width);
                if (hi - lo > best) {
                    best = hi - lo;
                    run.column = c;
                }
            }
            const auto lineOp = readOperand(operand, shapeOf(operand));
            const auto recOp =
                run.column >= 0
                    ? readOperand(operand, kColumns[static_cast<std::size_t>(run.column)].type)
                    : lineOp;
            if (lineOp && recOp) {
                run.lineOperand = *lineOp;
                run.recordOperand = *recOp;
            } else {
                literal = true;
            }
        } else if (run.negate) {
            run.pattern = folded(body);
        } else {
            literal = true;
        }
        if (literal) {
            run.op = Op::Eq;
            run.negate = false;
            run.column = -1;
            run.pattern =
                folded(text.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(i - b)));
        }
        if (run.op == Op::Eq)
            buildPieces(run);
        runs_.push_back(std::move(run));
    }
}

bool Filter::matchRun(const Run& run, const char* line, int len, bool isRecord) const {
    if (run.op == Op::Eq) {
        for (std::size_t j = 0; j < run.pattern.size(); ++j) {
            const char p = run.pattern[j];
            if (p == '?')
                continue;
            const int at = run.begin + static_cast<int>(j);
            const unsigned char c =
                at < len ? kUpperTable[static_cast<unsigned char>(line[at])] : ' ';
            if (c != static_cast<unsigned char>(p))
                return run.negate;
        }
        return !run.negate;
    }
    sv value;
    const Operand* operand = &run.lineOperand;
    if (isRecord && run.column >= 0) {
        const int pos = kGeometry.linePos[static_cast<std::size_t>(run.column)];
        const int w = kColumns[static_cast<std::size_t>(run.column)].width;
        value = pos + w <= len ? sv(line + pos, static_cast<std::size_t>(w)) : sv();
        operand = &run.recordOperand;
    } else if (run.begin < len) {
        value = sv(line + run.begin, static_cast<std::size_t>(std::min(run.end, len) - run.begin));
    }
    return decide(run.op, compare(*operand, value)) != run.negate;
}

bool Filter::matchLine(const char* line, int len, bool isRecord) const {
    for (const Run& run : runs_)
        if (!matchRun(run, line, len, isRecord))
            return false;
    return true;
}

// mask[r] &= whether side number v[r] compares with the operand as op asks
// (kNone: never, so a negated comparison passes it). One integer compare a
// record, which the compiler makes wide.
void scanSide(const std::int32_t* v, int n, Filter::Op op, bool negate, double operand,
              std::uint8_t* mask) {
    const std::uint8_t neg = negate ? 1 : 0;
    if (op == Filter::Op::Gt) {
        const double f = std::floor(operand);
        const std::int32_t t = f >= INT32_MAX  ? INT32_MAX
                               : f < INT32_MIN ? INT32_MIN
                                               : static_cast<std::int32_t>(f);
        for (int r = 0; r < n; ++r)
            mask[r] &= static_cast<std::uint8_t>((v[r] != kNone) & (v[r] > t)) ^ neg;
    } else {
        const double c = std::ceil(operand);
        const std::int32_t t = c > INT32_MAX          ? INT32_MAX
                               : c <= INT32_MIN + 1.0 ? INT32_MIN + 1
                                                      : static_cast<std::int32_t>(c);
        for (int r = 0; r < n; ++r)
            mask[r] &= static_cast<std::uint8_t>((v[r] != kNone) & (v[r] < t)) ^ neg;
    }
}

void Filter::matchRecords(RecordColumns& cols, int n, std::unique_ptr<TextCodes>* codes,
                          std::uint8_t* mask) const {
    std::memset(mask, 1, static_cast<std::size_t>(n));
    // Kept from chunk to chunk: fresh pages for every chunk cost more than the scan.
    static thread_local std::vector<std::uint8_t> runMask;
    for (const Run& run : runs_) {
        if (run.op == Op::Eq && run.recordsNever) {
            if (!run.negate)
                std::memset(mask, 0, static_cast<std::size_t>(n));
            continue;
        }
        if (run.op == Op::Eq) {
            // One contiguous scan per column the run covers; straight into
            // the mask when nothing needs combining.
            const bool direct = run.pieces.size() == 1;
            std::uint8_t* out = mask;
            if (!direct) {
                runMask.assign(static_cast<std::size_t>(n), 1);
                out = runMask.data();
            }
            for (const Piece& piece : run.pieces) {
                const std::uint8_t neg = direct && run.negate ? 1 : 0;
                DistinctFields distinct;
                if (const std::uint64_t* packed =
                        piece.column == Numer ? cols.packedNumbers() : nullptr)
                    scanNumbers(piece, packed, cols, n, out, neg);
                else if (cols.distinct(piece.column, distinct))
                    scanDistinct(piece, distinct, n, out, neg);
                else
                    scanPiece(piece, cols.text(piece.column), n, out, neg);
            }
            if (!direct) {
                for (int r = 0; r < n; ++r)
                    mask[r] &= out[r] ^ static_cast<std::uint8_t>(run.negate);
            }
            continue;
        }
        if (run.column >= 0 && sideOf(run.column) != SideCount &&
            run.recordOperand.type == kColumns[static_cast<std::size_t>(run.column)].type) {
            // Money is kept in grosze.
            const double scale = run.recordOperand.type == ColumnType::Money ? 100.0 : 1.0;
            const double operand = run.recordOperand.number * scale;
            DistinctFields distinct;
            if (cols.distinct(run.column, distinct) && distinct.sides) {
                // Each distinct field once.
                static thread_local std::vector<std::uint8_t> ok;
                ok.assign(static_cast<std::size_t>(distinct.count), 1);
                scanSide(distinct.sides, distinct.count, run.op, run.negate, operand, ok.data());
                mapCodes(distinct, ok.data(), n, mask, 0);
            } else {
                scanSide(cols.side(sideOf(run.column)), n, run.op, run.negate, operand, mask);
            }
            continue;
        }
        if (run.column >= 0 && run.recordOperand.type == ColumnType::Text) {
            scanTextCodes(run, cols, kColumns[static_cast<std::size_t>(run.column)].width, n,
                          codes[run.column], mask);
            continue;
        }
        if (run.column >= 0) {
            const int w = kColumns[static_cast<std::size_t>(run.column)].width;
            const char* column = cols.text(run.column);
            for (int r = 0; r < n; ++r) {
                if (!mask[r])
                    continue;
                const char* field = column + static_cast<std::ptrdiff_t>(r) * w;
                double key;
                const int cmp =
                    fieldKey(run.recordOperand.type, field, w, key)
                        ? (key < run.recordOperand.number   ? -1
                           : key > run.recordOperand.number ? 1
                                                            : 0)
                        : compare(run.recordOperand, sv(field, static_cast<std::size_t>(w)));
                mask[r] = decide(run.op, cmp) != run.negate;
            }
            continue;
        }
        // Past the columns: only blanks there.
        const bool m = decide(run.op, compare(run.lineOperand, sv())) != run.negate;
        if (!m)
            std::memset(mask, 0, static_cast<std::size_t>(n));
    }
}

} // namespace vorlib
