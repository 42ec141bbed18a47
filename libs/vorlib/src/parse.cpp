#include "parse.h"

#include "bytemask.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vorlib {
namespace {

using sv = std::string_view;
using namespace std::string_view_literals;

// Directions and codes as the report shows them; views made at compile time.
constexpr sv kOut = "WYCH"sv, kIn = "PRZY"sv, kDdi = "DDI"sv, kInternal = "WEWN"sv;
constexpr sv kTransfer = "TR"sv, kForward = "FW"sv, kLost = "NA"sv, kDisa = "D0"sv;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isUpper(char c) {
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
constexpr std::uint64_t kAll8 = ~std::uint64_t{0};
constexpr std::uint64_t kPairs8 = 0xFFFF00FFFF00FFFFull; // nn?nn?nn

bool allDigits(sv s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}
// A field of one character, c.
bool is(sv s, char c) {
    return s.size() == 1 && s[0] == c;
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Fixed columns are mostly blanks: eight of them at a time first.
sv trim(sv s) {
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

int toInt(sv s) {
    int v = 0;
    for (char c : s) {
        if (v > 100000000)
            break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The w characters at pos (fewer at the end of the line), blanks trimmed.
sv fixed(sv line, std::size_t pos, std::size_t w) {
    return pos >= line.size() ? sv() : trim(line.substr(pos, w));
}

// Tokens between blanks, found from the blank masks of 16 bytes at a time:
// fixed columns are mostly blanks.
void split(sv line, Tokens& out) {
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
int splitOn(sv line, char sep, sv* fields, int max, bool& more) {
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

void put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}

int year2(int y) {
    return y + (y < 70 ? 2000 : 1900);
}

[[gnu::always_inline]] inline bool possibleDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    return m != 2 || d < 29 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
}

// dd-mm-yyyy into a date field.
void writeDate(char* p, int y, int m, int d) {
    put2(p, d);
    p[2] = '-';
    put2(p + 3, m);
    p[5] = '-';
    put2(p + 6, y / 100);
    put2(p + 8, y % 100);
}

// A date whose digits the exchange replaced by '*' (its clock was set while
// the call was counted).
void putStarDate(char* p) {
    std::memcpy(p, "**-**-****", 10);
}

// hh:mm or hh:mm:ss and its side number.
void putClock(Record& rec, int h, int m, int s, bool seconds) {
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
bool parseSpan(sv s, int& seconds) {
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

constexpr std::array<std::uint8_t, 256> makeSpanClass() {
    std::array<std::uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = 1;
    t['*'] = 3;
    t[':'] = t['\''] = 4;
    return t;
}
constexpr std::array<std::uint8_t, 256> kSpanClass = makeSpanClass();

// The shape of a span whose digits may be '*': digits groups split by ':'
// or '\'', the last group two characters. stars: some digit was a '*'.
bool spanShape(sv s, int groups, bool& stars) {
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
bool sepBeforeLastTwo(sv s) {
    const char c = s[s.size() - 3];
    return c == ':' || c == '\'';
}
bool isDuration(sv s) { // hh:mm'ss or hh:mm:ss
    bool stars;
    return s.size() >= 7 && s.size() <= 9 && sepBeforeLastTwo(s) && spanShape(s, 3, stars);
}
bool isRing(sv s) { // m'ss or mm:ss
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
constexpr std::uint64_t kMoney8 = 0xFFFF00FFFFFFFFFFull; // digits but byte 5
bool isMoney8(sv s) {
    return s.size() == 8 && (s[5] == '.' || s[5] == ',') && digits8(s.data(), kMoney8);
}

// An amount with '.' or ',' as decimal point, or whole: shown with a comma
// and two decimals, and kept in grosze.
bool setMoney(Record& rec, sv s) {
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
bool isMoneyShape(sv s) { // digits, a decimal point, digits
    if (isMoney8(s))
        return true;
    std::size_t p = 0;
    while (p < s.size() && isDigit(s[p]))
        ++p;
    return p > 0 && p + 1 < s.size() && (s[p] == '.' || s[p] == ',') && allDigits(s.substr(p + 1));
}

// Charge units (pulses), not money: "12 imp", no cost number.
bool setUnits(Record& rec, sv s) {
    if (!allDigits(s))
        return false;
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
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
void setTrunk(Record& rec, sv s) {
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    rec.set(Linia, s);
}

void setKodIfEmpty(Record& rec, sv code) {
    if (rec.field(Kod)[0] == ' ')
        rec.set(Kod, code);
}

// ---- Panasonic ---------------------------------------------------------------
// KX-TDA/TDE/NS patterns A, B, C and the older KX-TD, KX-TA, KX-TES series:
// date, [*] time, ext, [CO], dial number, [ring], duration, then cost,
// account code and condition code in any order. Widths differ between the
// series and are not all documented, so the fields are found by their
// shape, anchored on the duration; the dial number is whatever lies between
// the CO and the ring (a caller's name may hold blanks).

bool isPanaDate(sv s) { // nn/nn/nn, digits or '*'
    if (s.size() != 8 || s[2] != '/' || s[5] != '/')
        return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!isDigit(s[i]) && s[i] != '*')
            return false;
    return true;
}

// hh:mmAM, h:mmAM, hh:mm (24 h), or with '*' for digits.
bool panaTime(sv s, Record& rec) {
    // hh:mmAM, h:mmAM and hh:mm of digits, as most lines print them.
    const std::size_t colon = s.size() - 3 - (s.size() > 5 ? 2 : 0);
    if (s.size() >= 5 && s.size() <= 7 && colon >= 1 && colon <= 2 && s[colon] == ':' &&
        isDigit(s[0]) && isDigit(s[colon - 1]) && isDigit(s[colon + 1]) && isDigit(s[colon + 2])) {
        int h = colon == 2 ? (s[0] - '0') * 10 + (s[1] - '0') : s[0] - '0';
        const int m = (s[colon + 1] - '0') * 10 + (s[colon + 2] - '0');
        if (s.size() == 5) { // 24 h
            if (h > 23 || m > 59)
                return false;
            std::memcpy(rec.field(Godz), s.data(), 5);
            rec.side[SideClock] = h * 3600 + m * 60;
            return true;
        }
        const char a = static_cast<char>(s[s.size() - 2] & ~0x20),
                   b = static_cast<char>(s.back() & ~0x20);
        if ((a == 'A' || a == 'P') && b == 'M') {
            if (h < 1 || h > 12 || m > 59)
                return false;
            putClock(rec, h % 12 + (a == 'P' ? 12 : 0), m, 0, false);
            return true;
        }
    }
    int pm = -1;
    if (s.size() > 2) {
        const char a = static_cast<char>(s[s.size() - 2] & ~0x20),
                   b = static_cast<char>(s.back() & ~0x20);
        if ((a == 'A' || a == 'P') && b == 'M') {
            pm = a == 'P';
            s.remove_suffix(2);
        }
    }
    bool stars = false;
    if (s.size() < 4 || s.size() > 5 || !spanShape(s, 2, stars))
        return false;
    if (stars) {
        rec.set(Godz, "**:**");
        return true;
    }
    const std::size_t c = s.size() - 3;
    if (s[c] != ':')
        return false;
    // Digits only here (spanShape, no stars): h or hh, then mm.
    int h = c == 2 ? (s[0] - '0') * 10 + (s[1] - '0') : s[0] - '0';
    const int m = (s[c + 1] - '0') * 10 + (s[c + 2] - '0');
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || m > 59)
        return false;
    if (pm < 0 && c == 2) { // hh:mm as it stands
        std::memcpy(rec.field(Godz), s.data(), 5);
        rec.side[SideClock] = h * 3600 + m * 60;
        return true;
    }
    putClock(rec, h, m, 0, false);
    return true;
}

// Ext column: digits, Dxxx (doorphone), Txxx (TIE line), *xxx (verified
// code), xxxB (voice message), C-xx (CO to CO via DISA).
bool isPanaExt(sv s) {
    if (s.size() < 1 || s.size() > 6)
        return false;
    if (s.size() > 2 && s[0] == 'C' && s[1] == '-')
        return allDigits(s.substr(2));
    if (s[0] == 'D' || s[0] == 'T' || s[0] == '*')
        s.remove_prefix(1);
    else if (s.back() == 'B')
        s.remove_suffix(1);
    return allDigits(s) && s.size() <= 5;
}

// Condition codes of every series.
bool isCondition(sv s) {
    if (s.size() != 2)
        return false;
    static constexpr const char* kCodes[] = {"TR", "FW", "NA", "RC", "AN", "VR", "VA", "RM"};
    for (const char* c : kCodes)
        if (s[0] == c[0] && s[1] == c[1])
            return true;
    return s[0] == 'D' && isDigit(s[1]);
}

// Cost with its currency letters: 00012.80EU, 2.86, 44.10EUR.
bool isPanaCost(sv s) {
    std::size_t letters = 0;
    while (letters < s.size() && letters < 3 && isUpper(s[s.size() - 1 - letters]))
        ++letters;
    return isMoneyShape(s.substr(0, s.size() - letters));
}

// The dial number with its markers: direction, number and code.
void panaDial(sv dial, Record& rec) {
    if (dial.empty())
        return;
    // <D>, <I> and EXT by their bytes: most lines have one or plain digits.
    const bool marker = dial.size() >= 3 && dial[2] == '>';
    if (dial[0] == '<' && marker && dial[1] == 'D') {
        // <D>ddi<I>caller: the caller is shown, as for every incoming call.
        rec.set(Kier, kDdi);
        const std::size_t i = dial.find("<I>");
        rec.set(Numer, i == sv::npos ? sv() : trim(dial.substr(i + 3)));
    } else if (dial[0] == '<' && marker && dial[1] == 'I') {
        rec.set(Kier, kIn);
        rec.set(Numer, trim(dial.substr(3)));
    } else if (dial[0] == '<') {
        // <INCOMING>, < incoming >, < DISA incoming >, <DIL incoming>, <UCD waiting>
        rec.set(Kier, kIn);
        const std::size_t close = dial.find('>');
        const sv inner = dial.substr(1, close == sv::npos ? sv::npos : close - 1);
        for (std::size_t i = 0; i + 4 <= inner.size(); ++i)
            if ((inner[i] & ~0x20) == 'D' && (inner[i + 1] & ~0x20) == 'I' &&
                (inner[i + 2] & ~0x20) == 'S' && (inner[i + 3] & ~0x20) == 'A')
                setKodIfEmpty(rec, kDisa);
        rec.set(Numer, close == sv::npos ? sv() : trim(dial.substr(close + 1)));
    } else if (dial.size() >= 3 && dial[0] == 'E' && dial[1] == 'X' && dial[2] == 'T') {
        rec.set(Kier, kInternal);
        rec.set(Numer, trim(dial.substr(3)));
    } else {
        // Digits with P, F, =, dots, X and the '-' of a transfer, as printed.
        rec.set(Kier, kOut);
        rec.set(Numer, dial);
    }
}

// The words after the duration: cost, account code and condition code in any
// order, "...." for no account code. haveCost: a cost was read before them.
bool panaTail(const sv* words, int n, Record& rec, bool haveCost = false) {
    bool haveAccount = false, haveCode = false;
    for (int i = 0; i < n; ++i) {
        const sv x = words[i];
        if (!haveCode && isCondition(x)) {
            rec.set(Kod, x);
            haveCode = true;
        } else if (!haveCost && isPanaCost(x)) {
            std::size_t letters = 0;
            while (isUpper(x[x.size() - 1 - letters]))
                ++letters;
            if (!setMoney(rec, x.substr(0, x.size() - letters)))
                return false;
            haveCost = true;
        } else if (x.find_first_not_of('.') == sv::npos) {
            // "...." : no account code (KX-TA).
        } else if (!haveAccount && x.size() <= 10) {
            rec.set(Konto, x);
            haveAccount = true;
        } else {
            return false;
        }
    }
    return true;
}

bool parsePanasonic(Tokens& tk, Record& rec, DateOrder order) {
    if (tk.n < 4 || !isPanaDate(tk.t[0]))
        return false;
    int k = 1;
    bool transferred = false; // KX-TA/TES: '*' before the time
    if (is(tk.t[k], '*')) {
        transferred = true;
        ++k;
    }
    if (k + 2 >= tk.n)
        return false;
    if (!panaTime(tk.t[k], rec)) {
        // The '*' of a transferred call against a two-digit hour.
        if (transferred || tk.t[k][0] != '*' || !panaTime(tk.t[k].substr(1), rec))
            return false;
        transferred = true;
    }
    const int ext = ++k;
    if (!isPanaExt(tk.t[ext]))
        return false;
    // The duration anchors the rest. Without one (received/answered-call
    // lines), a condition code at the end ends the record.
    int d = ext + 1;
    while (d < tk.n && !isDuration(tk.t[d]))
        ++d;
    if (d == tk.n && tk.n < Tokens::kFields) {
        // A dial number that fills its column runs into the duration where
        // the exchange leaves out the blank between them (pattern B).
        for (int i = ext + 1; i < tk.n; ++i) {
            const sv x = tk.t[i];
            if (x.size() > 8 && x[x.size() - 6] == ':' && isDuration(x.substr(x.size() - 8))) {
                for (int j = tk.n; j > i + 1; --j)
                    tk.t[j] = tk.t[j - 1];
                tk.t[i] = x.substr(0, x.size() - 8);
                tk.t[i + 1] = x.substr(x.size() - 8);
                ++tk.n;
                d = i + 1;
                break;
            }
        }
    }
    int tailFrom = d + 1;
    if (d == tk.n) {
        // An intercom call (EXT and the other extension, no CO): no
        // duration, cost or CO is printed for it.
        int intercom = ext + 1;
        if (intercom < tk.n && allDigits(tk.t[intercom]) && tk.t[intercom].size() <= 4)
            ++intercom; // a CO all the same
        if (intercom < tk.n && tk.t[intercom].size() > 3 && tk.t[intercom].substr(0, 3) == "EXT") {
            d = intercom + 1;
            tailFrom = d;
            if (d < tk.n && isRing(tk.t[d])) {
                if (!readSpan<Dzw>(rec, tk.t[d]))
                    return false;
                ++tailFrom;
            }
        } else {
            if (!isCondition(tk.t[tk.n - 1]) || tk.n - 1 <= ext)
                return false;
            d = tk.n - 1;
            tailFrom = d;
        }
    } else if (!readSpan<Czas>(rec, tk.t[d])) {
        return false;
    }
    int midEnd = d;
    if (midEnd - 1 > ext && isRing(tk.t[midEnd - 1])) {
        if (!readSpan<Dzw>(rec, tk.t[midEnd - 1]))
            return false;
        --midEnd;
    }
    int mid = ext + 1;
    // CO: digits, 2 to 4 of them (a trunk above 99 is 00 in patterns A and B).
    if (mid < midEnd && allDigits(tk.t[mid]) && tk.t[mid].size() <= 4 &&
        (midEnd - mid > 1 || tk.t[mid].size() <= 2 || tk.t[mid].data() - tk.t[0].data() < 26)) {
        setTrunk(rec, tk.t[mid]);
        ++mid;
    }
    rec.set(Wewn, tk.t[ext]);
    if (mid < midEnd) {
        const char* b = tk.t[mid].data();
        const sv& last = tk.t[midEnd - 1];
        panaDial(sv(b, static_cast<std::size_t>(last.data() + last.size() - b)), rec);
    }
    if (!panaTail(tk.t + tailFrom, tk.n - tailFrom, rec))
        return false;
    if (transferred)
        setKodIfEmpty(rec, kTransfer);
    // The date: as printed until the block knows the order.
    const sv date = tk.t[0];
    if (date.find('*') != sv::npos) {
        putStarDate(rec.field(Data));
    } else {
        std::memcpy(rec.field(Data), date.data(), 8);
        if (order != DateOrder::Pending)
            settleDate(rec.field(Data), rec.side[SideDate], order);
    }
    return true;
}

// ---- Panasonic lines as the exchange lays them out ---------------------------
// Nearly every line of a readout keeps to its pattern's columns, one blank
// between fields. Such a line is read by its columns: the blanks and the ':'
// and '\'' of the whole line are found at once and must be where the layout
// has them; each field is then checked as parsePanasonic would take it, and
// any doubt leaves the line to parsePanasonic.

using LineBits = unsigned __int128; // a bit per byte of a line shorter than 128

constexpr LineBits bitAt(unsigned i) {
    return LineBits{1} << i;
}

struct PanaColumns {
    unsigned time; // hh:mm and AM, PM or two blanks; KX-TA: h:mmAM right-aligned
    bool star;     // KX-TA: '*' or a blank before the time
    unsigned ext, co, coW, dial, dialEnd;
    unsigned ring;       // m'ss right-aligned in 4; 0: no ring column
    unsigned dur;        // hh:mm'ss
    LineBits blanks = 0; // between the fields
    LineBits seps = 0;   // every ':' and '\'' of the line but the ring's
};

constexpr PanaColumns panaColumns(PanaColumns c) {
    c.blanks =
        bitAt(8) | bitAt(c.time + 7) | bitAt(c.co - 1) | bitAt(c.co + c.coW) | bitAt(c.dur + 8);
    if (c.dialEnd < c.dur) // pattern B: the duration follows the dial number's 20 places
        c.blanks |= bitAt(c.dialEnd);
    if (c.ring)
        c.blanks |= bitAt(c.ring + 4);
    c.seps = bitAt(c.time + 2) | bitAt(c.dur + 2) | bitAt(c.dur + 5);
    return c;
}

// Patterns A, B, C, KX-TD, KX-TA.
constexpr PanaColumns kPanaColumns[] = {
    panaColumns({9, false, 17, 23, 2, 26, 51, 52, 57}),
    panaColumns({9, false, 17, 23, 2, 26, 46, 0, 46}),
    panaColumns({9, false, 17, 23, 4, 28, 78, 79, 84}),
    panaColumns({9, false, 17, 21, 2, 24, 46, 47, 52}),
    panaColumns({10, true, 18, 23, 2, 26, 58, 0, 59}),
};
constexpr unsigned kPanaShortest = 46 + 8; // pattern B up to its duration

[[gnu::always_inline]] inline unsigned
popcount64(std::uint64_t x) { // without the POPCNT instruction
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

[[gnu::always_inline]] inline bool isDigitAt(const char* p, unsigned i) {
    return isDigit(p[i]);
}
[[gnu::always_inline]] inline int twoAt(const char* p, unsigned i) {
    return (p[i] - '0') * 10 + (p[i + 1] - '0');
}

template <int L>
[[gnu::always_inline]] inline bool panaAt(sv t, LineBits blank, LineBits sep, Record& rec,
                                          DateOrder order) {
    constexpr PanaColumns c = kPanaColumns[L];
    const char* p = t.data();
    // The non-blanks of a stretch.
    const auto bits = [&](unsigned at, unsigned w) {
        return static_cast<std::uint64_t>(~blank >> at) & ((std::uint64_t{1} << w) - 1);
    };

    // Time: hh:mmAM, hh:mm; KX-TA h:mmAM after the '*' of a transferred call.
    constexpr unsigned tm = c.time;
    const bool transferred = c.star && t[tm - 1] == '*';
    if (c.star && !transferred && t[tm - 1] != ' ')
        return false;
    const bool oneDigit = c.star && t[tm] == ' ';
    if ((!isDigitAt(p, tm) && !oneDigit) || !isDigitAt(p, tm + 1) || t[tm + 2] != ':' ||
        !isDigitAt(p, tm + 3) || !isDigitAt(p, tm + 4))
        return false;
    int hour = oneDigit ? t[tm + 1] - '0' : twoAt(p, tm);
    const int minute = twoAt(p, tm + 3);
    const char m0 = t[tm + 5], m1 = t[tm + 6];
    const bool clock24 = !c.star && m0 == ' ' && m1 == ' ';
    if (minute > 59)
        return false;
    if (clock24) {
        if (hour > 23)
            return false;
    } else {
        if ((m0 != 'A' && m0 != 'P') || m1 != 'M' || hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (m0 == 'P' ? 12 : 0);
    }

    // Ext: one word; digits, or a code isPanaExt knows.
    const std::uint64_t e = bits(c.ext, c.co - 1 - c.ext);
    if (e == 0)
        return false;
    const unsigned ef = static_cast<unsigned>(__builtin_ctzll(e));
    const unsigned en = static_cast<unsigned>(__builtin_ctzll(~(e >> ef)));
    if ((e >> ef >> en) != 0)
        return false;
    const sv ext(t.data() + c.ext + ef, en);
    static_assert(c.co - 1 - c.ext <= 5 && c.co + 8 <= kPanaShortest);
    if (!digits8(ext.data(), ~std::uint64_t{0} >> (64 - 8 * en)) && !isPanaExt(ext))
        return false;

    // CO: all its places digits, or none; with no CO a dial number starting
    // with a digit would be taken for one.
    const std::uint64_t co = bits(c.co, c.coW), dial = bits(c.dial, c.dialEnd - c.dial);
    const bool haveCo = co != 0;
    if (haveCo) {
        if (co != (std::uint64_t{1} << c.coW) - 1)
            return false;
        for (unsigned i = 0; i < c.coW; ++i)
            if (!isDigitAt(p, c.co + i))
                return false;
    } else if (dial && isDigitAt(p, c.dial + static_cast<unsigned>(__builtin_ctzll(dial)))) {
        return false;
    }
    // Pattern B: a dial number that runs into the duration by one character
    // makes a word that reads as a duration of three-digit hours.
    if constexpr (c.dialEnd == c.dur)
        if (((dial >> (c.dialEnd - c.dial - 2)) & 3) == 2)
            return false;
    // A wide dial number of few words, so that the line's words stay below
    // Tokens::kMax (ten outside it at most).
    if constexpr (c.dialEnd - c.dial > 26)
        if (popcount64(dial & ~(dial << 1)) > 8)
            return false;

    // Ring m'ss, or none.
    const bool ring = c.ring && ((sep >> (c.ring + 1)) & 1) != 0;
    if (ring) {
        if (!isDigitAt(p, c.ring) || !isDigitAt(p, c.ring + 2) || !isDigitAt(p, c.ring + 3) ||
            twoAt(p, c.ring + 2) > 59)
            return false;
    } else if (c.ring && bits(c.ring, 4) != 0) {
        return false;
    }

    // Duration hh:mm'ss (a ':' first, as the dial number running into it needs).
    const char* dur = t.data() + c.dur;
    if (dur[2] != ':' || !digits8(dur, kPairs8) || twoAt(p, c.dur + 3) > 59 ||
        twoAt(p, c.dur + 6) > 59)
        return false;

    // The words after the duration, a few.
    sv words[3];
    int n = 0, all = 0;
    std::uint64_t rest = static_cast<std::uint64_t>(~blank >> (c.dur + 9));
    for (unsigned at = c.dur + 9; rest; ++all) {
        if (all == 3)
            return false;
        const unsigned skip = static_cast<unsigned>(__builtin_ctzll(rest));
        rest >>= skip;
        at += skip;
        const unsigned len = static_cast<unsigned>(__builtin_ctzll(~rest));
        // "....", no account code (KX-TA): a word panaTail passes over.
        if (len != 4 || std::memcmp(t.data() + at, "....", 4) != 0)
            words[n++] = sv(t.data() + at, len);
        rest >>= len;
        at += len;
    }

    // All checked but the words after the duration: the fields in
    // parsePanasonic's order (the code is set by the dial number, then the
    // words, then the transfer).
    char* f = rec.field(Godz);
    if (clock24) {
        std::memcpy(f, t.data() + tm, 5);
    } else {
        f[0] = static_cast<char>('0' + hour / 10);
        f[1] = static_cast<char>('0' + hour % 10);
        f[2] = ':';
        f[3] = t[tm + 3];
        f[4] = t[tm + 4];
    }
    rec.side[SideClock] = hour * 3600 + minute * 60;
    f = rec.field(Czas);
    std::memcpy(f, dur, 8);
    f[5] = ':';
    rec.side[SideDuration] =
        twoAt(p, c.dur) * 3600 + twoAt(p, c.dur + 3) * 60 + twoAt(p, c.dur + 6);
    if (ring) {
        f = rec.field(Dzw);
        f[0] = '0';
        f[1] = t[c.ring];
        f[2] = ':';
        f[3] = t[c.ring + 2];
        f[4] = t[c.ring + 3];
        rec.side[SideRing] = (t[c.ring] - '0') * 60 + twoAt(p, c.ring + 2);
    }
    if (haveCo) { // without its leading zeros, as setTrunk
        unsigned z = 0;
        while (z + 1 < c.coW && t[c.co + z] == '0')
            ++z;
        rec.set(Linia, sv(t.data() + c.co + z, c.coW - z));
    }
    rec.set(Wewn, ext);
    if (dial) {
        const unsigned first = static_cast<unsigned>(__builtin_ctzll(dial)),
                       last = 63 - static_cast<unsigned>(__builtin_clzll(dial));
        panaDial(sv(t.data() + c.dial + first, last - first + 1), rec);
    }
    // Pattern B's and C's cost ddddd.dd with its currency letters first, as
    // panaTail would read it.
    int from = 0;
    if (n > 0 && words[0].size() >= 8 && words[0].size() <= 11 && isMoney8(words[0].substr(0, 8))) {
        bool letters = true;
        for (std::size_t i = 8; i < words[0].size(); ++i)
            letters &= isUpper(words[0][i]);
        if (letters && setMoney(rec, words[0].substr(0, 8)))
            from = 1;
    }
    if (!panaTail(words + from, n - from, rec, from == 1))
        return false;
    if (transferred)
        setKodIfEmpty(rec, kTransfer);
    std::memcpy(rec.field(Data), t.data(), 8);
    if (order != DateOrder::Pending)
        settleDate(rec.field(Data), rec.side[SideDate], order);
    return true;
}

// t: a line of at least kPanaShortest and fewer than 128 bytes starting with a
// date. False leaves it to parsePanasonic (rec may have been written).
bool panaByColumns(sv t, Record& rec, DateOrder order) {
    if (!digits8(t.data(), kPairs8))
        return false;
    // Blanks (' ', '\t'; past the end too) and ':' and '\'' of 16 bytes at a
    // time, the last 16 reread from the end (unrolled: the lines are short).
    const char* d = t.data();
    const std::size_t size = t.size();
    std::uint64_t b[2], s[2];
#pragma GCC unroll 8
    for (std::size_t at = 0; at < 128; at += kMaskBytes) {
        unsigned bc = 0xFFFF, sc = 0;
        if (at + kMaskBytes <= size) {
            bc = maskOf(d + at, ' ', '\t');
            sc = maskOf(d + at, ':', '\'');
        } else if (at < size) {
            const unsigned drop = static_cast<unsigned>(at + kMaskBytes - size);
            bc = (maskOf(d + size - kMaskBytes, ' ', '\t') >> drop | 0xFFFFu << (16 - drop)) &
                 0xFFFFu;
            sc = maskOf(d + size - kMaskBytes, ':', '\'') >> drop;
        }
        if (at % 64 == 0) {
            b[at / 64] = bc;
            s[at / 64] = sc;
        } else {
            b[at / 64] |= std::uint64_t{bc} << at % 64;
            s[at / 64] |= std::uint64_t{sc} << at % 64;
        }
    }
    const LineBits blank = b[0] | LineBits{b[1]} << 64, sep = s[0] | LineBits{s[1]} << 64;

    const auto fits = [&](const PanaColumns& c) {
        // The duration's first colon tells the layouts apart at once.
        return ((sep >> (c.dur + 2)) & 1) != 0 && size >= c.dur + 8 && size <= c.dur + 72 &&
               (blank & c.blanks) == c.blanks &&
               (sep == c.seps || (c.ring && sep == (c.seps | bitAt(c.ring + 1))));
    };
    if (fits(kPanaColumns[0]))
        return panaAt<0>(t, blank, sep, rec, order);
    if (fits(kPanaColumns[1]))
        return panaAt<1>(t, blank, sep, rec, order);
    if (fits(kPanaColumns[2]))
        return panaAt<2>(t, blank, sep, rec, order);
    if (fits(kPanaColumns[3]))
        return panaAt<3>(t, blank, sep, rec, order);
    if (fits(kPanaColumns[4]))
        return panaAt<4>(t, blank, sep, rec, order);
    return false;
}

// ---- Siemens / Unify HiPath 3000, Hicom 150 E / 100 E, GetAccount ------------

// The three numbers of nn?nn?nn, its digits checked: tens times ten plus
// units in bytes 0, 3 and 6 (no byte reaches 100, so none carries).
std::uint64_t pairs8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    w &= 0x0F0F000F0F000F0Full;
    return w * 10 + (w >> 8);
}
int pairAt(std::uint64_t pairs, int i) {
    return static_cast<int>(pairs >> (24 * i) & 0xFF);
}

// DD.MM.YY and hh:mm:ss at the start of every record.
bool hipathWhen(sv date, sv time, Record& rec) {
    if (date.size() != 8 || date[2] != '.' || date[5] != '.' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':')
        return false;
    if (!digits8(date.data(), kPairs8) || !digits8(time.data(), kPairs8))
        return false;
    const std::uint64_t dv = pairs8(date.data()), tv = pairs8(time.data());
    const int d = pairAt(dv, 0), m = pairAt(dv, 1), y = year2(pairAt(dv, 2));
    const int h = pairAt(tv, 0), mi = pairAt(tv, 1), s = pairAt(tv, 2);
    if (!possibleDate(y, m, d) || h > 23 || mi > 59 || s > 59)
        return false;
    // dd-mm-yyyy and hh:mm:ss from the printed digits, as putDate and putClock write them.
    char* f = rec.field(Data);
    std::memcpy(f, date.data(), 8);
    f[2] = f[5] = '-';
    f[6] = y < 2000 ? '1' : '2';
    f[7] = y < 2000 ? '9' : '0';
    f[8] = date[6];
    f[9] = date[7];
    rec.side[SideDate] = y * 10000 + m * 100 + d;
    std::memcpy(rec.field(Godz), time.data(), 8);
    rec.side[SideClock] = h * 3600 + mi * 60 + s;
    return true;
}

constexpr std::array<bool, 256> makeDialled() {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = true;
    t['*'] = t['#'] = t['?'] = true;
    return t;
}
constexpr std::array<bool, 256> kDialled = makeDialled();

bool isDialled(sv s) { // 0-9 * # and ? for suppressed digits
    std::size_t i = 0;
    while (i + 8 <= s.size() && digits8(s.data() + i, kAll8)) // mostly digits only
        i += 8;
    for (; i < s.size(); ++i)
        if (!kDialled[static_cast<unsigned char>(s[i])])
            return false;
    return true;
}

// The direction and code of information element v (1 to 9) into their
// blank columns.
void putInfo(Record& rec, int v, bool disa) {
    static_assert(kIn.size() == 4 && kOut.size() == 4 && kForward.size() == 2 &&
                  kTransfer.size() == 2 && kDisa.size() == 2);
    std::memcpy(rec.field(Kier), (v % 2 == 1 && v != 9 ? kIn : kOut).data(), 4);
    const sv code = v == 5 || v == 6 || v == 9 ? kForward
                    : v == 7 || v == 8         ? kTransfer
                    : disa                     ? kDisa
                                               : sv();
    if (!code.empty())
        std::memcpy(rec.field(Kod), code.data(), 2);
}

// Information element: 1 incoming, 2 outgoing, 3/4 the same for other
// services, 5/6 forwarded, 7/8 conference or transit by transfer, 9 out by
// forwarding to an external destination; +50 for DISA. 0 is the notice of
// a ringing call: no call record. A code of one or two digits the manuals
// do not list still makes a record, the direction blank and the code in
// Kod. False for anything else.
bool hipathInfo(Record& rec, sv info, bool& notice) {
    notice = false;
    if (info.empty() || info.size() > 2 || !allDigits(info))
        return false;
    int v = toInt(info);
    const bool disa = v >= 50;
    if (disa)
        v -= 50;
    if (v > 9) {
        rec.set(Kod, info);
        return true;
    }
    if (v == 0) {
        notice = true;
        return true;
    }
    putInfo(rec, v, disa);
    return true;
}

// The bytes of a line of fixed columns as bits, sixteen at a time: which are
// not blank, which are digits. A field is then cut and checked from its bits
// instead of a trim and a digit loop of its own.
class Columns {
public:
    static constexpr std::size_t kBits = 96; // past the last field of every layout

    explicit Columns(sv t) : t_(t) {
        const char* p = t.data();
        const std::size_t n = t.size() < kBits ? t.size() : kBits;
        std::size_t off = 0;
        for (; off + kMaskBytes <= n; off += kMaskBytes)
            put(off, p + off, 0);
        if (off < n) {
            const std::size_t left = n - off;
            if (n >= kMaskBytes) { // the last 16 bytes, moved down
                put(off, p + n - kMaskBytes, static_cast<unsigned>(kMaskBytes - left));
            } else {
                char tmp[kMaskBytes];
                std::memset(tmp, ' ', kMaskBytes);
                std::memcpy(tmp, p + off, left);
                put(off, tmp, 0);
            }
        }
    }

    // fixed(t, pos, w): from the field's first to its last byte that is not
    // blank.
    sv at(std::size_t pos, std::size_t w) const {
        if (pos + w > kBits)
            return fixed(t_, pos, w);
        const std::uint64_t m = bits(text_, pos) & low(w);
        if (m == 0)
            return sv();
        const auto first = static_cast<std::size_t>(__builtin_ctzll(m));
        const auto last = static_cast<std::size_t>(63 - __builtin_clzll(m));
        return sv(t_.data() + pos + first, last - first + 1);
    }
    // The w bytes at pos (w at most 32, pos + w at most kBits) as bits: which
    // are not blank, which are digits.
    [[gnu::always_inline]] std::uint64_t text(std::size_t pos, std::size_t w) const {
        return bits(text_, pos) & low(w);
    }
    [[gnu::always_inline]] std::uint64_t digit(std::size_t pos, std::size_t w) const {
        return bits(digit_, pos) & low(w);
    }
    const char* data() const { return t_.data(); }

    // allDigits(s) for a field of this line.
    bool digits(sv s) const {
        const auto pos = static_cast<std::size_t>(s.data() - t_.data());
        if (s.empty() || s.size() > 32 || pos + s.size() > kBits)
            return allDigits(s);
        const std::uint64_t want = low(s.size());
        return (bits(digit_, pos) & want) == want;
    }

private:
    // Bit i of byte i / 8; a read of eight bytes from any field stays inside.
    using Row = std::array<unsigned char, kBits / 8 + 8>;

    [[gnu::always_inline]] static std::uint64_t low(std::size_t w) { return (1ull << w) - 1; }
    // At least 32 bits from pos on.
    [[gnu::always_inline]] static std::uint64_t bits(const Row& r, std::size_t pos) {
        std::uint64_t w;
        std::memcpy(&w, r.data() + pos / 8, 8);
        return w >> (pos % 8);
    }
    // The 16 bytes at p, their first drop bits left off, as bits off on.
    void put(std::size_t off, const char* p, unsigned drop) {
        static_assert(std::endian::native == std::endian::little);
        const auto text = static_cast<std::uint16_t>((~maskOf(p, ' ', '\t') & 0xFFFFu) >> drop);
#if defined(__SSE2__)
        const __m128i v =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
        const auto digit =
            static_cast<std::uint16_t>(static_cast<unsigned>(_mm_movemask_epi8(
                                           _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v))) >>
                                       drop);
#else
        unsigned d = 0;
        for (unsigned i = 0; i < kMaskBytes; ++i)
            d |= static_cast<unsigned>(isDigit(p[i])) << i;
        const auto digit = static_cast<std::uint16_t>(d >> drop);
#endif
        std::memcpy(text_.data() + off / 8, &text, 2);
        std::memcpy(digit_.data() + off / 8, &digit, 2);
    }

    sv t_;
    Row text_{}, digit_{};
};

// Record::set for a left-aligned column still blank: nothing to clear first.
[[gnu::always_inline]] inline void putBlank(Record& rec, Col c, sv text) {
    const auto w = static_cast<std::size_t>(kColumns[c].width);
    if (c == Numer)
        rec.keepWhole(text);
    copyShort(rec.field(c), text.data(), text.size() < w ? text.size() : w);
}

// ---- The common layouts as the exchanges print them ----
// Every field in its place, numbers right-aligned and the dialled number
// left-aligned, digits only: read by the bits of the line, without the
// tries and trims of the reading by fields. Each gives exactly what the
// reading by fields gives; a line that differs anywhere is left to it.

// The field's digits when its text is digits only, right-aligned; empty for
// a blank field. False otherwise.
[[gnu::always_inline]] inline bool rightDigits(const Columns& c, std::size_t pos, std::size_t w,
                                               sv& out) {
    const std::uint64_t m = c.text(pos, w), full = (1ull << w) - 1;
    if (c.digit(pos, w) != m || (m != 0 && m + (m & (~m + 1)) != full + 1))
        return false;
    const std::size_t first = m == 0 ? w : static_cast<std::size_t>(__builtin_ctzll(m));
    out = sv(c.data() + pos + first, w - first);
    return true;
}
// The same, left-aligned.
[[gnu::always_inline]] inline bool leftDigits(const Columns& c, std::size_t pos, std::size_t w,
                                              sv& out) {
    const std::uint64_t m = c.text(pos, w);
    if (c.digit(pos, w) != m || (m & (m + 1)) != 0)
        return false;
    out = sv(c.data() + pos, static_cast<std::size_t>(__builtin_ctzll(~m)));
    return true;
}
// A ring time mm:ss or a duration hh:mm:ss of digits at pos, or a blank
// field; false for anything else. The text stands as readSpan writes it.
template <Col col>
[[gnu::always_inline]] inline bool spanAsPrinted(const Columns& c, std::size_t pos) {
    constexpr std::size_t w = col == Czas ? 8 : 5;
    constexpr std::uint64_t digits = col == Czas ? 0b11011011 : 0b11011;
    const char* s = c.data() + pos;
    return c.text(pos, w) == 0 || (c.digit(pos, w) == digits && s[2] == ':' && s[w - 2] <= '5' &&
                                   (col == Dzw || (s[5] == ':' && s[3] <= '5')));
}
template <Col col>
[[gnu::always_inline]] inline void putSpan(const Columns& c, std::size_t pos, Record& rec) {
    constexpr std::size_t w = col == Czas ? 8 : 5;
    const char* s = c.data() + pos;
    if (c.text(pos, w) == 0)
        return;
    const auto d2 = [&](std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    std::memcpy(rec.field(col), s, w);
    rec.side[col == Czas ? SideDuration : SideRing] =
        col == Czas ? d2(0) * 3600 + d2(3) * 60 + d2(6) : d2(0) * 60 + d2(3);
}
// The information element of digits as printed, -1 for one the manuals do
// not list (read by fields).
[[gnu::always_inline]] inline int infoValue(sv info) {
    if (info.empty())
        return -1;
    const int v = info.size() == 1 ? info[0] - '0' : (info[0] - '0') * 10 + (info[1] - '0');
    return v % 50 > 9 || v > 59 ? -1 : v;
}

// Long format, the ring column 5 wide, the line 79 characters. rec holds
// the date and time; false leaves the rest of it untouched.
bool longAsPrinted(sv t, const Columns& c, Record& rec, LineKind& kind) {
    sv trunk, ext, number, amount, info;
    if (t.size() != 79 || t[34] != ' ' || t[64] != ' ' || t[76] != ' ' ||
        !rightDigits(c, 18, 3, trunk) || !rightDigits(c, 22, 6, ext) || ext.empty() ||
        !leftDigits(c, 44, 20, number) || !rightDigits(c, 77, 2, info))
        return false;
    const int v = infoValue(info);
    const std::uint64_t money = c.text(65, 11);
    if (money != 0) {
        if (money + (money & (~money + 1)) != 1ull << 11)
            return false;
        amount = sv(t.data() + 65 + __builtin_ctzll(money), 11 - __builtin_ctzll(money));
        if (!c.digits(amount) && !isMoneyShape(amount))
            return false;
    }
    if (v < 0 || !spanAsPrinted<Dzw>(c, 29) || !spanAsPrinted<Czas>(c, 35))
        return false;
    if (v % 50 == 0) { // a ringing notice
        kind = LineKind::Other;
        return true;
    }
    if (!amount.empty() && !setMoney(rec, amount))
        return false;
    putInfo(rec, v % 50, v >= 50);
    putSpan<Dzw>(c, 29, rec);
    putSpan<Czas>(c, 35, rec);
    setTrunk(rec, trunk);
    putBlank(rec, Wewn, ext);
    putBlank(rec, Numer, number);
    kind = LineKind::Record;
    return true;
}

// Long format: blank-separated fixed columns (date 1, time 10, trunk 19,
// station 23, ring 30, duration 36, number 45, amount 66, info 78). The
// ring column is 5 wide or, in one table, 6; a number longer than its 20
// places pushes the rest right, so the tail is read by its words then.
// rec comes cleared. The common layout is read by longAsPrinted, which
// knows a ringing notice (a quarter of the lines) before it writes a field.
LineKind parseHiPathLong(sv t, Record& rec) {
    if (t.size() < 18 || t[8] != ' ' || !hipathWhen(t.substr(0, 8), t.substr(9, 8), rec))
        return LineKind::Other;
    const Columns cols(t);
    LineKind kind;
    if (longAsPrinted(t, cols, rec, kind))
        return kind;
    for (std::size_t shift : {0u, 1u}) {
        const std::size_t durAt = 35 + shift;
        if (t.size() > durAt - 1 && t[durAt - 1] != ' ')
            continue;
        if (shift == 1) { // what the first try wrote goes
            rec.clear();
            hipathWhen(t.substr(0, 8), t.substr(9, 8), rec);
        }
        // The exchange may leave the station blank (a call no station took).
        const sv trunk = cols.at(18, 3), ext = cols.at(22, 6);
        if ((!trunk.empty() && !cols.digits(trunk)) || (!ext.empty() && !cols.digits(ext)) ||
            !spanOrBlank<Dzw>(rec, cols.at(29, 5 + shift)) ||
            !spanOrBlank<Czas>(rec, cols.at(durAt, 8)))
            continue;
        const std::size_t tail = durAt + 9;
        sv number = cols.at(tail, 20), amount = cols.at(tail + 21, 11),
           info = cols.at(tail + 33, 2);
        const bool inPlace = (t.size() <= tail + 20 || t[tail + 20] == ' ') &&
                             (t.size() <= tail + 32 || t[tail + 32] == ' ') &&
                             t.size() <= tail + 35 && (cols.digits(number) || isDialled(number)) &&
                             (amount.empty() || cols.digits(amount) || isMoneyShape(amount));
        if (!inPlace) {
            // By words: [number] [amount] info.
            Tokens tk;
            split(t.substr(tail > t.size() ? t.size() : tail), tk);
            if (tk.overflow || tk.n < 1 || tk.n > 3)
                continue;
            info = tk.t[tk.n - 1];
            amount = tk.n >= 2 && isMoneyShape(tk.t[tk.n - 2]) ? tk.t[tk.n - 2] : sv();
            const int rest = tk.n - 1 - (amount.empty() ? 0 : 1);
            if (rest > 1)
                continue;
            number = rest == 1 ? tk.t[0] : sv();
            if (!isDialled(number))
                continue;
        }
        bool notice = false;
        if (!hipathInfo(rec, info, notice))
            continue;
        if (notice)
            return LineKind::Other;
        if (!amount.empty() && !setMoney(rec, amount))
            continue;
        setTrunk(rec, trunk);
        rec.set(Wewn, ext);
        rec.set(Numer, number);
        return LineKind::Record;
    }
    return LineKind::Other;
}

// Fixed positions without separators, 0-based: where each field starts and
// how wide it is, for the three documented records. -1: not in this record.
struct Compressed {
    int trunk, trunkW, ext, extW, ring, dur, durW, number, numberW, units, unitsW, info, infoW,
        account;
    bool getAccount; // ring is the duration in seconds; the type is 1 in, 2 out
};
constexpr Compressed kHicom150{16, 3, 19, 6, 25, 30, 8, 38, 25, 63, 11, 74, 2, 76, false};
constexpr Compressed kHicom100{16, 2, 18, 5, 23, 28, 8, 36, 20, 56, 11, 67, 2, 69, false};
constexpr Compressed kGetAccount{16, 3, 22, 6, 28, 33, 8, 41, 25, 66, 11, 77, 1, 78, true};

// dur: the layout's duration field, blank or with its colons in place. Skip:
// not this layout. Checked before written, as the long format is.
LineKind parseCompressed(const Columns& cols, const Compressed& c, sv dur, Record& rec) {
    const auto at = [&](int pos, int w) {
        return cols.at(static_cast<std::size_t>(pos), static_cast<std::size_t>(w));
    };
    const sv trunk = at(c.trunk, c.trunkW), ext = at(c.ext, c.extW);
    if (!spanOrBlank<Czas>(rec, dur) || (!trunk.empty() && !cols.digits(trunk)) ||
        (!ext.empty() && !cols.digits(ext)))
        return LineKind::Skip;
    if (c.getAccount) {
        const sv seconds = at(c.ring, 5);
        if (!seconds.empty() && !cols.digits(seconds))
            return LineKind::Skip;
    } else if (!spanOrBlank<Dzw>(rec, at(c.ring, 5))) {
        return LineKind::Skip;
    }
    const sv number = at(c.number, c.numberW);
    if (!cols.digits(number) && !isDialled(number))
        return LineKind::Skip;
    const sv units = at(c.units, c.unitsW);
    const bool pulses = cols.digits(units);
    // Units (pulses); amounts where the exchange gives them (Austria).
    if (!units.empty() && !pulses && !setMoney(rec, units))
        return LineKind::Skip;
    const sv info = at(c.info, c.infoW);
    bool notice = false;
    if (c.getAccount) {
        if (!is(info, '1') && !is(info, '2'))
            return LineKind::Skip;
        rec.set(Kier, is(info, '1') ? kIn : kOut);
    } else if (!hipathInfo(rec, info, notice)) {
        return LineKind::Skip;
    }
    if (notice)
        return LineKind::Other;
    if (pulses)
        setUnits(rec, units);
    setTrunk(rec, trunk);
    rec.set(Wewn, ext);
    rec.set(Numer, number);
    rec.set(Konto, at(c.account, 11));
    return LineKind::Record;
}

// A compressed record of layout c with its fields as printed (see
// longAsPrinted). The layouts tried before c by the reading by fields must
// refuse the line: a duration in c's place, or a number, is enough.
template <const Compressed& c>
bool compressedAsPrinted(const Columns& cols, Record& rec, LineKind& kind) {
    const auto at = [](int v) { return static_cast<std::size_t>(v); };
    sv trunk, ext, number, units, info;
    if (!rightDigits(cols, at(c.trunk), at(c.trunkW), trunk) ||
        !rightDigits(cols, at(c.ext), at(c.extW), ext) || ext.empty() ||
        !leftDigits(cols, at(c.number), at(c.numberW), number) ||
        !rightDigits(cols, at(c.units), at(c.unitsW), units) ||
        !rightDigits(cols, at(c.info), at(c.infoW), info))
        return false;
    const bool timed = cols.text(at(c.dur), 8) != 0;
    if (!timed && number.empty())
        return false;
    int v = 0;
    if (c.getAccount) {
        sv seconds;
        if (!is(info, '1') && !is(info, '2'))
            return false;
        if (!rightDigits(cols, at(c.ring), 5, seconds))
            return false;
    } else if ((v = infoValue(info)) < 0 || !spanAsPrinted<Dzw>(cols, at(c.ring))) {
        return false;
    }
    if (!spanAsPrinted<Czas>(cols, at(c.dur)))
        return false;
    if (v % 50 == 0 && !c.getAccount) { // a ringing notice
        kind = LineKind::Other;
        return true;
    }
    if (c.getAccount) {
        putBlank(rec, Kier, is(info, '1') ? kIn : kOut);
    } else {
        putInfo(rec, v % 50, v >= 50);
        putSpan<Dzw>(cols, at(c.ring), rec);
    }
    putSpan<Czas>(cols, at(c.dur), rec);
    if (!units.empty())
        setUnits(rec, units);
    setTrunk(rec, trunk);
    putBlank(rec, Wewn, ext);
    putBlank(rec, Numer, number);
    putBlank(rec, Konto, cols.at(at(c.account), 11));
    kind = LineKind::Record;
    return true;
}

// rec comes cleared.
LineKind parseHiPathCompressed(sv t, Record& rec) {
    if (t.size() < 40 || !hipathWhen(t.substr(0, 8), t.substr(8, 8), rec))
        return LineKind::Other;
    const Columns cols(t);
    LineKind kind;
    // The layouts in any order: each refuses what another takes. Hicom 100
    // first where its duration stands.
    if ((t[30] == ':' && compressedAsPrinted<kHicom100>(cols, rec, kind)) ||
        compressedAsPrinted<kGetAccount>(cols, rec, kind) ||
        compressedAsPrinted<kHicom150>(cols, rec, kind) ||
        compressedAsPrinted<kHicom100>(cols, rec, kind))
        return kind;
    bool first = true;
    for (const Compressed* c : {&kGetAccount, &kHicom150, &kHicom100}) {
        // The duration's colons, where present, tell the layouts apart: a
        // layout they do not fit is passed over before anything is read.
        const std::size_t d = static_cast<std::size_t>(c->dur);
        const sv dur = cols.at(d, static_cast<std::size_t>(c->durW));
        if (!dur.empty() && (t.size() < d + 8 || t[d + 2] != ':'))
            continue;
        if (!first) { // what the layout before wrote goes
            rec.clear();
            hipathWhen(t.substr(0, 8), t.substr(8, 8), rec);
        }
        first = false;
        const LineKind k = parseCompressed(cols, *c, dur, rec);
        if (k != LineKind::Skip)
            return k;
    }
    return LineKind::Other;
}

// ---- Avaya IP Office SMDR ------------------------------------------------------

// CallStart,ConnectedTime,RingTime,Caller,Direction,CalledNumber,DialledNumber,
// Account,IsInternal,CallID,Continuation,Party1Device,Party1Name,Party2Device,
// Party2Name,HoldTime,ParkTime,AuthValid,AuthCode,UserCharged,CallCharge,...
// 17 fields or more; later releases add fields at the end.

// Device names: E101 (extension), T9001 (trunk), V9501 (voicemail), ...
sv deviceNumber(sv s) {
    if (s.size() < 2 || (s[0] != 'E' && s[0] != 'T'))
        return s;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return s;
    return sv(s.data() + 1, s.size() - 1);
}

// A charge of digits with two decimals and no leading zero (0.00 to
// 999999.99), as IP Office prints it, into a blank cost column: what
// setMoney gives, without its search. False leaves it to setMoney.
bool chargeAsPrinted(Record& rec, sv s) {
    constexpr int w = kColumns[Koszt].width;
    const std::size_t n = s.size();
    if (n < 4 || n > 9 || s[n - 3] != '.' || (n > 4 && s[0] == '0'))
        return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == n - 3)
            continue;
        if (!isDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    char* f = rec.field(Koszt);
    copyShort(f + w - n, s.data(), n);
    f[w - 3] = ',';
    rec.side[SideCost] = v;
    return true;
}

// line comes trimmed; each column is written once.
LineKind parseAvaya(sv line, Record& rec, Tokens& tk) {
    // CallStart, yyyy/mm/dd hh:mm:ss, is checked before the line is split.
    const char* start = line.data();
    if (line.size() < 20 || start[19] != ',' || start[10] != ' ' || start[13] != ':' ||
        start[16] != ':')
        return LineKind::Other;
    const char sep = start[4];
    if ((sep != '/' && sep != '-') || start[7] != sep)
        return LineKind::Other;
    // yy/mm/dd after the century, and hh:mm:ss.
    if (!isDigit(start[0]) || !isDigit(start[1]) || !digits8(start + 2, kPairs8) ||
        !digits8(start + 11, kPairs8))
        return LineKind::Other;
    const std::uint64_t date = pairs8(start + 2), clock = pairs8(start + 11);
    const int y = ((start[0] - '0') * 10 + (start[1] - '0')) * 100 + pairAt(date, 0),
              mo = pairAt(date, 1), d = pairAt(date, 2);
    const int h = pairAt(clock, 0), mi = pairAt(clock, 1), s = pairAt(clock, 2);
    if (!possibleDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return LineKind::Other;
    sv* f = tk.t;
    bool more = false;
    // Fields past CallCharge (the 21st) are not read: the split stops there.
    constexpr int kRead = 21;
    static_assert(kRead <= Tokens::kFields);
    const int n = splitOn(line, ',', f, kRead, more);
    if (n < 17)
        return LineKind::Other;
    // dd-mm-yyyy and hh:mm:ss from the printed digits, as putDate and putClock write them.
    char* day = rec.field(Data);
    std::memcpy(day, start + 8, 2);
    day[2] = day[5] = '-';
    std::memcpy(day + 3, start + 5, 2);
    std::memcpy(day + 6, start, 4);
    rec.side[SideDate] = y * 10000 + mo * 100 + d;
    std::memcpy(rec.field(Godz), start + 11, 8);
    rec.side[SideClock] = h * 3600 + mi * 60 + s;
    int seconds = 0;
    const sv connected = f[1];
    if (connected.size() == 8 && connected[2] == ':' && connected[5] == ':' &&
        digits8(connected.data(), kPairs8)) {
        // hh:mm:ss as it stands, what parseSpan and setSpan would give.
        const std::uint64_t span = pairs8(connected.data());
        const int m = pairAt(span, 1), sec = pairAt(span, 2);
        if (m > 59 || sec > 59)
            return LineKind::Other;
        seconds = pairAt(span, 0) * 3600 + m * 60 + sec;
        std::memcpy(rec.field(Czas), connected.data(), 8);
        rec.side[SideDuration] = seconds;
    } else if (parseSpan(connected, seconds)) {
        setSpan<Czas>(rec, seconds);
    } else {
        return LineKind::Other;
    }
    if (!f[2].empty() && !allDigits(f[2]))
        return LineKind::Other;
    const int ring = toInt(f[2]);
    const bool incoming = is(f[4], 'I');
    const bool internal = is(f[8], '1');
    if ((!incoming && !is(f[4], 'O')) || (!internal && !is(f[8], '0') && !f[8].empty()))
        return LineKind::Other;
    if (ring > 0)
        setSpan<Dzw>(rec, ring);
    // A SIP caller number@address: the number.
    sv caller = f[3];
    if (const std::size_t at = caller.find('@'); at != sv::npos && at > 0)
        caller = caller.substr(0, at);
    // The trunk and the other party of this segment, whichever side each is
    // on; each read only where it is shown.
    const bool trunk1 = f[11].size() > 1 && f[11][0] == 'T';
    const sv& trunkDevice = trunk1 ? f[11] : f[13];
    // A segment of a device (voicemail V8000, conference V11003, a V-...
    // channel) has no caller: the device stands for it, as for an incoming call.
    if (!incoming && caller.empty() && f[11].size() > 1 && f[11][0] == 'V')
        caller = f[11];
    if (internal) {
        putBlank(rec, Kier, kInternal);
        putBlank(rec, Wewn, caller);
        putBlank(rec, Numer, f[5]);
    } else if (incoming) {
        const sv trunk = deviceNumber(trunkDevice), party = deviceNumber(trunk1 ? f[13] : f[11]);
        // Dialled in on a number other than the answering device's own.
        const sv own = party.size() > 1 && !isDigit(party[0]) ? party.substr(1) : party;
        const bool ddi = (!f[5].empty() && f[5] != own) || (!f[6].empty() && f[6] != f[5]);
        putBlank(rec, Kier, ddi ? kDdi : kIn);
        putBlank(rec, Wewn, party);
        putBlank(rec, Linia, trunk);
        putBlank(rec, Numer, caller);
        if (seconds == 0 && ring > 0 && !is(f[10], '1'))
            putBlank(rec, Kod, kLost); // lost call
    } else {
        // The number the system called (after short codes and ARS), which
        // the Dialled Number field does not always show.
        putBlank(rec, Kier, kOut);
        putBlank(rec, Wewn, caller);
        putBlank(rec, Linia, deviceNumber(trunkDevice));
        putBlank(rec, Numer, f[5].empty() ? f[6] : f[5]);
    }
    if (is(f[10], '1'))
        putBlank(rec, Kod, kTransfer); // moved on: another segment of the call follows
    sv account = f[7];
    if (account.empty() && n > 18 && f[18] != "n/a")
        account = f[18];
    putBlank(rec, Konto, account);
    if (n > 20 && !f[20].empty() && !chargeAsPrinted(rec, f[20]) && !setMoney(rec, f[20]))
        return LineKind::Other;
    return LineKind::Record;
}

// ---- titles, captions, rules --------------------------------------------------

// Words of the column captions of the exchanges' pages, in the languages the
// exchanges print them in.
bool isCaptionWord(sv w) {
    static constexpr sv kWords[] = {
        "DATE",    "DATUM",   "DATA",     "FECHA",   "TIME",    "UHRZEIT", "ZEIT",      "HEURE",
        "HORA",    "ORA",     "TRK",      "LTG",     "STN",     "TLN",     "CALL",      "RUF",
        "RING",    "DUR",     "DURATION", "DAUER",   "DUREE",   "DURATA",  "NUMBER",    "NUMMER",
        "NUMERO",  "AMOUNT",  "BETRAG",   "MONTANT", "IMPORTO", "IMPORTE", "EXT",       "EXT.",
        "CO",      "DIAL",    "ACC",      "CODE",    "CD",      "COST",    "CHARGE",    "UNITS",
        "I",       "ANS",     "SUBSC",    "ACCOUNT", "DIALLED", "GEBUEHR", "EINHEITEN", "IN",
        "GODZ",    "GODZINA", "CZAS",     "LINIA",   "NUMER",   "KWOTA",   "ABONENT",   "WEWN",
        "KOSZT",   "DZW",     "LIGNE",    "POSTE",   "APPEL",   "LINEA",   "INTERNO",   "EXTENSION",
        "LLAMADA", "DUUR",    "LIJN",     "TOESTEL", "BEDRAG"};
    char up[16];
    if (w.size() >= sizeof up)
        return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        up[i] = static_cast<char>(w[i] >= 'a' && w[i] <= 'z' ? w[i] - 32 : w[i]);
    const sv u(up, w.size());
    for (const sv k : kWords)
        if (u == k)
            return true;
    return false;
}

// The field names heading an IP Office CSV file (Party1Device holds a digit).
bool isCsvHeader(sv t) {
    if (isDigit(t[0]))
        return false;
    int commas = 0;
    for (char c : t)
        commas += c == ',';
    return commas >= 16 && t.find("Call") != sv::npos;
}

bool isSkipped(sv t) {
    if (t.empty())
        return true;
    bool ruler = t.size() >= 3;
    for (std::size_t i = 0; i < t.size() && ruler; ++i) {
        const char c = t[i];
        ruler = c == '-' || c == '=' || c == '_' || c == '*' || c == '+' || isBlank(c);
    }
    if (ruler)
        return true;
    // A caption row: words only, three or more of them captions. Data
    // lines hold digits: they are passed over at once.
    for (char c : t)
        if (isDigit(c))
            return t.substr(0, 10) == "CallStart,"sv || isCsvHeader(t);
    int captions = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        const char c = i < t.size() ? t[i] : ' ';
        if (isBlank(c) || c == ',') {
            if (i > b)
                captions += isCaptionWord(t.substr(b, i - b));
            b = i + 1;
        }
    }
    return captions >= 3 || t.substr(0, 10) == "CallStart,"sv || isCsvHeader(t);
}

} // namespace

std::int32_t dayNumber(std::int32_t date) {
    int y = date / 10000;
    const int m = date / 100 % 100, d = date % 100;
    y -= m <= 2;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + doy;
}

std::int32_t readoutLimit(std::int32_t readout) {
    return readout > 0 ? dayNumber(readout) + 1 : INT32_MAX;
}

namespace {
// The three numbers of a pending date nn/nn/nn read in each order (DMY,
// MDY, YMD, YDM): year, month and day.
struct Readings {
    int y[4], m[4], d[4];
    explicit Readings(const char* p) {
        const int a = (p[0] - '0') * 10 + (p[1] - '0'), b = (p[3] - '0') * 10 + (p[4] - '0'),
                  c = (p[6] - '0') * 10 + (p[7] - '0');
        const int ys[4] = {year2(c), year2(c), year2(a), year2(a)};
        const int ms[4] = {b, a, b, c};
        const int ds[4] = {a, b, c, b};
        for (int o = 0; o < 4; ++o) {
            y[o] = ys[o];
            m[o] = ms[o];
            d[o] = ds[o];
        }
    }
    bool possible(int o) const { return possibleDate(y[o], m[o], d[o]); }
    std::int32_t date(int o) const { return y[o] * 10000 + m[o] * 100 + d[o]; }
};
} // namespace

void settleDate(char* p, std::int32_t& side, DateOrder order, std::int32_t limit) {
    const Readings r(p);
    int o = static_cast<int>(order) - 1;
    if (o < 0 || o > 3)
        o = 0;
    const auto fits = [&](int k) { return r.possible(k) && dayNumber(r.date(k)) <= limit; };
    if (!fits(o)) {
        // Another order that reads it not after the readout, the latest of
        // those; else the block's own if it reads it at all (a clock set
        // wrong), else the first that does.
        int best = -1;
        for (int k = 0; k < 4; ++k)
            if (fits(k) && (best < 0 || r.date(k) > r.date(best)))
                best = k;
        for (int k = 0; best < 0 && k < 4; ++k)
            if (r.possible((o + k) % 4))
                best = (o + k) % 4;
        if (best < 0) { // no order reads it: shown as printed
            side = kNone;
            return;
        }
        o = best;
    }
    writeDate(p, r.y[o], r.m[o], r.d[o]);
    side = r.date(o);
}

void DateVotes::add(const char* p) {
    std::uint64_t key;
    std::memcpy(&key, p, sizeof key);
    ++dates;
    if (dates > 1 && key == lastDate) {
        for (int o = 0; o < 4; ++o)
            bad[o] += (lastBad >> o) & 1;
        return;
    }
    lastDate = key;
    lastBad = 0;
    const Readings r(p);
    for (int o = 0; o < 4; ++o) {
        if (!r.possible(o) || dayNumber(r.date(o)) > limit) {
            ++bad[o];
            lastBad = static_cast<std::uint8_t>(lastBad | 1 << o);
            continue;
        }
        latest[o] = r.date(o) > latest[o] ? r.date(o) : latest[o];
    }
}

DateOrder DateVotes::decide() const {
    if (dates == 0)
        return DateOrder::DMY;
    // The orders with the fewest dates they cannot read or that lie after
    // the readout (none, unless the block holds damaged records or a record
    // of another order)...
    std::uint32_t fewest = bad[0];
    for (std::uint32_t v : bad)
        fewest = v < fewest ? v : fewest;
    // ...and of those, the one whose latest call lies closest before the
    // readout (a device may be read once a quarter). Without a readout date
    // nothing is closest: day first. Ties go in DMY, MDY, YMD, YDM order.
    int best = -1;
    for (int o = 0; o < 4; ++o) {
        if (bad[o] != fewest)
            continue;
        if (best < 0 || (limit != INT32_MAX && latest[o] > latest[best]))
            best = o;
    }
    return static_cast<DateOrder>(best + 1);
}

LineKind parseLine(std::string_view line, Record& rec, DateOrder order) {
    Tokens tokens;
    return parseLine(line, rec, tokens, order);
}

LineKind parseLine(std::string_view line, Record& rec, Tokens& tokens, DateOrder order) {
    // Panasonic lines in their pattern's columns, read before anything is
    // trimmed (blanks at the end make no word).
    if (line.size() >= kPanaShortest && line.size() < 128 && line[2] == '/' && line[5] == '/') {
        rec.clear();
        if (panaByColumns(line, rec, order))
            return LineKind::Record;
    }
    const sv t = trim(line);
    if (t.empty())
        return LineKind::Skip;
    // Records start with their date (digits, or '*' after a clock change).
    if (t.size() >= 16 && t.size() <= 1024 && (isDigit(t[0]) || t[0] == '*')) {
        rec.clear();
        LineKind k = LineKind::Other;
        if (t[2] == '/' && t[5] == '/') {
            split(t, tokens);
            k = !tokens.overflow && parsePanasonic(tokens, rec, order) ? LineKind::Record
                                                                       : LineKind::Other;
        } else if (t[4] == '/' || t[4] == '-') {
            k = parseAvaya(t, rec, tokens);
        } else if (t[2] == '.' && t[5] == '.') {
            k = t[8] == ' ' ? parseHiPathLong(t, rec) : parseHiPathCompressed(t, rec);
        }
        if (k != LineKind::Other)
            return k;
    }
    return isSkipped(t) ? LineKind::Skip : LineKind::Other;
}

} // namespace vorlib
