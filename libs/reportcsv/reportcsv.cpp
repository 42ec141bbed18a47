#include "reportcsv.h"

#include <array>
#include <cstring>

namespace reportcsv {

namespace {

// Unicode of the Windows-1250 bytes from 0x80; the five bytes the code page
// leaves undefined keep their own value, as Windows converts them.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The code point of the UTF-8 sequence at s[i], advancing i; -1 when the
// bytes are not UTF-8.
long nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    int more = c < 0x80             ? 0
               : (c & 0xE0) == 0xC0 ? 1
               : (c & 0xF0) == 0xE0 ? 2
               : (c & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= s.size() + (more == 0 ? 1 : 0))
        return -1;
    long cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80)
            return -1;
        cp = cp << 6 | (b(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    static constexpr long kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += static_cast<std::size_t>(more) + 1;
    return cp;
}

} // namespace

void appendUtf8(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
            continue;
        }
        const unsigned u = kHigh[c - 0x80];
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string toAnsi(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = nextCodePoint(utf8, i);
        if (cp < 0)
            return std::string(utf8); // not UTF-8: Windows-1250 already
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char ansi = '?';
        for (std::size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp)
                ansi = static_cast<char>(0x80 + k);
        out += ansi;
    }
    return out;
}

std::string duration(std::int64_t seconds) {
    const bool negative = seconds < 0;
    const std::uint64_t s =
        negative ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu:%02u:%02u", negative ? "-" : "",
                  static_cast<unsigned long long>(s / 3600), static_cast<unsigned>(s / 60 % 60),
                  static_cast<unsigned>(s % 60));
    return buf;
}

std::string money(std::int64_t grosze) {
    const bool negative = grosze < 0;
    const std::uint64_t g =
        negative ? 0 - static_cast<std::uint64_t>(grosze) : static_cast<std::uint64_t>(grosze);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu,%02u", negative ? "-" : "",
                  static_cast<unsigned long long>(g / 100), static_cast<unsigned>(g % 100));
    return buf;
}

std::vector<Column> columnsOf(std::string_view headingLine) {
    std::vector<Column> cols;
    for (std::size_t i = 0; i < headingLine.size();) {
        if (headingLine[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = headingLine.find(' ', i);
        end = end == std::string_view::npos ? headingLine.size() : end;
        if (!cols.empty())
            cols.back().width = static_cast<int>(i) - cols.back().position - 1;
        cols.push_back({std::string(headingLine.substr(i, end - i)), static_cast<int>(i),
                        static_cast<int>(end - i)});
        i = end;
    }
    return cols;
}

void Writer::field(std::string_view text, bool ansi) {
    if (!first_)
        out_ += ';';
    first_ = false;
    const bool guard = !text.empty() && std::strchr("=+-@\t\r", text[0]) && text[0] != '\0';
    const bool quote = guard || text.find_first_of(";\"\r\n") != std::string_view::npos;
    if (quote)
        out_ += '"';
    if (guard)
        out_ += '\'';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t q = text.find('"', at);
        q = q == std::string_view::npos ? text.size() : q + 1;
        if (ansi)
            appendUtf8(out_, text.substr(at, q - at));
        else
            out_.append(text.substr(at, q - at));
        if (text[q - 1] == '"')
            out_ += '"';
        at = q;
    }
    if (quote)
        out_ += '"';
}

void Writer::value(std::string_view text) {
    if (!first_)
        out_ += ';';
    first_ = false;
    out_.append(text);
}

void Writer::endRow() {
    out_ += "\r\n";
    first_ = true;
}

void Writer::headingsRow() {
    for (const Column& c : columns_)
        field(c.heading);
    endRow();
}

void Writer::lineRow(std::string_view line, bool isRecord) {
    if (!isRecord) {
        field(trim(line));
        for (std::size_t k = 1; k < columns_.size(); ++k)
            value({});
        endRow();
        return;
    }
    for (const Column& c : columns_) {
        const auto pos = static_cast<std::size_t>(c.position);
        const std::string_view f = pos < line.size()
                                       ? trim(line.substr(pos, static_cast<std::size_t>(c.width)))
                                       : std::string_view();
        // Ring time is mm:ss in the report; a spreadsheet reads that as
        // hours and minutes.
        if (c.heading == "Dzw." && f.size() == 5 && f[2] == ':') {
            value("00:");
            out_.append(f);
        } else {
            field(f);
        }
    }
    endRow();
}

void groupHeadings(Writer& w, std::string_view keyHeading) {
    w.field(keyHeading);
    for (const char* h : {"Połączenia", "Czas", "Koszt", "Bez kosztu"})
        w.field(h, false);
    w.endRow();
}

void groupRow(Writer& w, const GroupRow& row) {
    w.field(row.key);
    w.value(std::to_string(row.calls));
    w.value(duration(row.talkSeconds));
    w.value(money(row.cost));
    w.value(std::to_string(row.noCost));
    w.endRow();
}

} // namespace reportcsv
