#include "tariff.h"

#include "cp1250.h"
#include "parse_common.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorlib {

namespace {

using sv = std::string_view;
static_assert(std::endian::native == std::endian::little); // access codes in words

sv trimmed(sv s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(sv s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII letters and the Polish capitals of Windows-1250 in lower case.
std::string folded(sv s) {
    std::string out(s);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            c = static_cast<char>(u + 32);
        else if (u == 0xCA || u == 0xA5 || u == 0xC6 || u == 0xA3 || u == 0xD1 || u == 0xD3 ||
                 u == 0x8C || u == 0x8F || u == 0xAF)
            c = static_cast<char>(u == 0xA5 ? 0xB9 : u == 0xA3 ? 0xB3 : u + (u < 0xB0 ? 16 : 32));
    }
    return out;
}

// The fields of a line between ';', a field in double quotes as a
// spreadsheet writes one that holds a ';' ("" inside is one quote).
std::vector<std::string> fieldsOf(sv line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        std::string& f = out.back();
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                f += line[++i];
            else if (c == '"')
                quoted = false;
            else
                f += c;
        } else if (c == '"' && trimmed(f).empty()) {
            f.clear();
            quoted = true;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            f += c;
        }
    }
    for (std::string& f : out)
        f = std::string(trimmed(f));
    return out;
}

// An amount in zloty with a decimal comma (or point), up to four places,
// below 10 000 zl, into ten-thousandths.
bool amount(sv s, std::int64_t& out) {
    const std::size_t p = s.find_first_of(",.");
    const sv whole = s.substr(0, p), frac = p == sv::npos ? sv() : s.substr(p + 1);
    if (!allDigits(whole) || whole.size() > 4 || frac.size() > 4 ||
        (p != sv::npos && !allDigits(frac)))
        return false;
    out = 0;
    for (char c : whole)
        out = out * 10 + (c - '0');
    for (std::size_t i = 0; i < 4; ++i)
        out = out * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    return true;
}

// Whole seconds, least..86400.
bool seconds(sv s, std::int32_t least, std::int32_t& out) {
    if (!allDigits(s) || s.size() > 5)
        return false;
    out = 0;
    for (char c : s)
        out = out * 10 + (c - '0');
    return out >= least && out <= 86400;
}

std::string lineMessage(int line, sv what, sv text = {}) {
    std::string m = "Linia " + std::to_string(line) + ": " + std::string(what);
    if (!text.empty())
        m += " \"" + std::string(text.substr(0, 40)) + "\"";
    return m + ".";
}

// Half up to the grosz: n / d for n >= 0.
std::int64_t rounded(std::int64_t n, std::int64_t d) {
    return (n + d / 2) / d;
}

} // namespace

bool Tariff::read(std::string_view text, std::string& message) {
    std::string ansi;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // A spreadsheet saves Windows-1250 or UTF-8; only UTF-8 reads as UTF-8.
    if (kv::cp1250FromUtf8(text, ansi))
        text = ansi;
    Tariff t;
    t.nodes_.resize(1);
    std::fill(std::begin(t.nodes_[0].child), std::end(t.nodes_[0].child), -1);
    bool heading = false;
    int number = 0;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == sv::npos)
            end = text.size();
        sv line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (trimmed(line).empty() || trimmed(line).front() == '#')
            continue;
        const std::vector<std::string> f = fieldsOf(line);
        if (std::all_of(f.begin(), f.end(), [](const std::string& x) { return x.empty(); }))
            continue; // an empty row of a spreadsheet: ;;;;;
        const std::string key = folded(f[0]);
        if (key == "dost\xEAp" || key == "dostep" || key == "impuls") {
            const sv value = f.size() > 1 ? sv(f[1]) : sv();
            for (std::size_t k = 2; k < f.size(); ++k)
                if (!f[k].empty())
                    return message = lineMessage(number, "za du\xBFo p\xF3l"), false;
            if (key == "impuls") {
                if (!amount(value, t.unitPrice_))
                    return message = lineMessage(number, "z\xB3\x61 cena impulsu", value), false;
            } else {
                if (value.empty() || value.size() > 8 || value.find(' ') != sv::npos)
                    return message = lineMessage(number, "z\xB3y kod dost\xEApu", value), false;
                Access code;
                code.size = value.size();
                std::memcpy(&code.word, value.data(), value.size());
                code.mask = value.size() == 8 ? ~0ull : (1ull << (8 * value.size())) - 1;
                t.access_.push_back(code);
            }
            continue;
        }
        const bool data = f[0] == "*" || allDigits(f[0]);
        if (!heading) {
            if (data)
                return message = lineMessage(number, "brak wiersza nag\xB3\xF3wka przed cenami"),
                       false;
            heading = true;
            continue;
        }
        if (!data || f[0].size() > 20)
            return message = lineMessage(number, "prefiks to cyfry albo *", f[0]), false;
        if (f.size() < 6)
            return message = lineMessage(number, "oczekiwano 6 p\xF3l oddzielonych \x9Crednikiem"),
                   false;
        for (std::size_t k = 6; k < f.size(); ++k)
            if (!f[k].empty())
                return message = lineMessage(number, "za du\xBFo p\xF3l"), false;
        Rate r;
        if (!amount(f[2], r.fee))
            return message =
                       lineMessage(number, "z\xB3\x61 op\xB3\x61ta za po\xB3\xB9\x63zenie", f[2]),
                   false;
        if (!amount(f[3], r.perMinute))
            return message = lineMessage(number, "z\xB3\x61 cena za minut\xEA", f[3]), false;
        if (!seconds(f[4], 0, r.first))
            return message = lineMessage(number, "z\xB3\x61 pierwsza jednostka (sekundy)", f[4]),
                   false;
        if (!seconds(f[5], 1, r.next))
            return message =
                       lineMessage(number, "z\xB3\x61 kolejna jednostka (sekundy, od 1)", f[5]),
                   false;
        // The prefix's node in the trie.
        std::int32_t node = 0;
        for (char c : f[0] == "*" ? std::string() : f[0]) {
            std::int32_t& next = t.nodes_[static_cast<std::size_t>(node)].child[c - '0'];
            if (next < 0) {
                next = static_cast<std::int32_t>(t.nodes_.size());
                Node n;
                std::fill(std::begin(n.child), std::end(n.child), -1);
                t.nodes_.push_back(n);
            }
            node = t.nodes_[static_cast<std::size_t>(node)].child[c - '0'];
        }
        Node& n = t.nodes_[static_cast<std::size_t>(node)];
        if (n.rate >= 0)
            return message = lineMessage(number, "prefiks powt\xF3rzony", f[0]), false;
        n.rate = static_cast<std::int32_t>(t.rates_.size());
        t.rates_.push_back(r);
    }
    if (t.rates_.empty() && t.unitPrice_ < 0) {
        message = "Plik taryfy nie zawiera cen.";
        return false;
    }
    std::sort(t.access_.begin(), t.access_.end(),
              [](const Access& a, const Access& b) { return a.size > b.size; });
    t.every_ = every_;
    *this = std::move(t);
    message.clear();
    return true;
}

inline std::int32_t Tariff::rateOf(std::string_view number) const {
    // The access code goes first, compared a word at a time; bit 5 of each
    // byte is left out, which makes letters equal without regard to case
    // and sets no digit equal to another character of a number.
    for (const Access& code : access_) {
        if (number.size() < code.size)
            continue;
        std::uint64_t w = 0;
        std::memcpy(&w, number.data(), number.size() < 8 ? number.size() : 8);
        if (((w ^ code.word) & code.mask & ~0x2020202020202020ull) == 0) {
            number.remove_prefix(code.size);
            break;
        }
    }
    // One pass over the digits: the walk down the trie ends where no longer
    // prefix can match, mostly after a few digits. Digits before '=' reach a
    // host exchange (the walk starts again after it); '@' starts an address.
    const char* p = number.data();
    const char* const end = p + number.size();
    const std::int32_t star = nodes_[0].rate;
    std::int32_t node = 0, rate = star;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d <= 9) {
            node = nodes_[static_cast<std::size_t>(node)].child[d];
            if (node < 0) {
                // Nothing longer matches: only a '=' further on changes that.
                const auto rest = static_cast<std::size_t>(end - p);
                const char* eq = static_cast<const char*>(std::memchr(p, '=', rest));
                if (!eq || std::memchr(p, '@', static_cast<std::size_t>(eq - p)))
                    break;
                p = eq;
                node = 0;
                rate = star;
                continue;
            }
            if (nodes_[static_cast<std::size_t>(node)].rate >= 0)
                rate = nodes_[static_cast<std::size_t>(node)].rate;
        } else if (*p == '=') {
            node = 0;
            rate = star;
        } else if (*p == '@') {
            break;
        }
    }
    return rate;
}

std::int64_t Tariff::costOf(const Rate& r, std::int32_t talk) const {
    if (talk <= 0)
        return 0; // no talk, no fee
    // By the second after the first unit, mostly: no division then.
    const std::int64_t over = static_cast<std::int64_t>(talk) - r.first;
    const std::int64_t billed = over <= 0     ? r.first
                                : r.next == 1 ? talk
                                              : r.first + (over + r.next - 1) / r.next * r.next;
    // Ten-thousandths of a zloty times 60; a grosz is 6000 of them.
    return rounded(r.fee * 60 + r.perMinute * billed, 6000);
}

std::int64_t Tariff::cost(std::string_view number, std::int32_t talk) const {
    if (nodes_.empty())
        return -1;
    const std::int32_t i = rateOf(number);
    return i < 0 ? -1 : costOf(rates_[static_cast<std::size_t>(i)], talk);
}

namespace {

// A computed cost's Koszt field: the mark, then the amount right-aligned
// (grosze at most kMostComputed).
void computedField(std::int32_t grosze, char* f) {
    constexpr int w = kColumns[Koszt].width;
    static_assert(kColumns[Koszt].right && w == 9 && kComputedMark == '*');
    std::memcpy(f, "*        ", w);
    const auto v = static_cast<std::uint32_t>(grosze);
    f[w - 1] = static_cast<char>('0' + v % 10);
    f[w - 2] = static_cast<char>('0' + v / 10 % 10);
    f[w - 3] = ',';
    std::uint32_t zl = v / 100;
    int at = w - 4;
    do {
        f[at--] = static_cast<char>('0' + zl % 10);
        zl /= 10;
    } while (zl > 0);
}

// Numer without the blanks after it, eight at a time first.
sv numberOf(const Record& rec) {
    if (!rec.whole.empty())
        return rec.whole;
    const char* f = rec.field(Numer);
    std::size_t n = static_cast<std::size_t>(kColumns[Numer].width);
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    std::uint64_t w;
    while (n >= 8 && (std::memcpy(&w, f + n - 8, 8), w == kBlanks))
        n -= 8;
    while (n > 0 && f[n - 1] == ' ')
        --n;
    return sv(f, n);
}

} // namespace

void Tariff::price(Record& rec) const {
    if (std::memcmp(rec.field(Kier), parsing::kOut.data(), parsing::kOut.size()) != 0)
        return;
    const std::int32_t printed = rec.side[SideCost];
    char* f = rec.field(Koszt);
    if (!every_) {
        if (printed > 0) // kNone is below zero
            return;
        if (printed == kNone && rec.units > 0 && unitPrice_ >= 0) {
            const auto g = static_cast<std::int32_t>(
                std::min<std::int64_t>(rounded(rec.units * unitPrice_, 100), kMostComputed));
            computedField(g, f);
            rec.side[SideCost] = g;
            rec.units = -1;
            return;
        }
    }
    const std::int32_t talk = rec.side[SideDuration];
    if (talk == kNone)
        return; // no talk time shown: nothing to price it by
    const std::int32_t rate = rateOf(numberOf(rec));
    if (rate < 0)
        return;
    const auto g = static_cast<std::int32_t>(std::min<std::int64_t>(
        costOf(rates_[static_cast<std::size_t>(rate)], talk), kMostComputed));
    computedField(g, f);
    rec.side[SideCost] = g;
    rec.units = -1;
}

} // namespace vorlib
