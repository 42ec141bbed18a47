/*
 * Turns fixed-column report lines and per-group totals into semicolon-separated CSV text with CRLF
 * row ends. Column positions come from a heading line (columnsOf). Writer then cuts each record
 * line at those positions, and field quotes and escapes each value. Text passed with ansi set is
 * converted from Windows-1250 to UTF-8, while numbers built here are appended as they are. Group
 * tables begin with kBom and end with a "Razem" row summing all groups.
 */
#include "reportcsv.h"

#include "cp1250.h"
#include "vorlib.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace reportcsv {

namespace {

// Only spaces are stripped; tabs and other blanks stay.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The size of v and its sign, also for the most negative value.
std::pair<std::uint64_t, const char*> magnitude(std::int64_t v) {
    // Negating in unsigned arithmetic handles the minimum value, whose absolute value has no
    // signed form.
    return {v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v),
            v < 0 ? "-" : ""};
}

} // namespace

void appendUtf8(std::string& out, std::string_view text) {
    kv::appendUtf8FromCp1250(out, text);
}

std::string toAnsi(std::string_view utf8) {
    std::string out;
    if (!kv::cp1250FromUtf8(utf8, out))
        return std::string(utf8); // not UTF-8: Windows-1250 already
    return out;
}

std::string duration(std::int64_t seconds) {
    const auto [s, sign] = magnitude(seconds);
    char buf[40];
    // Hours are not wrapped at 24: 3725 gives "1:02:05", and -65 gives "-0:01:05".
    std::snprintf(buf, sizeof buf, "%s%llu:%02u:%02u", sign,
                  static_cast<unsigned long long>(s / 3600), static_cast<unsigned>(s / 60 % 60),
                  static_cast<unsigned>(s % 60));
    return buf;
}

std::string money(std::int64_t grosze) {
    const auto [g, sign] = magnitude(grosze);
    char buf[40];
    // The amount is in hundredths with a comma decimal: 12345 gives "123,45", and -5 gives
    // "-0,05".
    std::snprintf(buf, sizeof buf, "%s%llu,%02u", sign, static_cast<unsigned long long>(g / 100),
                  static_cast<unsigned>(g % 100));
    return buf;
}

std::vector<Column> columnsOf(std::string_view headingLine) {
    std::vector<Column> cols;
    // Each run of non-blanks starts a column at its first character. A column's width reaches to
    // one before the next column starts, so "Numer  Czas" gives Numer width 6 at 0 and Czas at 7.
    // The last column keeps only its word's length.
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
    // strchr also matches the terminating NUL, hence the separate check. A leading formula
    // character gets a quoted apostrophe prefix so spreadsheets read the value as text.
    const bool guard = !text.empty() && std::strchr("=+-@\t\r", text[0]) && text[0] != '\0';
    const bool quote = guard || text.find_first_of(";\"\r\n") != std::string_view::npos;
    if (quote)
        out_ += '"';
    if (guard)
        out_ += '\'';
    // Each chunk ends just after a double quote, which is then written a second time: a"b becomes
    // "a""b".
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

// Appended with no quoting or conversion, so it must not contain separators or quotes.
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
    field(kCostSource, false);
    endRow();
}

void Writer::lineRow(std::string_view line, bool isRecord, std::string_view number) {
    if (!isRecord) {
        // A non-record line goes into the first cell, padded with empty cells to the header's
        // width: the column count plus the source column.
        field(trim(line));
        for (std::size_t k = 1; k <= columns_.size(); ++k)
            value({});
        endRow();
        return;
    }
    std::string_view source;
    for (const Column& c : columns_) {
        const auto pos = static_cast<std::size_t>(c.position);
        const std::string_view f = pos < line.size()
                                       ? trim(line.substr(pos, static_cast<std::size_t>(c.width)))
                                       : std::string_view();
        // Ring time is mm:ss in the report; a spreadsheet reads that as
        // hours and minutes.
        if (c.heading == "Numer" && !number.empty()) {
            field(number);
        } else if (c.heading == "Koszt") {
            // The engine marks a computed cost in the column's first place.
            const bool computed = !f.empty() && f[0] == VRL_COST_MARK;
            // Each row's last cell tells whether the cost was computed, came from the exchange, or
            // is blank when there is no cost.
            source = computed ? kFromTariff : f.empty() ? std::string_view() : kFromExchange;
            field(computed ? trim(f.substr(1)) : f);
        } else if (c.heading == "Dzw." && f.size() == 5 && f[2] == ':') {
            // A five-character mm:ss value is written as "00:mm:ss" so it reads as minutes and
            // seconds.
            value("00:");
            out_.append(f);
        } else {
            field(f);
        }
    }
    field(source, false);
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
    // The cost cell stays empty when no call in the group had a cost.
    w.value(row.calls > row.noCost ? money(row.cost) : std::string());
    w.value(std::to_string(row.noCost));
    w.endRow();
}

std::string_view groupKeyHeading(int by) {
    static constexpr std::string_view headings[] = {"Wewn.", "Linia", "Data",
                                                    "Miesi\xB9"
                                                    "c",
                                                    "Godzina tygodnia"};
    // Any out-of-range grouping gives an empty heading.
    return by >= 0 && by < static_cast<int>(std::size(headings)) ? headings[by]
                                                                 : std::string_view();
}

GroupRow groupTotal(const std::vector<GroupRow>& rows) {
    GroupRow all;
    all.key = "Razem";
    for (const GroupRow& r : rows) {
        all.calls += r.calls;
        all.talkSeconds += r.talkSeconds;
        all.cost += r.cost;
        all.noCost += r.noCost;
    }
    return all;
}

std::string groupsCsv(std::string_view keyHeading, const std::vector<GroupRow>& rows) {
    // No columns are given, because the group table writes its own headings and rows; the BOM must
    // precede them.
    Writer w({});
    w.text() = kBom;
    groupHeadings(w, keyHeading);
    for (const GroupRow& r : rows)
        groupRow(w, r);
    groupRow(w, groupTotal(rows));
    return w.take();
}

} // namespace reportcsv
