#pragma once
// Report lines and totals as CSV that Polish Excel and LibreOffice Calc open
// by double click: UTF-8 with a byte order mark (both read the mark and take
// the text as UTF-8; without it each guesses its own code page), fields
// separated by ';' (the list separator of a Polish system), a decimal comma,
// dates dd-mm-yyyy, times h:mm:ss, rows ended by CR LF. Text a spreadsheet
// would run as a formula (starting with = + - @ or a tab) is kept as text.
//
// Input text is Windows-1250, as the report engine gives it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reportcsv {

// Written once at the start of a file.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Windows-1250 to UTF-8, appended to out.
void appendUtf8(std::string& out, std::string_view text);
// UTF-8 to Windows-1250; text that is not UTF-8 is taken as Windows-1250
// already, characters without a Windows-1250 form become '?'.
std::string toAnsi(std::string_view utf8);

// Seconds as h:mm:ss (hours may exceed 24); grosze with a decimal comma.
std::string duration(std::int64_t seconds);
std::string money(std::int64_t grosze);

// The columns of the report, read from its heading line (each heading at the
// start of its column, one word, blanks to the next).
struct Column {
    std::string heading; // Windows-1250
    int position = 0, width = 0;
};
std::vector<Column> columnsOf(std::string_view headingLine);

class Writer {
public:
    explicit Writer(std::vector<Column> columns) : columns_(std::move(columns)) {}

    // One field: quoted where needed, guarded against formulas. ansi: the
    // text is Windows-1250 (converted), otherwise UTF-8 (copied).
    void field(std::string_view text, bool ansi = true);
    // A number or a time written as is, never guarded.
    void value(std::string_view text);
    void endRow();

    // The report's column headings, then kCostSource.
    void headingsRow();
    // A report line: a call record field by field, any other line whole in
    // the first field. number, where given, is the record's whole Numer
    // (the line shows a long number cut). Koszt goes without the engine's
    // mark of a computed cost; the last column says where the cost came from.
    void lineRow(std::string_view line, bool isRecord, std::string_view number = {});

    // Hands over what was written since the last call.
    std::string take() { return std::exchange(out_, {}); }
    std::string& text() { return out_; }

private:
    std::vector<Column> columns_;
    std::string out_;
    bool first_ = true;
};

// The column after the report's: where a line's cost came from, UTF-8.
inline constexpr std::string_view kCostSource = "Źródło kosztu";
inline constexpr std::string_view kFromExchange = "centrala"; // as the exchange printed it
inline constexpr std::string_view kFromTariff = "taryfa";     // computed from the tariff

// Totals row of a grouping: key, calls, talk time, cost, calls without cost.
// The cost is blank when no call of the group has one (0,00 is a cost).
struct GroupRow {
    std::string key; // Windows-1250
    std::int64_t calls = 0, talkSeconds = 0, cost = 0, noCost = 0;
};
// Headings of the group rows; keyHeading Windows-1250.
void groupHeadings(Writer& w, std::string_view keyHeading);
void groupRow(Writer& w, const GroupRow& row);

// Heading of the key column of a grouping by VRL_BY_* (0-3), Windows-1250:
// the report's column heading, "Miesiąc" for the month; empty for another value.
std::string_view groupKeyHeading(int by);
// The sum of the rows, keyed "Razem".
GroupRow groupTotal(const std::vector<GroupRow>& rows);
// A whole grouping as a file: the mark, the headings, the rows and the "Razem" row.
std::string groupsCsv(std::string_view keyHeading, const std::vector<GroupRow>& rows);

} // namespace reportcsv
