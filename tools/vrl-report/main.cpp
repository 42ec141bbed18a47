// vrl-report: the call report of readout files from the command line, for
// a monthly cost report from cron. Usage in usage() below.
#include "archive.h"
#include "reportcsv.h"
#include "vorlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0, kUnreadable = 1, kUsage = 2, kFailed = 3;

const char* const kUsageText =
    "Użycie: vrl-report [--filter TEKST] [--totals extension|line|day|month] [--csv]\n"
    "                   [--lines N] PLIK|KATALOG...\n"
    "Raport połączeń z odczytów Kolvara, w kolejności podanej; katalog to wszystkie\n"
    "odczyty archiwum (KOLVEX.ARC lub katalog, który go zawiera), od najstarszego.\n"
    "  --filter TEKST  filtr jak w przeglądarce: tekst pod kolumnami raportu\n"
    "  --totals BY     sumy według wewnętrznego, linii, dnia albo miesiąca, z wierszem Razem\n"
    "  --csv           CSV dla arkusza (UTF-8, średniki, przecinek dziesiętny)\n"
    "  --lines N       najwyżej N linii raportu\n"
    "Kod wyjścia: 0 gotowe, 1 plik nie dał się odczytać, 2 złe argumenty,\n"
    "3 błąd silnika raportów albo zapisu wyniku.\n";

int usage(const char* why) {
    if (why)
        std::fprintf(stderr, "vrl-report: %s\n", why);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// The engine's status as the viewer words it; nullptr for no failure.
const char* statusText(uint8_t status) {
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

struct Options {
    std::string filter;
    int by = -1;
    bool csv = false;
    long lines = -1;
    std::vector<std::string> paths;
};

// Output to stdout in large pieces.
class Out {
public:
    void put(const std::string& s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
            failed_ = true;
    }
    bool finish() { return std::fflush(stdout) == 0 && !failed_ && !std::ferror(stdout); }

private:
    bool failed_ = false;
};

std::string line(int32_t handle, int32_t index) {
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
            VRL_GetTotals(handle, i, 1, &t);
            w.lineRow(l, t.calls == 1);
        } else {
            reportcsv::appendUtf8(w.text(), l);
            w.text() += '\n';
        }
        if (w.text().size() > (1u << 20))
            out.put(w.take());
    }
    out.put(w.take());
}

const char* const kByNames[] = {"extension", "line", "day", "month"};

// Groups and the "Razem" row; false when the engine fails.
bool printTotals(int32_t handle, const Options& o, Out& out) {
    int32_t groups = 0;
    if (VRL_Group(handle, o.by, &groups) != 0)
        return false;
    std::vector<reportcsv::GroupRow> rows;
    for (int32_t g = 0; g < groups; ++g) {
        char key[VRL_KEY_SIZE] = {};
        VRL_Totals t{};
        if (VRL_GetGroup(handle, g, key, &t) != 0)
            return false;
        rows.push_back({key, t.calls, t.talkSeconds, t.cost, t.noCost});
    }
    const std::string keyHeading(reportcsv::groupKeyHeading(o.by));
    if (o.csv) {
        out.put(reportcsv::groupsCsv(keyHeading, rows));
        return true;
    }
    rows.push_back(reportcsv::groupTotal(rows));
    // A table: the key left-aligned, the numbers right-aligned.
    std::string text;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-12s %10s %12s %14s %10s\n", keyHeading.c_str(),
                  "Po\xB3\xB9"
                  "czenia",
                  "Czas", "Koszt", "Bez kosztu");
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
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto arg = [&](const char* name) {
            if (i + 1 >= argc) {
                usage((std::string("brak wartości opcji ") + name).c_str());
                return false;
            }
            return true;
        };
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
            o.filter = reportcsv::toAnsi(argv[++i]);
        } else if (a == "--totals") {
            if (!arg("--totals"))
                return kUsage;
            const std::string by = argv[++i];
            o.by = -1;
            for (int k = 0; k < 4; ++k)
                if (by == kByNames[k])
                    o.by = k;
            if (o.by < 0)
                return usage(("nieznany podział --totals " + by).c_str());
        } else if (a == "--lines") {
            if (!arg("--lines"))
                return kUsage;
            char* end = nullptr;
            o.lines = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || o.lines < 0)
                return usage("--lines wymaga liczby nieujemnej");
        } else {
            return usage(("nieznana opcja " + a).c_str());
        }
    }
    if (o.paths.empty())
        return usage("brak plików");
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = parse(argc, argv, o); rc != kOk)
        return rc;

    int rc = kOk;
    std::vector<std::string> files;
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
    for (std::size_t i = 0; i < files.size(); ++i) {
        const uint8_t status =
            VRL_InsertDataBlock(handle, files[i].data(), static_cast<int32_t>(i));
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
    filter.resize(VRL_LINE_SIZE, ' ');
    int32_t count = 0;
    Out out;
    const uint8_t status = VRL_Filter(handle, filter.data(), &count);
    bool ok = status == 0;
    if (ok && o.by >= 0)
        ok = printTotals(handle, o, out);
    else if (ok)
        printLines(handle, count, o, out);
    VRL_Close(handle);
    if (!ok) {
        const char* text = statusText(status);
        std::fprintf(stderr, "vrl-report: %s\n", text ? text : "błąd silnika raportów");
        return kFailed;
    }
    if (!out.finish()) {
        std::fputs("vrl-report: nie można zapisać wyniku\n", stderr);
        return kFailed;
    }
    return rc;
}
