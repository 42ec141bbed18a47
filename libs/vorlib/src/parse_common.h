#pragma once
// What the readers of the exchange families share: small field readers and
// writers of the report form. Inline, so that each family's reader keeps
// them in its own loops.

#include "bytemask.h"
#include "parse.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorlib::parsing {

using sv = std::string_view;
using namespace std::string_view_literals;

// Directions and codes as the report shows them; views made at compile time.
inline constexpr sv kOut = "WYCH"sv, kIn = "PRZY"sv, kDdi = "DDI"sv, kInternal = "WEWN"sv;
inline constexpr sv kTransfer = "TR"sv, kForward = "FW"sv, kLost = "NA"sv, kDisa = "D0"sv;

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
// Every byte of the eight at p that mask selects (0xFF bytes) is a digit:
// its high nibble is 3 before and after adding 6. Selected bytes cannot carry
// into the next one, the others are cleared.
[[gnu::always_inline]] inline bool digits8(const char* p, std::uint64_t mask) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull & mask, three = 0x3030303030303030ull & mask;
    return (w & high) == three && (((w & mask) + (0x0606060606060606ull & mask)) & high) == three;
}
inline constexpr std::uint64_t kAll8 = ~std::uint64_t{0};
inline constexpr std::uint64_t kPairs8 = 0xFFFF00FFFF00FFFFull; // nn?nn?nn

inline bool allDigits(sv s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}
// A field of one character, c.
inline bool is(sv s, char c) {
    return s.size() == 1 && s[0] == c;
}
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Fixed columns are mostly blanks: eight of them at a time first.
inline sv trim(sv s) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    const char* b = s.data();
    const char* e = b + s.size();
    std::uint64_t w;
    while (e - b >= 8 && (std::memcpy(&w, b, 8), w == kBlanks))
        b += 8;
    while (b < e && isBlank(*b))
        ++b;
    while (e - b >= 8 && (std::memcpy(&w, e - 8, 8), w == kBlanks))
        e -= 8;
    while (e > b && isBlank(e[-1]))
        --e;
    return sv(b, static_cast<std::size_t>(e - b));
}

inline int toInt(sv s) {
    int v = 0;
    for (char c : s) {
        if (v > 100000000)
            break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The w characters at pos (fewer at the end of the line), blanks trimmed.
inline sv fixed(sv line, std::size_t pos, std::size_t w) {
    return pos >= line.size() ? sv() : trim(line.substr(pos, w));
}

// Tokens between blanks, found from the blank masks of 16 bytes at a time:
// fixed columns are mostly blanks.
inline void split(sv line, Tokens& out) {
    out.n = 0;
    out.overflow = false;
    const char* d = line.data();
    const std::size_t size = line.size();
    unsigned inToken = 0; // 1 while a token runs on from the last stretch
    std::size_t start = 0;
    for (std::size_t base = 0; base < size; base += kMaskBytes) {
        const std::size_t left = size - base;
        // Past the end counts as blank, which ends a last token.
        unsigned blank = maskOfRange(d, d + base, d + size, ' ', '\t');
        if (left < kMaskBytes)
            blank |= ~0u << left;
        const unsigned token = ~blank & 0xFFFFu;
        // Where blank turns to token or back.
        unsigned edges = (token ^ (token << 1 | inToken)) & 0xFFFFu;
        while (edges) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(edges));
            edges &= edges - 1;
            if (!inToken) {
                if (out.n == Tokens::kMax) {
                    out.overflow = true;
                    return;
                }
                start = at;
                inToken = 1;
            } else {
                out.t[out.n++] = sv(d + start, at - start);
                inToken = 0;
            }
        }
    }
    if (inToken)
        out.t[out.n++] = sv(d + start, size - start);
}

// Splits on one separator; empty fields count. Returns the number of fields
// kept (at most max); more says whether fields were left off.
inline int splitOn(sv line, char sep, sv* fields, int max, bool& more) {
    more = false;
    const char* d = line.data();
    const char* const end = d + line.size();
    const char* from = d; // the field being found
    sv* out = fields;
    sv* const full = fields + max;
    // False when max fields are kept and another separator follows.
    const auto take = [&](const char* base, unsigned m) {
        for (; m; m &= m - 1) {
            const char* at = base + __builtin_ctz(m);
            if (out == full)
                return false;
            *out++ = sv(from, static_cast<std::size_t>(at - from));
            from = at + 1;
        }
        return true;
    };
    const char* base = d;
    for (; end - base >= static_cast<std::ptrdiff_t>(kMaskBytes); base += kMaskBytes) {
        if (!take(base, maskOf(base, sep, sep))) {
            more = true;
            return max;
        }
    }
    if (base < end && !take(base, maskOfRange(d, base, end, sep, sep))) {
        more = true;
        return max;
    }
    if (out == full) {
        more = true;
        return max;
    }
    *out++ = sv(from, static_cast<std::size_t>(end - from));
    return static_cast<int>(out - fields);
}

inline void put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}

inline int year2(int y) {
    return y + (y < 70 ? 2000 : 1900);
}

[[gnu::always_inline]] inline bool possibleDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    return m != 2 || d < 29 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
}

// dd-mm-yyyy into a date field.
inline void writeDate(char* p, int y, int m, int d) {
    put2(p, d);
    p[2] = '-';
    put2(p + 3, m);
    p[5] = '-';
    put2(p + 6, y / 100);
    put2(p + 8, y % 100);
}

// A date whose digits the exchange replaced by '*' (its clock was set while
// the call was counted).
inline void putStarDate(char* p) {
    std::memcpy(p, "**-**-****", 10);
}

// hh:mm or hh:mm:ss and its side number.
inline void putClock(Record& rec, int h, int m, int s, bool seconds) {
    char* p = rec.field(Godz);
    if (h < 10) {
        p[0] = '0';
        p[1] = static_cast<char>('0' + h);
    } else {
        put2(p, h);
    }
    p[2] = ':';
    put2(p + 3, m);
    if (seconds) {
        p[5] = ':';
        put2(p + 6, s);
    }
    rec.side[SideClock] = h * 3600 + m * 60 + s;
}

// Ring time mm:ss, duration hh:mm:ss; longer ones show their largest value.
template <Col col> void setSpan(Record& rec, int seconds) {
    constexpr bool hours = col == Czas;
    constexpr int limit = hours ? 99 * 3600 + 3599 : 99 * 60 + 59;
    seconds = seconds < limit ? seconds : limit;
    char* p = rec.field(col);
    static_assert(kColumns[Czas].width == 8 && kColumns[Dzw].width == 5);
    rec.side[col == Czas ? SideDuration : SideRing] = seconds;
    if (hours) {
        put2(p, seconds / 3600);
        p[2] = ':';
        p += 3;
    }
    put2(p, seconds / 60 % (hours ? 60 : 100));
    p[2] = ':';
    put2(p + 3, seconds % 60);
}

// Numbers separated by ':' or '\''; the last one is seconds, each but the
// first below 60. False for anything else.
inline bool parseSpan(sv s, int& seconds) {
    if (s.size() == 8 && s[2] == ':' && (s[5] == ':' || s[5] == '\'') && isDigit(s[0]) &&
        isDigit(s[1]) && isDigit(s[3]) && isDigit(s[4]) && isDigit(s[6]) && isDigit(s[7])) {
        // hh:mm:ss or hh:mm'ss, the common case, without splitting.
        const int m = (s[3] - '0') * 10 + (s[4] - '0'), sec = (s[6] - '0') * 10 + (s[7] - '0');
        seconds = ((s[0] - '0') * 10 + (s[1] - '0')) * 3600 + m * 60 + sec;
        return m < 60 && sec < 60;
    }
    int fields[3], n = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ':' || s[i] == '\'') {
            const sv f = s.substr(b, i - b);
            if (n == 3 || !allDigits(f) || f.size() > 3)
                return false;
            fields[n++] = toInt(f);
            b = i + 1;
        }
    }
    if (n < 2)
        return false;
    seconds = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && fields[i] > 59)
            return false;
        seconds = seconds * 60 + fields[i];
    }
    return true;
}

inline constexpr std::array<std::uint8_t, 256> makeSpanClass() {
    std::array<std::uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = 1;
    t['*'] = 3;
    t[':'] = t['\''] = 4;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kSpanClass = makeSpanClass();

// The shape of a span whose digits may be '*': digits groups split by ':'
// or '\'', the last group two characters. stars: some digit was a '*'.
inline bool spanShape(sv s, int groups, bool& stars) {
    // The shapes every exchange prints, without the loop: hh:mm'ss, mm:ss,
    // m'ss. Bit 0 of a byte's class: digit or '*'; bit 1: '*'; bit 2: separator.
    const auto k = [&](std::size_t i) { return kSpanClass[static_cast<unsigned char>(s[i])]; };
    const auto shape = [&](unsigned all, unsigned any) {
        stars = (any & 2) != 0;
        return (all & 1) != 0;
    };
    if (groups == 3 && s.size() == 8 && (k(2) & k(5) & 4)) {
        const unsigned all = k(0) & k(1) & k(3) & k(4) & k(6) & k(7);
        if (all & 1)
            return shape(all, k(0) | k(1) | k(3) | k(4) | k(6) | k(7));
    } else if (groups == 2 && s.size() == 5 && (k(2) & 4)) {
        const unsigned all = k(0) & k(1) & k(3) & k(4);
        if (all & 1)
            return shape(all, k(0) | k(1) | k(3) | k(4));
    } else if (groups == 2 && s.size() == 4 && (k(1) & 4)) {
        const unsigned all = k(0) & k(2) & k(3);
        if (all & 1)
            return shape(all, k(0) | k(2) | k(3));
    }
    stars = false;
    int n = 1;
    std::size_t run = 0;
    for (char c : s) {
        if (c == ':' || c == '\'') {
            if (run == 0)
                return false;
            ++n;
            run = 0;
        } else if (isDigit(c) || c == '*') {
            stars |= c == '*';
            ++run;
        } else {
            return false;
        }
    }
    return n == groups && run == 2;
}
// The last group is two characters: a separator before them, or no span
// (a dial number of as many digits is passed over at once).
inline bool sepBeforeLastTwo(sv s) {
    const char c = s[s.size() - 3];
    return c == ':' || c == '\'';
}
inline bool isDuration(sv s) { // hh:mm'ss or hh:mm:ss
    bool stars;
    return s.size() >= 7 && s.size() <= 9 && sepBeforeLastTwo(s) && spanShape(s, 3, stars);
}
inline bool isRing(sv s) { // m'ss or mm:ss
    bool stars;
    return s.size() >= 4 && s.size() <= 6 && sepBeforeLastTwo(s) && spanShape(s, 2, stars);
}

// A span into its column; one with '*' for digits is shown so, without a number.
template <Col col> bool readSpan(Record& rec, sv s) {
    if (col == Czas && s.size() == 8 && (s[2] == ':' || s[2] == '\'') &&
        (s[5] == ':' || s[5] == '\'') && digits8(s.data(), kPairs8)) {
        // hh:mm'ss or hh:mm:ss of digits, most durations: no shape to find.
        const auto d2 = [&](std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
        if (d2(3) < 60 && d2(6) < 60) {
            char* f = rec.field(col);
            std::memcpy(f, s.data(), 8);
            f[2] = f[5] = ':';
            rec.side[SideDuration] = d2(0) * 3600 + d2(3) * 60 + d2(6);
            return true;
        }
    }
    bool stars = false;
    if (!spanShape(s, col == Czas ? 3 : 2, stars))
        return false;
    if (stars) {
        std::memcpy(rec.field(col), col == Czas ? "**:**:**" : "**:**", col == Czas ? 8 : 5);
        return true;
    }
    // hh:mm'ss, mm:ss and m'ss of digits: their text is the column's as it
    // stands, with a colon (what setSpan would write, without the arithmetic).
    const auto d2 = [&](std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    char* f = rec.field(col);
    const auto sep = [&](std::size_t i) { return s[i] == ':' || s[i] == '\''; };
    if (col == Czas && s.size() == 8 && sep(2) && sep(5) && d2(3) < 60 && d2(6) < 60) {
        std::memcpy(f, s.data(), 8);
        f[2] = f[5] = ':';
        rec.side[SideDuration] = d2(0) * 3600 + d2(3) * 60 + d2(6);
        return true;
    }
    if (col == Dzw && s.size() == 5 && d2(3) < 60) {
        std::memcpy(f, s.data(), 5);
        f[2] = ':';
        rec.side[SideRing] = d2(0) * 60 + d2(3);
        return true;
    }
    if (col == Dzw && s.size() == 4 && d2(2) < 60) {
        f[0] = '0';
        f[1] = s[0];
        f[2] = ':';
        f[3] = s[2];
        f[4] = s[3];
        rec.side[SideRing] = (s[0] - '0') * 60 + d2(2);
        return true;
    }
    int seconds = 0;
    if (!parseSpan(s, seconds))
        return false;
    setSpan<col>(rec, seconds);
    return true;
}
// A fixed field that is blank or a span.
template <Col col> bool spanOrBlank(Record& rec, sv s) {
    return s.empty() || readSpan<col>(rec, s);
}

// ddddd.dd, the cost of Panasonic's patterns B and C: a check of all eight
// bytes at once.
inline constexpr std::uint64_t kMoney8 = 0xFFFF00FFFFFFFFFFull; // digits but byte 5
inline bool isMoney8(sv s) {
    return s.size() == 8 && (s[5] == '.' || s[5] == ',') && digits8(s.data(), kMoney8);
}

// An amount with '.' or ',' as decimal point, or whole: shown with a comma
// and two decimals, and kept in grosze.
inline bool setMoney(Record& rec, sv s) {
    constexpr int w = kColumns[Koszt].width;
    static_assert(kColumns[Koszt].right && w >= 6 + 3);
    if (isMoney8(s)) {
        // Up to four leading zeros go; the value from the digits as they stand.
        std::uint64_t x;
        std::memcpy(&x, s.data(), 8);
        x ^= 0x3030303030303030ull;
        const std::size_t zeros = static_cast<std::size_t>(__builtin_ctzll(x | 1ull << 32)) / 8;
        const auto d = [&](std::size_t i) { return s[i] - '0'; };
        char* f = rec.field(Koszt);
        std::memset(f, ' ', w);
        std::memcpy(f + w - 3 - (5 - zeros), s.data() + zeros, 5 - zeros);
        f[w - 3] = ',';
        f[w - 2] = s[6];
        f[w - 1] = s[7];
        rec.side[SideCost] =
            (((d(0) * 10 + d(1)) * 10 + d(2)) * 10 + d(3)) * 1000 + d(4) * 100 + d(6) * 10 + d(7);
        return true;
    }
    std::size_t p = sv::npos;
    for (std::size_t i = 0; i < s.size() && p == sv::npos; ++i)
        if (s[i] == '.' || s[i] == ',')
            p = i;
    sv whole = p == sv::npos ? s : s.substr(0, p);
    const sv frac = p == sv::npos ? sv() : s.substr(p + 1);
    if (!allDigits(whole) || (!frac.empty() && !allDigits(frac)))
        return false;
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    if (whole.size() > 6)
        return false;
    char* f = rec.field(Koszt);
    std::memset(f, ' ', w);
    std::memcpy(f + w - 3 - whole.size(), whole.data(), whole.size());
    f[w - 3] = ',';
    f[w - 2] = frac.size() > 0 ? frac[0] : '0';
    f[w - 1] = frac.size() > 1 ? frac[1] : '0';
    rec.side[SideCost] = toInt(whole) * 100 + (f[w - 2] - '0') * 10 + (f[w - 1] - '0');
    return true;
}
inline bool isMoneyShape(sv s) { // digits, a decimal point, digits
    if (isMoney8(s))
        return true;
    std::size_t p = 0;
    while (p < s.size() && isDigit(s[p]))
        ++p;
    return p > 0 && p + 1 < s.size() && (s[p] == '.' || s[p] == ',') && allDigits(s.substr(p + 1));
}

// Charge units (pulses), not money: "12 imp", no cost number.
inline bool setUnits(Record& rec, sv s) {
    if (!allDigits(s))
        return false;
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    rec.units = toInt(s);
    if (s.size() > 5) {
        rec.set(Koszt, s);
        return true;
    }
    char buf[12];
    std::memcpy(buf, s.data(), s.size());
    std::memcpy(buf + s.size(), " imp", 4);
    rec.set(Koszt, sv(buf, s.size() + 4));
    return true;
}

// A trunk number without its leading zeros (06 and 6 look the same).
inline void setTrunk(Record& rec, sv s) {
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    rec.set(Linia, s);
}

inline void setKodIfEmpty(Record& rec, sv code) {
    if (rec.field(Kod)[0] == ' ')
        rec.set(Kod, code);
}

// The three numbers of nn?nn?nn, its digits checked: tens times ten plus
// units in bytes 0, 3 and 6 (no byte reaches 100, so none carries).
inline std::uint64_t pairs8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    w &= 0x0F0F000F0F000F0Full;
    return w * 10 + (w >> 8);
}
inline int pairAt(std::uint64_t pairs, int i) {
    return static_cast<int>(pairs >> (24 * i) & 0xFF);
}

// Record::set for a left-aligned column still blank: nothing to clear first.
[[gnu::always_inline]] inline void putBlank(Record& rec, Col c, sv text) {
    const auto w = static_cast<std::size_t>(kColumns[c].width);
    if (c == Numer)
        rec.keepWhole(text);
    copyShort(rec.field(c), text.data(), text.size() < w ? text.size() : w);
}

// Panasonic's shortest line read by its columns: pattern B up to its duration.
inline constexpr unsigned kPanaShortest = 46 + 8;

// The readers of each family (parse_*.cpp), behind parseLine.
// Panasonic: a line of fewer than 128 bytes, at least kPanaShortest, read by
// its pattern's columns; false leaves it to readPanasonic (rec may be written).
bool readPanasonicColumns(sv line, Record& rec, DateOrder order);
// Panasonic by the shape of its words.
bool readPanasonic(Tokens& words, Record& rec, DateOrder order);
// Siemens / Unify HiPath and Hicom: the long and the compressed output
// (rec comes cleared).
LineKind readHiPathLong(sv line, Record& rec);
LineKind readHiPathCompressed(sv line, Record& rec);
// Avaya IP Office SMDR (line trimmed).
LineKind readIpOffice(sv line, Record& rec, Tokens& fields);

} // namespace vorlib::parsing
