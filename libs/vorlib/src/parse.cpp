#include "parse.h"

#include "bytemask.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vorlib {
namespace {

using sv = std::string_view;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool allDigits(sv s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

sv trim(sv s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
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

// Tokens between blanks, found from the blank masks of 64 bytes at a time:
// fixed columns are mostly blanks.
void split(sv line, Tokens& out) {
    out.n = 0;
    out.overflow = false;
    const char* d = line.data();
    const std::size_t size = line.size();
    std::uint64_t inToken = 0; // 1 while a token runs on from the last stretch
    std::size_t start = 0;
    for (std::size_t base = 0; base < size; base += 64) {
        const std::size_t left = size - base;
        // Past the end counts as blank, which ends a last token.
        const std::uint64_t blank =
            mask64(d, d + base, d + size, ' ', '\t') | (left >= 64 ? 0 : ~std::uint64_t(0) << left);
        const std::uint64_t token = ~blank;
        // Where blank turns to token or back.
        std::uint64_t edges = token ^ (token << 1 | inToken);
        while (edges) {
            const std::size_t at = base + static_cast<std::size_t>(lowestBit(edges));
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

// Splits on one separator; empty fields count. Returns the number of fields,
// max + 1 when there are more.
int splitOn(sv line, char sep, sv* fields, int max) {
    int n = 0;
    const char* d = line.data();
    std::size_t b = 0;
    for (std::size_t base = 0; base < line.size(); base += 64) {
        for (std::uint64_t m = mask64(d, d + base, d + line.size(), sep, sep); m; m &= m - 1) {
            const std::size_t at = base + static_cast<std::size_t>(lowestBit(m));
            if (n == max)
                return max + 1;
            fields[n++] = sv(d + b, at - b);
            b = at + 1;
        }
    }
    if (n == max)
        return max + 1;
    fields[n++] = sv(d + b, line.size() - b);
    return n;
}

void put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// dd-mm-yyyy; dayFirst: d and m as printed day first, swapped when the day
// field cannot be a month and the month field can only be a day.
bool putDate(Record& rec, int d, int m, int y, bool dayFirst = true) {
    if (dayFirst && m > 12 && d <= 12)
        std::swap(d, m);
    if (d < 1 || d > 31 || m < 1 || m > 12)
        return false;
    char* p = rec.field(Data);
    put2(p, d);
    p[2] = '-';
    put2(p + 3, m);
    p[5] = '-';
    put2(p + 6, y / 100);
    put2(p + 8, y % 100);
    return true;
}

// Three numbers split by one separator: yyyy?mm?dd, or dd?mm?yy(yy) with the
// day first unless the day field cannot be a month and the month field can
// only be a day.
bool parseDate(sv s, char sep, Record& rec) {
    if (s.size() == 8 && s[2] == sep && s[5] == sep && isDigit(s[0]) && isDigit(s[1]) &&
        isDigit(s[3]) && isDigit(s[4]) && isDigit(s[6]) && isDigit(s[7])) {
        // dd?mm?yy, the common case, without splitting.
        const int d = (s[0] - '0') * 10 + (s[1] - '0'), m = (s[3] - '0') * 10 + (s[4] - '0');
        const int y = (s[6] - '0') * 10 + (s[7] - '0');
        if (m < 1 || m > 12 || d < 1 || d > 31)
            return putDate(rec, d, m, y + (y < 70 ? 2000 : 1900));
        // As printed: the digits are copied.
        char* p = rec.field(Data);
        const char out[10] = {
            s[0], s[1], '-', s[3], s[4], '-', y < 70 ? '2' : '1', y < 70 ? '0' : '9', s[6], s[7]};
        std::memcpy(p, out, sizeof out);
        return true;
    }
    sv f[3];
    if (splitOn(s, sep, f, 3) != 3)
        return false;
    for (auto& x : f)
        if (!allDigits(x) || x.size() > 4)
            return false;
    if (f[0].size() == 4) // yyyy?mm?dd
        return f[1].size() <= 2 && f[2].size() <= 2 &&
               putDate(rec, toInt(f[2]), toInt(f[1]), toInt(f[0]), false);
    if (f[0].size() > 2 || f[1].size() > 2 || (f[2].size() != 2 && f[2].size() != 4))
        return false;
    int y = toInt(f[2]);
    if (f[2].size() == 2)
        y += y < 70 ? 2000 : 1900;
    return putDate(rec, toInt(f[0]), toInt(f[1]), y);
}

// hh:mm or hh:mm:ss, 24-hour, or hh:mmAM / hh:mmPM.
bool parseClock(sv s, Record& rec) {
    int pm = -1;
    if (s.size() > 2) {
        const char a = static_cast<char>(s[s.size() - 2] & ~0x20),
                   b = static_cast<char>(s.back() & ~0x20);
        if ((a == 'A' || a == 'P') && b == 'M') {
            pm = a == 'P';
            s.remove_suffix(2);
        }
    }
    int n = 0, h = 0, m = 0, sec = 0;
    if ((s.size() == 5 || (s.size() == 8 && s[5] == ':' && isDigit(s[6]) && isDigit(s[7]))) &&
        s[2] == ':' && isDigit(s[0]) && isDigit(s[1]) && isDigit(s[3]) && isDigit(s[4])) {
        // hh:mm or hh:mm:ss, the common case, without splitting.
        n = s.size() == 8 ? 3 : 2;
        h = (s[0] - '0') * 10 + (s[1] - '0');
        m = (s[3] - '0') * 10 + (s[4] - '0');
        sec = n == 3 ? (s[6] - '0') * 10 + (s[7] - '0') : 0;
    } else {
        sv f[3];
        n = splitOn(s, ':', f, 3);
        if (n < 2 || n > 3)
            return false;
        for (int i = 0; i < n; ++i)
            if (!allDigits(f[i]) || f[i].size() > 2)
                return false;
        h = toInt(f[0]);
        m = toInt(f[1]);
        sec = n == 3 ? toInt(f[2]) : 0;
    }
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    char* p = rec.field(Godz);
    if (pm < 0 && s.size() == static_cast<std::size_t>(n * 3 - 1)) {
        // hh:mm or hh:mm:ss as printed: copied.
        std::memcpy(p, s.data(), n == 3 ? 8 : 5);
        return true;
    }
    put2(p, h);
    p[2] = ':';
    put2(p + 3, m);
    if (n == 3) {
        p[5] = ':';
        put2(p + 6, sec);
    }
    return true;
}

// Numbers separated by ':' or '\''; the last one is seconds.
bool parseSpan(sv s, int& seconds) {
    if (s.size() == 8 && s[2] == ':' && (s[5] == ':' || s[5] == '\'') && isDigit(s[0]) &&
        isDigit(s[1]) && isDigit(s[3]) && isDigit(s[4]) && isDigit(s[6]) && isDigit(s[7])) {
        // hh:mm:ss or hh:mm'ss, the common case, without splitting.
        const int m = (s[3] - '0') * 10 + (s[4] - '0'), sec = (s[6] - '0') * 10 + (s[7] - '0');
        seconds = ((s[0] - '0') * 10 + (s[1] - '0')) * 3600 + m * 60 + sec;
        return m < 60 && sec < 60;
    }
    if (s.size() == 5 && (s[2] == ':' || s[2] == '\'') && isDigit(s[0]) && isDigit(s[1]) &&
        isDigit(s[3]) && isDigit(s[4])) {
        // mm:ss, the common ring time.
        const int sec = (s[3] - '0') * 10 + (s[4] - '0');
        seconds = ((s[0] - '0') * 10 + (s[1] - '0')) * 60 + sec;
        return sec < 60;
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

bool isRing(sv s) { // m'ss or mm:ss
    return s.size() >= 4 && s.size() <= 6 && isDigit(s.back()) &&
           (s[s.size() - 3] == '\'' || s[s.size() - 3] == ':') && s.find(':') == s.rfind(':') &&
           !(s.find(':') != sv::npos && s.find('\'') != sv::npos);
}
bool isSpan(sv s) { // hh:mm'ss or hh:mm:ss
    return s.size() >= 7 && s.size() <= 9 && s[s.size() - 6] == ':' &&
           (s[s.size() - 3] == '\'' || s[s.size() - 3] == ':');
}

// Ring time mm:ss, duration hh:mm:ss; longer ones show their largest value.
template <Col col> void setSpan(Record& rec, int seconds) {
    constexpr bool hours = col == Czas;
    constexpr int limit = hours ? 99 * 3600 + 3599 : 99 * 60 + 59;
    seconds = seconds < limit ? seconds : limit;
    // Written in place: the text fills the column exactly.
    char* p = rec.field(col);
    static_assert(kColumns[Czas].width == 8 && kColumns[Dzw].width == 5);
    if (hours) {
        put2(p, seconds / 3600);
        p[2] = ':';
        p += 3;
    }
    put2(p, seconds / 60 % (hours ? 60 : 100));
    p[2] = ':';
    put2(p + 3, seconds % 60);
}
// A span read into its column. One printed as the column shows it (two
// digits to each field) is checked and copied, with ':' between the fields.
template <Col col> bool readSpan(Record& rec, sv s, int& seconds) {
    constexpr std::size_t w = kColumns[col].width;
    bool shown = s.size() == w;
    if (shown) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < w; ++i)
            shown &= i % 3 == 2 ? s[i] == ':' || s[i] == '\'' : isDigit(s[i]);
    }
    if (!shown) {
        if (!parseSpan(s, seconds))
            return false;
        setSpan<col>(rec, seconds);
        return true;
    }
    int v = 0;
#pragma GCC unroll 3
    for (std::size_t i = 0; i < w; i += 3) {
        const int f = (s[i] - '0') * 10 + (s[i + 1] - '0');
        if (i > 0 && f > 59)
            return false;
        v = v * 60 + f;
    }
    seconds = v;
    char* p = rec.field(col);
    std::memcpy(p, s.data(), w);
#pragma GCC unroll 2
    for (std::size_t i = 2; i < w; i += 3)
        p[i] = ':';
    return true;
}

void setRing(Record& rec, int seconds) {
    setSpan<Dzw>(rec, seconds);
}

// An amount with '.' or ',' as decimal point: shown with a comma and two decimals.
std::size_t decimalPoint(sv s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '.' || s[i] == ',')
            return i;
    return sv::npos;
}
bool isMoney(sv s) {
    const std::size_t p = decimalPoint(s);
    return p != sv::npos && p > 0 && allDigits(s.substr(0, p)) && allDigits(s.substr(p + 1));
}
bool setMoney(Record& rec, sv s) {
    const std::size_t p = decimalPoint(s);
    sv whole = p == sv::npos ? s : s.substr(0, p);
    sv frac = p == sv::npos ? sv() : s.substr(p + 1);
    if (!allDigits(whole) || (!frac.empty() && !allDigits(frac)))
        return false;
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    if (whole.size() > 6)
        return false;
    // Right-aligned in place: whole part, comma, two decimals.
    constexpr int w = kColumns[Koszt].width;
    static_assert(kColumns[Koszt].right && w >= 6 + 3);
    char* f = rec.field(Koszt);
    std::memset(f, ' ', w);
    copyShort(f + w - 3 - whole.size(), whole.data(), whole.size());
    f[w - 3] = ',';
    f[w - 2] = frac.size() > 0 ? frac[0] : '0';
    f[w - 1] = frac.size() > 1 ? frac[1] : '0';
    return true;
}

// Device names of IP Office: E101 (extension), T9001 (trunk), V... .
sv deviceNumber(sv s) {
    if (s.size() > 1 && !isDigit(s[0]) && allDigits(s.substr(1)))
        return s.substr(1);
    return s;
}

// The duration (the first span after the date and time) and the ring time
// right before it, as both the KX-TDA and the HiPath long format print them.
// Returns the duration's token, or -1; midEnd: the end of the tokens between
// the time and these two.
int durationAndRing(const Tokens& tk, Record& rec, int& midEnd) {
    int k = 2;
    while (k < tk.n && !isSpan(tk.t[k]))
        ++k;
    int seconds = 0;
    if (k == tk.n || k < 3 || !readSpan<Czas>(rec, tk.t[k], seconds))
        return -1;
    midEnd = k;
    if (isRing(tk.t[midEnd - 1]) && midEnd - 1 > 2) {
        if (!readSpan<Dzw>(rec, tk.t[midEnd - 1], seconds))
            return -1;
        --midEnd;
    }
    return k;
}

// ---- Panasonic KX-TDA/TDE/NS ------------------------------------------------

bool isCdCode(sv s) {
    if (s.empty() || s.size() > 3)
        return false;
    for (char c : s)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

bool parseTda(const Tokens& tk, Record& rec) {
    if (tk.n < 4 || !parseDate(tk.t[0], '/', rec) || !parseClock(tk.t[1], rec))
        return false;
    int midEnd = 0;
    const int k = durationAndRing(tk, rec, midEnd);
    if (k < 0)
        return false;
    if (!allDigits(tk.t[2]) || tk.t[2].size() > 6)
        return false;
    rec.set(Wewn, tk.t[2]);
    sv dial;
    const int mid = midEnd - 3;
    if (mid == 2) {
        if (!allDigits(tk.t[3]))
            return false;
        rec.set(Linia, tk.t[3]);
        dial = tk.t[4];
    } else if (mid == 1) {
        const sv x = tk.t[3];
        if (allDigits(x) && x.size() <= 3)
            rec.set(Linia, x);
        else
            dial = x;
    } else if (mid != 0) {
        return false;
    }
    if (dial.substr(0, 3) == "<I>") {
        rec.set(Kier, "PRZY");
        dial.remove_prefix(3);
    } else if (dial.substr(0, 3) == "<D>") {
        rec.set(Kier, "DDI");
        dial.remove_prefix(3);
    } else if (dial.substr(0, 3) == "EXT") {
        rec.set(Kier, "WEWN");
        dial.remove_prefix(3);
    } else {
        rec.set(Kier, "WYCH");
    }
    rec.set(Numer, dial);
    int a = k + 1, b = tk.n;
    if (b > a && isCdCode(tk.t[b - 1]))
        rec.set(Kod, tk.t[--b]);
    if (b > a && isMoney(tk.t[a]) && !setMoney(rec, tk.t[a++]))
        return false;
    if (b - a > 1)
        return false;
    if (b > a)
        rec.set(Konto, tk.t[a]);
    return true;
}

// ---- Siemens/Unify HiPath ---------------------------------------------------

// Info element: 1 outgoing, 2 incoming, 3 incoming transferred, 4 outgoing
// transferred, 5 incoming not answered, 6 internal, 7 incoming forwarded.
bool setInfo(Record& rec, sv info) {
    if (info.size() != 1 || !isDigit(info[0]))
        return info.empty();
    // Blank-padded to the column widths: each is one fixed copy.
    static constexpr char kier[10][6] = {"     ", "WYCH ", "PRZY ", "PRZY ", "WYCH ",
                                         "PRZY ", "WEWN ", "PRZY ", "     ", "     "};
    static constexpr char kod[10][4] = {"   ", "   ", "   ", "TR ", "TR ",
                                        "NA ", "   ", "FW ", "   ", "   "};
    static_assert(kColumns[Kier].width == 5 && kColumns[Kod].width == 3);
    std::memcpy(rec.field(Kier), kier[info[0] - '0'], 5);
    std::memcpy(rec.field(Kod), kod[info[0] - '0'], 3);
    return true;
}

bool hipathCommon(sv date, sv time, Record& rec) {
    return time.size() == 8 && parseDate(date, '.', rec) && parseClock(time, rec);
}

bool parseHiPathLong(const Tokens& tk, Record& rec) {
    if (tk.n < 6 || !hipathCommon(tk.t[0], tk.t[1], rec))
        return false;
    int midEnd = 0;
    const int k = durationAndRing(tk, rec, midEnd);
    if (k < 0)
        return false;
    const int mid = midEnd - 2;
    if (mid < 1 || mid > 2 || !allDigits(tk.t[midEnd - 1]))
        return false;
    rec.set(Wewn, tk.t[midEnd - 1]);
    if (mid == 2) {
        if (!allDigits(tk.t[2]))
            return false;
        rec.set(Linia, tk.t[2]);
    }
    int j = k + 1;
    while (j < tk.n && !isMoney(tk.t[j]))
        ++j;
    if (j == tk.n || j - (k + 1) < 1 || j - (k + 1) > 2 || !allDigits(tk.t[j - 1]))
        return false;
    if (j - (k + 1) == 2)
        rec.set(Numer, tk.t[k + 1]);
    if (!setMoney(rec, tk.t[j]))
        return false;
    if (j + 1 < tk.n && !setInfo(rec, tk.t[j + 1]))
        return false;
    if (tk.n - (j + 2) > 1)
        return false;
    if (j + 2 < tk.n)
        rec.set(Konto, tk.t[j + 2]);
    return true;
}

// date;time;trunk;subscriber;ring;duration;number;units;charge;info;account
bool parseHiPathCompressed(sv line, Record& rec, Tokens& tk) {
    sv* f = tk.t;
    const int n = splitOn(trim(line), ';', f, 11);
    if (n < 10 || n > 11 || !hipathCommon(f[0], f[1], rec))
        return false;
    int seconds = 0;
    if ((!f[2].empty() && !allDigits(f[2])) || !allDigits(f[3]) ||
        !readSpan<Czas>(rec, f[5], seconds))
        return false;
    rec.set(Linia, f[2]);
    rec.set(Wewn, f[3]);
    if (!f[4].empty()) {
        if (!readSpan<Dzw>(rec, f[4], seconds))
            return false;
    }
    rec.set(Numer, f[6]);
    if ((!f[8].empty() && !setMoney(rec, f[8])) || !setInfo(rec, f[9]))
        return false;
    if (n == 11)
        rec.set(Konto, f[10]);
    return true;
}

// ---- Avaya IP Office SMDR ---------------------------------------------------

// CallStart,ConnectedTime,RingTime,Caller,Direction,CalledNumber,DialledNumber,
// Account,IsInternal,CallID,Continuation,Party1Device,Party1Name,Party2Device,
// Party2Name,HoldTime,ParkTime,AuthValid,AuthCode,UserCharged,CallCharge,...
bool parseAvaya(sv line, Record& rec, Tokens& tk) {
    constexpr int kMax = Tokens::kFields;
    sv* f = tk.t;
    const int n = splitOn(trim(line), ',', f, kMax);
    if (n < 15 || n > kMax)
        return false;
    const std::size_t sp = f[0].find(' ');
    if (sp == sv::npos || !parseDate(f[0].substr(0, sp), f[0][4] == '-' ? '-' : '/', rec) ||
        !parseClock(f[0].substr(sp + 1), rec))
        return false;
    int seconds = 0;
    if (!readSpan<Czas>(rec, f[1], seconds) || (!f[2].empty() && !allDigits(f[2])))
        return false;
    const int ring = toInt(f[2]);
    const bool incoming = f[4] == "I";
    const bool internal = f[8] == "1";
    if (!incoming && f[4] != "O")
        return false;
    if (ring > 0)
        setRing(rec, ring);
    if (internal) {
        rec.set(Kier, "WEWN");
        rec.set(Wewn, f[3]);
        rec.set(Numer, f[5]);
    } else if (incoming) {
        const sv ext = deviceNumber(f[13]);
        rec.set(Kier, !f[5].empty() && f[5] != ext ? "DDI" : "PRZY");
        rec.set(Wewn, ext);
        rec.set(Linia, deviceNumber(f[11]));
        rec.set(Numer, f[3]);
        if (seconds == 0)
            rec.set(Kod, "NA");
    } else {
        rec.set(Kier, "WYCH");
        rec.set(Wewn, f[3]);
        rec.set(Linia, deviceNumber(f[13]));
        rec.set(Numer, f[6].empty() ? f[5] : f[6]);
    }
    if (f[10] == "1")
        rec.set(Kod, "TR");
    rec.set(Konto, !f[7].empty() ? f[7] : n > 18 ? f[18] : sv());
    if (n > 20 && !f[20].empty() && !setMoney(rec, f[20]))
        return false;
    return true;
}

bool isSkipped(sv t) {
    if (t.empty())
        return true;
    bool ruler = t.size() >= 3;
    for (char c : t)
        if (c != '-' && c != '=' && c != '_' && c != '*' && c != '+' && !isBlank(c))
            ruler = false;
    if (ruler)
        return true;
    if (t.substr(0, 4) == "Date" && t.find("Time") != sv::npos)
        return true; // the column headings of the KX-TDA and HiPath pages
    return t.substr(0, 10) == "CallStart,";
}

} // namespace

LineKind parseLine(std::string_view line, Record& rec) {
    Tokens tokens;
    return parseLine(line, rec, tokens);
}

LineKind parseLine(std::string_view line, Record& rec, Tokens& tokens) {
    const sv t = trim(line);
    // Records start with their date; headers and rulers never with a digit.
    if (t.empty() || !isDigit(t[0]))
        return isSkipped(t) ? LineKind::Skip : LineKind::Other;
    if (t.size() < 16 || t.size() > 1024 || !isDigit(t[0]) || !isDigit(t[1]))
        return LineKind::Other;
    rec.clear();
    bool ok = false;
    if (t[4] == '/' || t[4] == '-') {
        ok = parseAvaya(t, rec, tokens);
    } else if (t[2] == '/') {
        split(t, tokens);
        ok = !tokens.overflow && parseTda(tokens, rec);
    } else if (t[2] == '.') {
        if (t.find(';') != sv::npos) {
            ok = parseHiPathCompressed(t, rec, tokens);
        } else {
            split(t, tokens);
            ok = !tokens.overflow && parseHiPathLong(tokens, rec);
        }
    }
    return ok ? LineKind::Record : LineKind::Other;
}

} // namespace vorlib
