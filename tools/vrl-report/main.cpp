// vrl-report: the call report of readout files from the command line, for
// a monthly cost report from cron. Usage in usage() below.
#include "archive.h"
#include "chart.h"
#include "reportcsv.h"
#include "settings.h"
#include "store.h"
#include "vorlib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// parse returns kOk to mean go on; any other value is returned straight from main as the exit
// code.
constexpr int kOk = 0, kUnreadable = 1, kUsage = 2, kFailed = 3;

const char* const kUsageText =
    "Użycie: vrl-report [--filter TEKST] [--totals extension|line|day|month|weekhour]\n"
    "                   [--csv] [--lines N] [--mask N] [--tariff PLIK [--tariff-every]]\n"
    "                   PLIK|KATALOG...\n"
    "       vrl-report --db ADRES [--site NAZWA] [--from RRRRMMDD] [--to RRRRMMDD]\n"
    "                   [--settings PLIK] [--filter TEKST] [--totals ...|site] [--csv]\n"
    "       (z --totals także [--svg PLIK] albo [--png PLIK]: wykres sum)\n"
    "Raport połączeń z odczytów Kolvara, w kolejności podanej; katalog to wszystkie\n"
    "odczyty archiwum (KOLVEX.ARC lub katalog, który go zawiera), od najstarszego.\n"
    "  --filter TEKST  filtr jak w przeglądarce: tekst pod kolumnami raportu\n"
    "  --totals BY     sumy według wewnętrznego, linii, dnia, miesiąca albo godziny\n"
    "                  tygodnia (weekhour: dzień i godzina), z wierszem Razem\n"
    "  --csv           CSV dla arkusza (UTF-8, średniki, przecinek dziesiętny)\n"
    "  --lines N       najwyżej N linii raportu\n"
    "  --mask N        ostatnie N cyfr numerów zewnętrznych jako X (także w filtrze)\n"
    "  --tariff PLIK   koszt połączeń wychodzących bez kosztu z centrali liczony\n"
    "                  z taryfy (CSV: prefiks;nazwa;opłata;cena za minutę;jednostki),\n"
    "                  oznaczony * w kolumnie Koszt\n"
    "  --tariff-every  taryfa wycenia każde połączenie wychodzące, także z kosztem\n"
    "  --db ADRES      raport z bazy kolvar-sync (postgresql://... albo sqlite:ŚCIEŻKA)\n"
    "  --site NAZWA    tylko ten oddział; --totals site: sumy według oddziału\n"
    "  --from, --to    tylko połączenia z tych dni (inne linie raportu wtedy pominięte)\n"
    "  --settings PLIK plik ustawień bazy z prawami 0600 (password=, sslmode=, ...)\n"
    "  --svg PLIK      wykres sum do pliku SVG (koszt, a bez kosztów liczba połączeń;\n"
    "  --png PLIK      dni i miesiące jako linia, godziny tygodnia jako mapa), taki jak\n"
    "                  w oknie Zestawienie\n"
    "Kod wyjścia: 0 gotowe, 1 plik nie dał się odczytać, 2 złe argumenty (także\n"
    "błędny wiersz taryfy),\n"
    "3 błąd silnika raportów albo zapisu wyniku.\n";

// Prints the reason, if any, then the usage text to stderr, and returns kUsage so that callers can
// write return usage(...).
int usage(const char* why) {
    if (why)
        std::fprintf(stderr, "vrl-report: %s\n", why);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// The engine's status as the viewer words it; nullptr for no failure.
const char* statusText(uint8_t status) {
    // Status 2 still gets text here; main prints it but does not count it as a failure.
    switch (status) {
    case 1:
        return "Błąd operacji dyskowych.";
    case 2:
        return "Brak danych.";
    case 3:
        return "Błąd otwarcia plików.";
    case 5:
        return "Brak pamięci.";
    default:
        return nullptr;
    }
}

// The parsed command line. Cross-checks between the database options, files, chart, tariff and
// mask run at the end of parse, after every argument has been read.
struct Options {
    std::string filter;
    // Index into kByNames, also the grouping number given to the engine; -1 without --totals.
    int by = -1;
    bool csv = false;
    // -1 means no limit.
    long lines = -1;
    long mask = 0; // digits of external numbers shown as X
    std::string tariff;
    bool tariffEvery = false;
    std::vector<std::string> paths;
    std::string db, site, settings;
    // yyyymmdd as integers; 0 means no bound.
    int32_t from = 0, to = 0;
    std::string chart; // with --totals: the chart's file
    bool svg = false;
};

// Output to stdout in large pieces.
class Out {
public:
    // Any short write sets failed_ for good, and writing continues; empty strings skip fwrite.
    void put(const std::string& s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
            failed_ = true;
    }
    // Flushes first so that buffered write errors surface, then reports them along with any
    // earlier short write; call once, at the end.
    bool finish() { return std::fflush(stdout) == 0 && !failed_ && !std::ferror(stdout); }

private:
    bool failed_ = false;
};

// A report line by index, or the headings with VRL_HEADING_LINE; empty when the engine returns
// nonzero.
std::string line(int32_t handle, int32_t index) {
    // The extra zero byte and strnlen keep the string within VRL_LINE_SIZE even when the engine
    // fills the buffer to its end.
    char buf[VRL_LINE_SIZE + 1] = {};
    if (VRL_GetReportLine(handle, buf, index) != 0)
        return {};
    return std::string(buf, strnlen(buf, VRL_LINE_SIZE));
}

// Text for a terminal or a mail: report text is Windows-1250.
std::string utf8(const std::string& ansi) {
    std::string out;
    reportcsv::appendUtf8(out, ansi);
    return out;
}

// Writes the first n filtered lines as text or CSV, buffering them in the writer and handing them
// to Out in pieces of just over 1 MiB.
void printLines(int32_t handle, int32_t count, const Options& o, Out& out) {
    const std::string headings = line(handle, VRL_HEADING_LINE);
    reportcsv::Writer w(reportcsv::columnsOf(headings));
    if (o.csv) {
        w.text() = reportcsv::kBom;
        w.headingsRow();
    } else {
        w.text() = utf8(headings) + "\n";
    }
    const int32_t n = o.lines >= 0 && o.lines < count ? static_cast<int32_t>(o.lines) : count;
    for (int32_t i = 0; i < n; ++i) {
        const std::string l = line(handle, i);
        if (o.csv) {
            VRL_Totals t{};
            // Totals of line i alone; calls == 1 is then taken to mean the line is a call.
            VRL_GetTotals(handle, i, 1, &t);
            // A number longer than the column goes whole into the CSV.
            char number[VRL_LINE_SIZE] = {};
            // If the lookup fails, the CSV gets an empty number.
            if (t.calls == 1 && VRL_GetNumber(handle, i, number) != VRL_OK)
                number[0] = '\0';
            w.lineRow(l, t.calls == 1, number);
        } else {
            reportcsv::appendUtf8(w.text(), l);
            w.text() += '\n';
        }
        // 1u << 20 is 1048576 bytes, so memory stays bounded while output streams.
        if (w.text().size() > (1u << 20))
            out.put(w.take());
    }
    out.put(w.take());
}

// The engine's groupings, then by site, only from a database: files hold one site.
constexpr int kByDay = VRL_BY_DAY, kByMonth = VRL_BY_MONTH, kByWeekHour = VRL_BY_WEEKHOUR;
// Its index is the value held in Options::by, and the first five are passed to the engine, so the
// order of kByNames must match the engine's grouping numbers.
constexpr int kBySite = 5;
const char* const kByNames[] = {"extension", "line", "day", "month", "weekhour", "site"};

bool printGroups(const Options& o, std::vector<reportcsv::GroupRow> rows, Out& out);

// Days of the week as the summary window's map names them, Windows-1250.
const char* const kWeekDays[7] = {"pn", "wt", "\x9Cr", "cz", "pt", "sb", "nd"};

// The engine's groups; false when the engine fails.
bool groupRows(int32_t handle, const Options& o, std::vector<reportcsv::GroupRow>& rows) {
    // The engine forms the groups for o.by and reports how many there are; each is then read by
    // index.
    int32_t groups = 0;
    if (VRL_Group(handle, o.by, &groups) != 0)
        return false;
    for (int32_t g = 0; g < groups; ++g) {
        char key[VRL_KEY_SIZE] = {};
        VRL_Totals t{};
        if (VRL_GetGroup(handle, g, key, &t) != 0)
            return false;
        // key is copied up to its first zero byte; the buffer starts zero-filled.
        rows.push_back({key, t.calls, t.talkSeconds, t.cost, t.noCost});
    }
    return true;
}

// The groups' table or CSV, with the "Razem" row, and their chart when asked
// for; false when the chart cannot be written.
bool printGroups(const Options& o, std::vector<reportcsv::GroupRow> rows, Out& out) {
    // The chart is drawn from the raw "d hh" keys, before they are renamed below, and a failure
    // stops before anything is printed.
    if (!o.chart.empty()) {
        std::string error;
        if (!vrlreport::writeChart(o.by, rows, o.chart, o.svg, error)) {
            std::fprintf(stderr, "vrl-report: %s: %s\n", o.chart.c_str(), error.c_str());
            return false;
        }
    }
    const std::string keyHeading =
        o.by == kBySite ? std::string("Oddzia\xB3") : std::string(reportcsv::groupKeyHeading(o.by));
    // Keys that are not four characters long, or whose day is outside 1..7, stay as they are.
    if (o.by == kByWeekHour) // "d hh" read as a day and an hour: "pn 08:00"
        for (auto& r : rows)
            if (r.key.size() == 4 && r.key[0] >= '1' && r.key[0] <= '7')
                r.key = std::string(kWeekDays[r.key[0] - '1']) + r.key.substr(1) + ":00";
    // The CSV path returns before the total row is appended below.
    if (o.csv) {
        out.put(reportcsv::groupsCsv(keyHeading, rows));
        return true;
    }
    // Appended after the groups, so it prints as the last table row.
    rows.push_back(reportcsv::groupTotal(rows));
    // A table: the key left-aligned, the numbers right-aligned.
    std::string text;
    char buf[160];
    // %-12s is a minimum width, so longer keys push the other columns right; rows over 159 bytes
    // are cut.
    std::snprintf(buf, sizeof buf, "%-12s %10s %12s %14s %10s\n", keyHeading.c_str(),
                  "Po\xB3\xB9"
                  "czenia",
                  "Czas", "Koszt", "Bez kosztu");
    // The widths count Windows-1250 bytes, before conversion to UTF-8.
    text += utf8(buf);
    for (const auto& r : rows) {
        std::snprintf(buf, sizeof buf, "%-12s %10lld %12s %14s %10lld\n", r.key.c_str(),
                      static_cast<long long>(r.calls), reportcsv::duration(r.talkSeconds).c_str(),
                      reportcsv::money(r.cost).c_str(), static_cast<long long>(r.noCost));
        text += utf8(buf);
    }
    out.put(text);
    return true;
}

// Options anywhere among the files; "--" ends them.
int parse(int argc, char** argv, Options& o) {
    bool files = false;
    // Returns kOk or the exit code; --help prints to stdout and exits at once.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Checks that a value follows; it prints the usage itself and returns false, so its caller
        // just returns kUsage.
        const auto arg = [&](const char* name) {
            if (i + 1 >= argc) {
                usage((std::string("brak wartości opcji ") + name).c_str());
                return false;
            }
            return true;
        };
        // After "--" every argument is a path, as are a lone "-" and an empty argument.
        if (files || a.empty() || a[0] != '-' || a == "-") {
            o.paths.push_back(a);
        } else if (a == "--") {
            files = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            std::exit(kOk);
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--filter") {
            if (!arg("--filter"))
                return kUsage;
            // Converted with toAnsi, so that the filter compares with report text.
            o.filter = reportcsv::toAnsi(argv[++i]);
        } else if (a == "--totals") {
            if (!arg("--totals"))
                return kUsage;
            const std::string by = argv[++i];
            // A later --totals replaces an earlier one; an unknown name leaves -1 and fails.
            o.by = -1;
            for (int k = 0; k < static_cast<int>(std::size(kByNames)); ++k)
                if (by == kByNames[k])
                    o.by = k;
            if (o.by < 0)
                return usage(("nieznany podział --totals " + by).c_str());
        } else if (a == "--lines") {
            if (!arg("--lines"))
                return kUsage;
            char* end = nullptr;
            o.lines = std::strtol(argv[++i], &end, 10);
            // !*argv[i] rejects an empty value and *end rejects trailing text such as "10x".
            if (!*argv[i] || *end || o.lines < 0)
                return usage("--lines wymaga liczby nieujemnej");
        } else if (a == "--mask") {
            if (!arg("--mask"))
                return kUsage;
            char* end = nullptr;
            o.mask = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || o.mask < 0 || o.mask > VRL_MOST_HIDDEN)
                return usage("--mask wymaga liczby cyfr od 0 do 32");
        } else if (a == "--tariff") {
            if (!arg("--tariff"))
                return kUsage;
            o.tariff = argv[++i];
            if (o.tariff.empty())
                return usage("--tariff wymaga pliku taryfy");
        } else if (a == "--tariff-every") {
            o.tariffEvery = true;
        } else if (a == "--svg" || a == "--png") {
            if (!arg(a.c_str()))
                return kUsage;
            o.chart = argv[++i];
            o.svg = a == "--svg";
        } else if (a == "--db" || a == "--site" || a == "--settings") {
            if (!arg(a.c_str()))
                return kUsage;
            (a == "--db" ? o.db : a == "--site" ? o.site : o.settings) = argv[++i];
        } else if (a == "--from" || a == "--to") {
            if (!arg(a.c_str()))
                return kUsage;
            const std::string v = argv[++i];
            // Dashes are dropped anywhere, so RRRR-MM-DD becomes eight digits; other lengths fail
            // the size check, and letters fail *end.
            std::string digits;
            for (char c : v)
                if (c != '-')
                    digits += c;
            char* end = nullptr;
            const long d = std::strtol(digits.c_str(), &end, 10);
            if (digits.size() != 8 || *end || !kvsync::validDate(static_cast<int32_t>(d)))
                return usage((a + " wymaga daty RRRRMMDD albo RRRR-MM-DD").c_str());
            (a == "--from" ? o.from : o.to) = static_cast<int32_t>(d);
        } else {
            return usage(("nieznana opcja " + a).c_str());
        }
    }
    // Checked after the loop, so the order of options on the command line does not matter.
    if (!o.chart.empty() && o.by < 0)
        return usage("--svg i --png tylko z --totals");
    if (o.tariffEvery && o.tariff.empty())
        return usage("--tariff-every tylko z --tariff");
    if (o.db.empty()) {
        // from and to are tested as nonzero, as 0 is their unset value.
        if (!o.site.empty() || o.from || o.to || !o.settings.empty() || o.by == kBySite)
            return usage("--site, --from, --to, --settings i --totals site tylko z --db");
        if (o.paths.empty())
            return usage("brak plików");
    } else if (!o.paths.empty()) {
        return usage("z --db bez plików");
    } else if (o.mask > 0) {
        // The database holds the lines as read: hiding digits is the engine's, on files.
        return usage("--mask tylko z plikami odczytów, bez --db");
    } else if (!o.tariff.empty()) {
        // The database holds the costs as kolvar-sync --tariff stored them.
        return usage("--tariff tylko z plikami odczytów, bez --db (taryfa bazy: kolvar-sync "
                     "--tariff)");
    }
    return kOk;
}

// Strips spaces only, from both ends; an empty or all-space string gives an empty one.
std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The order of the engine's groups: dates in time order, numbers as numbers
// before other text, the empty key first.
std::string sortKey(int by, const std::string& key) {
    // Map keys that put groups in the order described above; the original key is appended so that
    // distinct keys stay distinct.
    const bool digits = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
    // dd-mm-yyyy becomes yyyymmdd, a zero byte, then the key itself.
    if (by == kByDay && key.size() == 10)
        return key.substr(6, 4) + key.substr(3, 2) + key.substr(0, 2) + '\0' + key;
    // mm-yyyy becomes yyyymm, a zero byte, then the key.
    if (by == kByMonth && key.size() == 7)
        return key.substr(3, 4) + key.substr(0, 2) + '\0' + key;
    if ((by == 0 || by == 1) && digits) {
        // A digit-count prefix sorts shorter numbers first: "0042" gives nz 2 and "2420042", "100"
        // gives "3100100", so 42 comes before 100; "000" keeps its last zero and gives "10000".
        const std::size_t nz = std::min(key.find_first_not_of('0'), key.size() - 1);
        return std::string(1, static_cast<char>('0' + (key.size() - nz))) + key.substr(nz) + key;
    }
    if (by == kBySite || by == kByWeekHour) // "d hh": in time order as it stands
        return key;
    // std::string compares chars as unsigned, so the 0xFF prefix sorts text after any number, and
    // the empty string sorts first.
    return key.empty() ? std::string() : "\xFF" + key;
}

// The engine's hour-of-week key of a stored line, "d hh" (d 1 = Monday),
// from its Data (dd-mm-yyyy) and Godz. (hh:...) columns; empty without them.
std::string weekHourKey(const std::string& line, int dateAt, int timeAt) {
    // -1 for a negative start, a position past the end, or a non-digit.
    const auto number = [&](int at, int digits) {
        int v = 0;
        for (int k = 0; k < digits; ++k) {
            if (at < 0)
                return -1;
            const std::size_t i = static_cast<std::size_t>(at) + static_cast<std::size_t>(k);
            if (i >= line.size() || line[i] < '0' || line[i] > '9')
                return -1;
            v = v * 10 + (line[i] - '0');
        }
        return v;
    };
    const int d = number(dateAt, 2), m = number(dateAt + 3, 2), y = number(dateAt + 6, 4),
              h = number(timeAt, 2);
    const std::chrono::year_month_day ymd{std::chrono::year(y),
                                          std::chrono::month(static_cast<unsigned>(m)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    // ymd.ok() rejects, for example, month 13 or day 31 of a 30-day month.
    if (d < 0 || m < 0 || y < 0 || h < 0 || h > 23 || !ymd.ok())
        return {};
    // iso_encoding gives 1 for Monday through 7 for Sunday, matching the engine's keys; Monday at
    // 8:xx gives "1 08".
    const unsigned wd = std::chrono::weekday(std::chrono::sys_days(ymd)).iso_encoding();
    char key[5] = {static_cast<char>('0' + wd), ' ', static_cast<char>('0' + h / 10),
                   static_cast<char>('0' + h % 10), '\0'};
    return key;
}

// The report or its totals from a kolvar-sync database: the lines as they
// were stored, through the engine's own filter, summed as the engine sums.
int reportFromDb(const Options& o) {
    kvsync::Settings settings;
    std::string error;
    // An unreadable settings file counts as a usage error.
    if (!o.settings.empty() && !kvsync::readSettings(o.settings, settings, error)) {
        std::fprintf(stderr, "vrl-report: %s\n", error.c_str());
        return kUsage;
    }
    // These settings are kolvar-sync's own; they are removed before the store is opened.
    for (const char* own : {"to", "site", "tariff", "tariff-every"}) // kolvar-sync's
        settings.erase(own);
    if (!kvsync::checkUrl(o.db, error)) {
        std::fprintf(stderr, "vrl-report: adres bazy: %s\n", error.c_str());
        return kUsage;
    }
    auto store = kvsync::Store::open(o.db, settings, error, true);
    if (!store) {
        std::fprintf(stderr, "vrl-report: baza danych: %s\n", error.c_str());
        return kUnreadable;
    }
    // The engine is opened only to read the heading line; its column positions locate the key
    // fields in stored lines.
    const int32_t handle = VRL_Open();
    if (handle == 0) {
        std::fputs("vrl-report: nie można otworzyć silnika raportów\n", stderr);
        return kFailed;
    }
    const std::string headings = line(handle, VRL_HEADING_LINE);
    VRL_Close(handle);
    const std::vector<reportcsv::Column> columns = reportcsv::columnsOf(headings);
    // Columns of the keys: Wewn., Linia, Data.
    const auto columnOf = [&](const char* heading) {
        for (const auto& c : columns)
            if (c.heading == heading)
                return c;
        return reportcsv::Column{};
    };
    // Indexed by Options::by: day and month both read Data, with month starting 3 characters in.
    // Site has no entry and is never used as an index here.
    const reportcsv::Column keyColumn[] = {columnOf("Wewn."), columnOf("Linia"), columnOf("Data"),
                                           columnOf("Data")};
    const reportcsv::Column timeColumn = columnOf("Godz.");

    std::string filter = o.filter;
    // A blank filter skips the engine filter entirely.
    const bool filtering = filter.find_first_not_of(' ') != std::string::npos;
    // Padded with spaces to the line width and zero-terminated, in the form VRL_FilterLines takes.
    filter.resize(VRL_LINE_SIZE, ' ');
    filter.push_back('\0');

    Out out;
    // Totals without a filter: summed by the database, the lines stay there.
    if (o.by >= 0 && o.by != kByWeekHour && !filtering) {
        // Week-hour totals and any filter need every line, so only the other groupings, with no
        // filter, are summed by the database query.
        kvsync::TotalsQuery tq;
        tq.by = static_cast<kvsync::TotalsQuery::By>(o.by);
        tq.site = o.site;
        tq.from = o.from;
        tq.to = o.to;
        if (o.by != kBySite) {
            const reportcsv::Column& c = keyColumn[o.by];
            // Month keys are the 7 characters mm-yyyy inside Data, day keys are the whole
            // 10-character Data, and the other keys take the column's width.
            tq.keyAt = c.position + (o.by == kByMonth ? 3 : 0);
            tq.keyWidth = o.by == kByMonth ? 7 : o.by == kByDay ? 10 : c.width;
        }
        std::vector<kvsync::Total> totals;
        if (!store->totals(tq, totals, error)) {
            std::fprintf(stderr, "vrl-report: baza danych: %s\n", error.c_str());
            return kUnreadable;
        }
        // Keyed by sortKey, so the rows come out in the same order as when lines are summed one by
        // one below.
        std::map<std::string, reportcsv::GroupRow> sorted;
        for (const kvsync::Total& t : totals) {
            const std::string key = reportcsv::toAnsi(t.key);
            sorted[sortKey(o.by, key)] = {key, t.calls, t.talk, t.cost, t.noCost};
        }
        std::vector<reportcsv::GroupRow> rows;
        for (auto& [k, g] : sorted)
            rows.push_back(g);
        if (!printGroups(o, rows, out))
            return kFailed;
        if (!out.finish()) {
            std::fputs("vrl-report: nie można zapisać wyniku\n", stderr);
            return kFailed;
        }
        return kOk;
    }
    // Headings only when lines are printed; totals have their own.
    reportcsv::Writer w(columns);
    if (o.by < 0) {
        if (o.csv) {
            w.text() = reportcsv::kBom;
            w.headingsRow();
        } else {
            w.text() = utf8(headings) + "\n";
        }
    }
    std::map<std::string, reportcsv::GroupRow> groups;
    long printed = 0;
    bool engineFailed = false;

    // Rows in batches, so that the filter is set up once for many lines.
    std::vector<kvsync::Row> batch;
    const auto flush = [&] {
        std::vector<std::string> ansi(batch.size());
        std::vector<const char*> ptrs(batch.size());
        // match starts at 1, so without a filter every line passes.
        std::vector<uint8_t> isCall(batch.size()), match(batch.size(), 1);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            ansi[i] = reportcsv::toAnsi(batch[i].text);
            ptrs[i] = ansi[i].c_str();
            isCall[i] = batch[i].isCall;
        }
        if (filtering &&
            VRL_FilterLines(filter.c_str(), ptrs.data(), isCall.data(),
                            static_cast<int32_t>(batch.size()), match.data()) != VRL_OK) {
            engineFailed = true;
            batch.clear();
            return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!match[i])
                continue;
            const kvsync::Row& r = batch[i];
            if (o.by < 0) {
                // Stops at the --lines limit; the row callback then stops the query as well.
                if (o.lines >= 0 && printed >= o.lines)
                    break;
                ++printed;
                if (o.csv) {
                    w.lineRow(ansi[i], r.isCall);
                } else {
                    // Plain output writes the stored text, not its toAnsi copy.
                    w.text() += r.text;
                    w.text() += '\n';
                }
                continue;
            }
            // Only lines marked as calls are summed.
            if (!r.isCall)
                continue;
            std::string key;
            if (o.by == kBySite) {
                key = reportcsv::toAnsi(r.site);
            } else if (o.by == kByWeekHour) {
                key = weekHourKey(ansi[i], keyColumn[kByDay].position, timeColumn.position);
            } else {
                const reportcsv::Column& c = keyColumn[o.by];
                const std::string& t = ansi[i];
                const int from = c.position + (o.by == kByMonth ? 3 : 0);
                const int width = o.by == kByMonth ? 7 : o.by == kByDay ? 10 : c.width;
                // A line that ends before the column gives the empty key; substr shortens a field
                // the line cuts off.
                key = static_cast<int>(t.size()) > from
                          ? trimmed(t.substr(static_cast<std::size_t>(from),
                                             static_cast<std::size_t>(width)))
                          : std::string();
            }
            // operator[] creates the group on first use; key is then set to the same value each
            // time.
            reportcsv::GroupRow& g = groups[sortKey(o.by, key)];
            g.key = key;
            ++g.calls;
            // kNone is summed as 0, and a missing cost is also counted in noCost.
            g.talkSeconds += r.talk == kvsync::kNone ? 0 : r.talk;
            g.cost += r.cost == kvsync::kNone ? 0 : r.cost;
            g.noCost += r.cost == kvsync::kNone;
        }
        if (w.text().size() > (1u << 20))
            out.put(w.take());
        batch.clear();
    };
    kvsync::Query q;
    q.site = o.site;
    q.from = o.from;
    q.to = o.to;
    // Rows are gathered in batches of 65536; the callback returns false to stop reading once the
    // engine has failed or the --lines limit has been reached.
    const bool ok = store->rows(
        q,
        [&](const kvsync::Row& r) {
            batch.push_back(r);
            if (batch.size() >= 65536)
                flush();
            return !engineFailed && !(o.by < 0 && o.lines >= 0 && printed >= o.lines);
        },
        error);
    // The partial last batch is flushed only after a successful read.
    if (ok)
        flush();
    if (!ok) {
        std::fprintf(stderr, "vrl-report: baza danych: %s\n", error.c_str());
        return kUnreadable;
    }
    if (engineFailed) {
        std::fputs("vrl-report: błąd silnika raportów\n", stderr);
        return kFailed;
    }
    if (o.by >= 0) {
        std::vector<reportcsv::GroupRow> rows;
        for (auto& [k, g] : groups)
            rows.push_back(g);
        if (!printGroups(o, rows, out))
            return kFailed;
    } else {
        out.put(w.take());
    }
    if (!out.finish()) {
        std::fputs("vrl-report: nie można zapisać wyniku\n", stderr);
        return kFailed;
    }
    return kOk;
}

} // namespace

// Parses the options, then either reports from a database or expands the paths, loads the readouts
// into the engine, filters them, and prints lines or totals.
int main(int argc, char** argv) {
    Options o;
    if (const int rc = parse(argc, argv, o); rc != kOk)
        return rc;
    if (!o.db.empty())
        return reportFromDb(o);

    int rc = kOk;
    std::vector<std::string> files;
    // Every path is expanded even after a failure, so each bad one is reported.
    for (const std::string& p : o.paths) {
        std::string error;
        if (!vrlreport::expand(p, files, error)) {
            std::fprintf(stderr, "vrl-report: %s: %s\n", p.c_str(), error.c_str());
            rc = kUnreadable;
        }
    }

    const int32_t handle = VRL_Open();
    if (handle == 0) {
        std::fputs("vrl-report: nie można otworzyć silnika raportów\n", stderr);
        return kFailed;
    }
    // Always called, so a mask of 0 is set too.
    if (VRL_HideDigits(handle, static_cast<int32_t>(o.mask)) != VRL_OK) {
        VRL_Close(handle);
        std::fputs("vrl-report: błąd silnika raportów\n", stderr);
        return kFailed;
    }
    if (!o.tariff.empty()) {
        char message[VRL_MESSAGE_SIZE] = {};
        const uint8_t status =
            VRL_SetTariff(handle, o.tariff.c_str(), o.tariffEvery ? VRL_TARIFF_EVERY : 0, message);
        if (status != VRL_OK) {
            VRL_Close(handle);
            std::fprintf(stderr, "vrl-report: %s: %s\n", o.tariff.c_str(), utf8(message).c_str());
            // An invalid tariff row is a usage error, as the usage text states.
            return status == VRL_ERR_TARIFF ? kUsage : kUnreadable;
        }
    }
    // All readouts at once: the engine reads them side by side.
    std::vector<char*> paths;
    // The pointers point into the strings in files, which must not change until the engine call
    // returns.
    for (std::string& f : files)
        paths.push_back(f.data());
    std::vector<uint8_t> statuses(files.size(), 0);
    // Only VRL_ERR_ARGUMENT aborts here; per-file problems come back in statuses, one per file,
    // zero-initialised.
    if (!paths.empty() &&
        VRL_InsertDataBlocks(handle, paths.data(), static_cast<int32_t>(paths.size()), 0,
                             statuses.data()) == VRL_ERR_ARGUMENT) {
        VRL_Close(handle);
        std::fputs("vrl-report: błąd silnika raportów\n", stderr);
        return kFailed;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const uint8_t status = statuses[i];
        if (const char* text = statusText(status)) {
            std::fprintf(stderr, "vrl-report: %s: %s\n", files[i].c_str(), text);
            if (status != 2) // an empty readout is no failure
                rc = kUnreadable;
        }
    }
    if (rc != kOk) { // no report that silently lacks a readout
        VRL_Close(handle);
        return rc;
    }
    std::string filter = o.filter;
    // Padded with spaces to the line width, so an empty filter becomes all spaces.
    filter.resize(VRL_LINE_SIZE, ' ');
    int32_t count = 0;
    Out out;
    const uint8_t status = VRL_Filter(handle, filter.data(), &count);
    bool ok = status == 0;
    std::vector<reportcsv::GroupRow> groups;
    // Lines are printed while the handle is open, and groups are printed after it closes, as they
    // need only the rows.
    if (ok && o.by >= 0)
        ok = groupRows(handle, o, groups);
    else if (ok)
        printLines(handle, count, o, out);
    VRL_Close(handle);
    if (ok && o.by >= 0 && !printGroups(o, groups, out))
        return kFailed;
    if (!ok) {
        // When groupRows fails, status is still 0, which has no text, so the generic message is
        // printed.
        const char* text = statusText(status);
        std::fprintf(stderr, "vrl-report: %s\n", text ? text : "błąd silnika raportów");
        return kFailed;
    }
    if (!out.finish()) {
        std::fputs("vrl-report: nie można zapisać wyniku\n", stderr);
        return kFailed;
    }
    // rc is kOk here, as any other value returned earlier.
    return rc;
}
