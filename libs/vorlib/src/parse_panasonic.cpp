// Panasonic call records: KX-TDA/TDE/NS patterns A, B and C, KX-TD, KX-TA, KX-TES.
#include "parse_common.h"

namespace vorlib::parsing {
namespace {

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

} // namespace

bool readPanasonicColumns(sv line, Record& rec, DateOrder order) {
    return panaByColumns(line, rec, order);
}

bool readPanasonic(Tokens& words, Record& rec, DateOrder order) {
    return parsePanasonic(words, rec, order);
}

} // namespace vorlib::parsing
