// Siemens / Unify call charges: HiPath 3000 and Hicom 150 E long and compressed
// output, Hicom 100 E, GetAccount.
#include "parse_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlib::parsing {
namespace {

// ---- Siemens / Unify HiPath 3000, Hicom 150 E / 100 E, GetAccount ------------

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

} // namespace

LineKind readHiPathLong(sv line, Record& rec) {
    return parseHiPathLong(line, rec);
}

LineKind readHiPathCompressed(sv line, Record& rec) {
    return parseHiPathCompressed(line, rec);
}

} // namespace vorlib::parsing
