// Recognition of the call-record print formats, one line at a time: which
// family a line is of, page furniture, and the dates whose order a block
// decides. Each family's reader lies in its own file (parse_*.cpp).
#include "parse.h"

#include "parse_common.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace vorlib {
using namespace parsing;
namespace {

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
        if (readPanasonicColumns(line, rec, order))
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
            k = !tokens.overflow && readPanasonic(tokens, rec, order) ? LineKind::Record
                                                                      : LineKind::Other;
        } else if (t[4] == '/' || t[4] == '-') {
            k = readIpOffice(t, rec, tokens);
        } else if (t[2] == '.' && t[5] == '.') {
            k = t[8] == ' ' ? readHiPathLong(t, rec) : readHiPathCompressed(t, rec);
        }
        if (k != LineKind::Other)
            return k;
    }
    return isSkipped(t) ? LineKind::Skip : LineKind::Other;
}

void hideDigits(Record& rec, int digits, std::string* whole) {
    if (digits <= 0 || std::memcmp(rec.field(Kier), kInternal.data(), kInternal.size()) == 0)
        return;
    const auto hide = [digits](char* p, std::size_t n) {
        int left = digits;
        for (std::size_t i = n; i-- > 0 && left > 0;)
            if (p[i] >= '0' && p[i] <= '9') {
                p[i] = 'X';
                --left;
            }
    };
    const auto width = static_cast<std::size_t>(kColumns[Numer].width);
    if (whole && whole->size() > width) {
        hide(whole->data(), whole->size());
        std::memcpy(rec.field(Numer), whole->data(), width);
    } else {
        hide(rec.field(Numer), width);
    }
}

} // namespace vorlib
