// vrl-report as a real process over a generated archive, its CSV read back by
// Python's csv module and checked against the report engine itself.
#include "callgen.h"
#include "ipoffice_taryfa.h"
#include "reportcsv.h"
#include "vorlib.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The tool under test; every test in this file starts it as a separate process through run() and
// compares what it prints with the engine called directly through the VRL_ functions.
const QString kTool = QStringLiteral(KV_BIN_DIR "/vrl-report");

// code stays -1 when the process did not finish or did not exit normally, so that no expected
// status of 0 to 3 can match a crash or a hang.
struct Result {
    int code = -1;
    QByteArray out, err;
};

// Starts the tool and waits up to 120000 ms; when outFile is given, standard output goes to that
// file instead, so r.out stays empty and the write errors of that file reach the tool.
Result run(const QStringList& args, const QString& outFile = {}) {
    QProcess p;
    if (!outFile.isEmpty())
        p.setStandardOutputFile(outFile);
    p.start(kTool, args);
    Result r;
    // A timeout or a crash returns the default Result: code -1, out and err empty.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

using Rows = std::vector<std::vector<std::string>>;

// The rows as Python's csv module reads them; bom: the file starts with one.
Rows csvRows(const QByteArray& csv, bool& bom) {
    // The CSV goes to a temporary file because the Python helper reads a path; the QTemporaryDir
    // removes it when this function returns.
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("out.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    QProcess p;
    p.start(QStringLiteral(PYTHON3), {QStringLiteral(CSVROWS), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The helper prints one line first, BOM when the file starts with a byte order mark, then one
    // line per CSV row with its fields separated by the 0x1F byte.
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    bom = !lines.isEmpty() && lines[0] == "BOM";
    Rows rows;
    // Starts at 1 to skip the BOM line, and stops one short because the helper's output ends with
    // a newline, so split leaves an empty last piece.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> row;
        // 0x1F keeps commas, semicolons and quotes inside a field from splitting it again.
        for (const QByteArray& field : lines[i].split('\x1f'))
            row.push_back(field.toStdString());
        rows.push_back(row);
    }
    return rows;
}

// Turns the engine's single-byte text into UTF-8 as the CSV holds it; the ReportCsv test checks
// that bytes 1 to 255 survive this and toAnsi back.
std::string utf8(const std::string& ansi) {
    std::string out;
    reportcsv::appendUtf8(out, ansi);
    return out;
}

// Trims spaces only, not tabs; an empty or all-space string gives "". Example: "  ab c " has b = 2
// and last non-space 5, so substr(2, 4) gives "ab c".
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Makes the parent folders first, so a day folder such as 20260105 needs no separate step; the
// file closes when f goes out of scope.
void write(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// An install folder with an archive of readouts of the three exchanges,
// written in another order than their dates, and entries that are not readouts.
class VrlReportTest : public ::testing::Test {
protected:
    // Builds four generated readouts under root/KOLVEX.ARC, writes them newest first so that their
    // writing order differs from their dates, adds entries that are not readouts, and loads the
    // same four files into the engine in date order as the reference.
    void SetUp() override {
        root = dir.filePath(QStringLiteral("inst"));
        arc = root + QStringLiteral("/KOLVEX.ARC");
        struct Readout {
            const char* path;
            callgen::Format format;
        };
        // Oldest first: the order the tool must load them in.
        const Readout readouts[] = {{"20260105/093000.dat", callgen::Format::SiemensHiPath},
                                    {"20260105/120000.DAT", callgen::Format::AvayaSmdr},
                                    {"20260106/235959.DAT", callgen::Format::Mixed},
                                    {"20260107/080000.DAT", callgen::Format::PanasonicTda}};
        // Descending so the newest readout is written first.
        for (int i = 3; i >= 0; --i) {
            callgen::Options o;
            o.format = readouts[i].format;
            o.bytes = 30000;
            // Seeds 1 to 4 make the readouts differ from each other and repeat from run to run.
            o.seed = static_cast<std::uint32_t>(i + 1);
            // The first 8 characters of the path are the day folder, e.g. "20260105/093000.dat"
            // gives 20260105.
            o.lastDate = std::stoi(std::string(readouts[i].path, 8)); // the day folder's
            std::string r = callgen::generate(o);
            // Index 3 is the newest readout; the extra lines give the CSV test its number starting
            // with '=', its number too long for the column, and a non-call line of single-byte
            // text.
            if (i == 3) // a formula in the number, Polish letters in a line of the exchange
                r += "05/01/26 10:00AM 101  01 =HYPERLINK(1) 00:00'30 1.00\r\n"
                     "05/01/26 10:00AM 101  01 0012125550147P98765432101#4711 00:00'30\r\n"
                     "ALARM pami\xEA\xE6 za\xBF\xF3\xB3\xE6\r\n";
            const QString path = arc + u'/' + QString::fromLatin1(readouts[i].path);
            write(path, r);
            // Collected newest first here; reversed below.
            files.push_back(path.toStdString());
        }
        // Now files[0] is the oldest readout and files[3] the one with the extra lines, matching
        // the order of readouts[].
        std::reverse(files.begin(), files.end());
        // The entries from here on are not readouts: a day folder whose name does not follow the
        // other days' dates, a .txt file, a .DAT whose name has letters, and a .DAT outside any
        // day folder. The CSV test expects the tool to print nothing on stderr for them.
        write(arc + QStringLiteral("/20261399/010101.DAT"),
              "05/01/26 10:00AM 101 01 1 00:00'30\r\n");
        write(arc + QStringLiteral("/20260105/notes.txt"), "x\r\n");
        write(arc + QStringLiteral("/20260105/ab0000.DAT"), "x\r\n");
        write(arc + QStringLiteral("/010101.DAT"), "x\r\n");
        handle = VRL_Open();
        // Block numbers 0 to 3 in date order, the order the tool must load the archive in.
        for (std::size_t i = 0; i < files.size(); ++i)
            ASSERT_EQ(VRL_InsertDataBlock(handle, files[i].data(), static_cast<int32_t>(i)), 0);
    }
    void TearDown() override { VRL_Close(handle); }

    // Pads the filter text with spaces to VRL_LINE_SIZE, so text is matched at its position in the
    // line; "" gives an all-space filter, which the CSV test uses to count every line. n stays -1
    // if VRL_Filter does not set it.
    int32_t filter(std::string text) {
        text.resize(VRL_LINE_SIZE, ' ');
        int32_t n = -1;
        EXPECT_EQ(VRL_Filter(handle, text.data(), &n), 0);
        return n;
    }
    // One byte more than VRL_LINE_SIZE, zeroed, so the string is terminated even when the engine
    // fills the whole line; VRL_HEADING_LINE as i gives the headings.
    std::string line(int32_t i) {
        char buf[VRL_LINE_SIZE + 1] = {};
        EXPECT_EQ(VRL_GetReportLine(handle, buf, i), 0);
        return buf;
    }

    // Removed with everything in it when the test ends; files holds std::string because
    // VRL_InsertDataBlock takes a non-const char pointer.
    QTemporaryDir dir;
    QString root, arc;
    std::vector<std::string> files;
    int32_t handle = 0;
};

// Each CSV row after the headings is checked against the engine's report line of the same index,
// cell by cell, using the heading line's column positions.
TEST_F(VrlReportTest, CsvOfTheArchiveHasEveryReportLineInDateOrder) {
    const Result r = run({root, QStringLiteral("--csv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Empty stderr shows that the entries that are not readouts were skipped without a message.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    bool bom = false;
    const Rows rows = csvRows(r.out, bom);
    EXPECT_TRUE(bom);
    const int32_t n = filter("");
    // One heading row plus one row per report line.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(n) + 1);
    const std::vector<std::string> headings{"Data",  "Godz.", "Wewn.", "Linia",
                                            "Kier.", "Numer", "Dzw.",  "Czas",
                                            "Koszt", "Konto", "Kod",   "Źródło kosztu"};
    EXPECT_EQ(rows[0], headings);
    // The report has one column fewer than the CSV; the CSV's last column is the source of the
    // cost.
    const auto cols = reportcsv::columnsOf(line(VRL_HEADING_LINE));
    ASSERT_EQ(cols.size() + 1, headings.size()); // and where the cost came from
    int records = 0, others = 0;
    bool formula = false, polish = false, longNumber = false;
    for (int32_t i = 0; i < n; ++i) {
        const std::string l = line(i);
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(row.size(), headings.size()) << l;
        VRL_Totals t{};
        // Totals over the single line i; calls == 0 marks a line that is not a call, such as the
        // one appended in SetUp.
        ASSERT_EQ(VRL_GetTotals(handle, i, 1, &t), 0);
        if (t.calls == 0) {
            ++others;
            // A line that is not a call goes whole, trimmed, into the first field.
            EXPECT_EQ(row[0], utf8(trim(l)));
            polish |= row[0] == "ALARM pamięć zażółć";
            continue;
        }
        ++records;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            // The expected cell is that column's slice of the line, trimmed and converted to
            // UTF-8.
            std::string want = utf8(trim(l.substr(static_cast<std::size_t>(cols[c].position),
                                                  static_cast<std::size_t>(cols[c].width))));
            if (headings[c] == "Dzw." && !want.empty())
                want = "00:" + want; // mm:ss would be read as hours and minutes
            if (headings[c] == "Numer" && want.starts_with('=')) {
                // The same apostrophe the Writer puts before '=', as ReportCsv checks with "=1+1".
                want = "'" + want;
                formula = true;
            }
            if (headings[c] == "Numer" && want.ends_with('>')) { // cut: the whole number
                char whole[VRL_LINE_SIZE] = {};
                ASSERT_EQ(VRL_GetNumber(handle, i, whole), 0);
                want = utf8(whole);
                longNumber |= want == "0012125550147P98765432101#4711";
            }
            EXPECT_EQ(row[c], want) << l;
            if (headings[c] == "Koszt") { // no tariff: every cost is the exchange's
                EXPECT_EQ(row.back(), want.empty() ? "" : "centrala") << l;
            }
        }
    }
    // Four readouts of about 30000 bytes give well over 500 calls; at least one line is not a
    // call.
    EXPECT_GT(records, 500);
    EXPECT_GE(others, 1);
    EXPECT_TRUE(formula);
    EXPECT_TRUE(polish);
    EXPECT_TRUE(longNumber);

    // The archive folder itself names the same readouts.
    EXPECT_EQ(run({QStringLiteral("--csv"), arc}).out, r.out);
    // Files load in the order given.
    const Result two = run({QString::fromStdString(files[3]), QString::fromStdString(files[0]),
                            QStringLiteral("--lines"), QStringLiteral("1")});
    // With files named, the tool loads them in the order given: its first report line after the
    // headings must be files[3]'s first line, though files[0] is older.
    ASSERT_EQ(two.code, 0);
    // A second handle holding only files[3], so the fixture's four blocks stay as they are.
    const int32_t alone = VRL_Open();
    ASSERT_EQ(VRL_InsertDataBlock(alone, files[3].data(), 0), 0);
    // An all-space filter selects every line before a line can be read.
    std::string all(VRL_LINE_SIZE, ' ');
    int32_t count = 0;
    ASSERT_EQ(VRL_Filter(alone, all.data(), &count), 0);
    char first[VRL_LINE_SIZE + 1] = {};
    ASSERT_EQ(VRL_GetReportLine(alone, first, 0), 0);
    VRL_Close(alone);
    EXPECT_EQ(two.out.split('\n').value(1).toStdString(), utf8(first));
}

// For five groupings, each with no filter and with a filter, the CSV must be the headings, one row
// per engine group and a last row labelled Razem.
TEST_F(VrlReportTest, TotalsCsvPerGroupWithRazem) {
    // A group where no call has a cost has none, not 0,00.
    const auto koszt = [](const VRL_Totals& t) {
        // A group whose calls all lack a cost (calls == noCost) shows an empty cost; otherwise
        // money() in cents, e.g. 123456 gives "1234,56".
        return t.calls > t.noCost ? reportcsv::money(t.cost) : std::string();
    };
    // The filter places WYCH at position 33 of the line, since filters compare by position.
    const std::string wych = std::string(33, ' ') + "WYCH";
    struct Case {
        const char* by;
        int32_t code;
        const char* heading;
    };
    for (const Case& c :
         {Case{"extension", VRL_BY_EXTENSION, "Wewn."}, Case{"line", VRL_BY_LINE, "Linia"},
          Case{"day", VRL_BY_DAY, "Data"}, Case{"month", VRL_BY_MONTH, "Miesiąc"},
          Case{"weekhour", VRL_BY_WEEKHOUR, "Godzina tygodnia"}}) {
        for (const std::string& f : {std::string(), wych}) {
            SCOPED_TRACE(std::string(c.by) + " [" + f + "]");
            const Result r =
                run({QStringLiteral("--totals"), QString::fromLatin1(c.by), QStringLiteral("--csv"),
                     QStringLiteral("--filter"), QString::fromStdString(f), root});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            bool bom = false;
            const Rows rows = csvRows(r.out, bom);
            EXPECT_TRUE(bom);
            // The fixture's handle is filtered with the same text before grouping, so VRL_Group
            // groups the lines the tool grouped.
            const int32_t n = filter(f);
            int32_t groups = 0;
            ASSERT_EQ(VRL_Group(handle, c.code, &groups), 0);
            // Plus two: the headings and the Razem row.
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(groups) + 2);
            EXPECT_EQ(rows[0], (std::vector<std::string>{c.heading, "Połączenia", "Czas", "Koszt",
                                                         "Bez kosztu"}));
            for (int32_t g = 0; g < groups; ++g) {
                char key[VRL_KEY_SIZE];
                VRL_Totals t{};
                ASSERT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
                std::string shown = utf8(key);
                // Example: key "3 14" gives index '3' - '1' = 2, "śr", then " 14" and ":00", so
                // "śr 14:00".
                if (c.code == VRL_BY_WEEKHOUR && shown.size() == 4) // "d hh", d 1 = Monday
                    shown =
                        std::vector<std::string>{
                            "pn", "wt", "śr", "cz", "pt", "sb", "nd"}[static_cast<std::size_t>(
                            key[0] - '1')] +
                        shown.substr(1) + ":00";
                EXPECT_EQ(rows[static_cast<std::size_t>(g) + 1],
                          (std::vector<std::string>{shown, std::to_string(t.calls),
                                                    reportcsv::duration(t.talkSeconds), koszt(t),
                                                    std::to_string(t.noCost)}));
            }
            VRL_Totals all{};
            // The Razem row is the totals over all n filtered lines.
            ASSERT_EQ(VRL_GetTotals(handle, 0, n, &all), 0);
            EXPECT_EQ(rows.back(),
                      (std::vector<std::string>{"Razem", std::to_string(all.calls),
                                                reportcsv::duration(all.talkSeconds), koszt(all),
                                                std::to_string(all.noCost)}));
            // Each filter must match at least one call, or the comparison would prove nothing.
            EXPECT_GT(all.calls, 0);
        }
    }
}

// The SVG of extension totals must name the most costly extension, the PNG of day totals must be
// 1000 by 600, and the week-hour SVG must carry day names.
TEST_F(VrlReportTest, ChartOfTheTotalsShowsTheEnginesGroups) {
    const QString svg = dir.filePath(QStringLiteral("wewn.svg"));
    const Result r = run({QStringLiteral("--totals"), QStringLiteral("extension"),
                          QStringLiteral("--svg"), svg, root});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Razem")); // the table still goes to the output
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("według numeru wewnętrznego"));
    // The empty filter selects every line, as the tool has no filter here.
    filter({});
    int32_t groups = 0;
    ASSERT_EQ(VRL_Group(handle, VRL_BY_EXTENSION, &groups), 0);
    ASSERT_GT(groups, 0);
    // The most costly extension leads and is named.
    int64_t most = -1;
    std::string top;
    for (int32_t g = 0; g < groups; ++g) {
        char key[VRL_KEY_SIZE];
        VRL_Totals t{};
        ASSERT_EQ(VRL_GetGroup(handle, g, key, &t), 0);
        if (t.cost > most) {
            most = t.cost;
            top = key;
        }
    }
    // The name is sought as the whole text of an SVG element, between '>' and '<'.
    EXPECT_TRUE(text.contains(">" + QByteArray::fromStdString(top) + "<")) << top;

    const QString png = dir.filePath(QStringLiteral("dni.png"));
    ASSERT_EQ(run({QStringLiteral("--totals"), QStringLiteral("day"), QStringLiteral("--csv"),
                   QStringLiteral("--png"), png, root})
                  .code,
              0);
    // A PNG that does not load gives a null QImage, whose size fails this check.
    EXPECT_EQ(QImage(png).size(), QSize(1000, 600));

    const QString map = dir.filePath(QStringLiteral("godziny.svg"));
    ASSERT_EQ(run({QStringLiteral("--totals"), QStringLiteral("weekhour"), QStringLiteral("--svg"),
                   map, root})
                  .code,
              0);
    QFile m(map);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_TRUE(m.readAll().contains(">śr<")); // the map's days, not a bar chart
}

// --mask: no external number is left whole in the text or the CSV, long
// numbers included, and typing the hidden digits finds nothing.
TEST_F(VrlReportTest, MaskHidesTheLastDigitsOfExternalNumbers) {
    // kNumer is the count of spaces put before a number in a filter line, so the number lands at
    // that position.
    constexpr int kHidden = 3, kNumer = 39;
    std::vector<std::string> external, internal;
    const int32_t n = filter({});
    for (int32_t i = 0; i < n; ++i) {
        VRL_Fields f{};
        ASSERT_EQ(VRL_GetFields(handle, i, &f), 0);
        char whole[VRL_LINE_SIZE] = {};
        ASSERT_EQ(VRL_GetNumber(handle, i, whole), 0);
        const std::string number = whole;
        // Only calls whose whole number is all digits and at least 7 long are taken; WEWN calls
        // are expected to stay unmasked.
        if (f.isCall && number.size() >= 7 &&
            number.find_first_not_of("0123456789") == std::string::npos)
            (std::string(f.direction) == "WEWN" ? internal : external).push_back(number);
    }
    ASSERT_GT(external.size(), 20u);
    const Result text = run({QStringLiteral("--mask"), QString::number(kHidden), root});
    const Result csv =
        run({QStringLiteral("--mask"), QString::number(kHidden), QStringLiteral("--csv"), root});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    for (const std::string& number : external) {
        SCOPED_TRACE(number);
        // The literal "XXX" fits kHidden = 3. Example: "0221234567" becomes "0221234XXX".
        const std::string hidden = number.substr(0, number.size() - kHidden) + "XXX";
        for (const QByteArray& out : {text.out, csv.out}) {
            EXPECT_FALSE(out.contains(QByteArray::fromStdString(number)));
            // Only the first 25 characters are sought, so a long number shown cut in the text
            // still matches.
            EXPECT_TRUE(out.contains(QByteArray::fromStdString(hidden.substr(0, 25))));
        }
    }
    for (const std::string& number : internal)
        EXPECT_TRUE(text.out.contains(QByteArray::fromStdString(number.substr(0, 25))));
    EXPECT_TRUE(csv.out.contains("0012125550147P98765432101#4XXX")); // longer than Numer

    // The filter compares what is shown: the whole number finds nothing.
    const std::string whole = std::string(kNumer, ' ') + external.front();
    // The filter compares the masked text, so the whole number finds no line with --mask, and
    // without --mask the same filter finds at least one.
    const Result found = run({QStringLiteral("--mask"), QString::number(kHidden),
                              QStringLiteral("--filter"), QString::fromStdString(whole), root});
    ASSERT_EQ(found.code, 0);
    EXPECT_EQ(found.out.count('\n'), 1) << found.out.toStdString(); // the headings only
    EXPECT_GT(
        run({QStringLiteral("--filter"), QString::fromStdString(whole), root}).out.count('\n'), 1);
}

// Each case gives the arguments, the exit status, text that stderr must contain, and whether
// stdout has anything. Status 2 is for wrong arguments, 1 for an input file not found, 3 for
// output that cannot be written.
TEST_F(VrlReportTest, ExitStatusesAndMessages) {
    // An empty readout outside the archive: status 0 and output, with a message on stderr.
    write(dir.filePath(QStringLiteral("empty.dat")), "");
    const QString one = QString::fromStdString(files[0]);
    struct Case {
        QStringList args;
        int code;
        const char* err; // in the message on stderr
        bool output;
    };
    const Case cases[] = {
        {{one}, 0, "", true},
        {{QStringLiteral("--help")}, 0, "", true},
        {{dir.filePath(QStringLiteral("missing.dat")), one},
         1,
         "missing.dat: Nie odnaleziono",
         false},
        {{dir.filePath(QStringLiteral("empty.dat"))}, 0, "empty.dat: Brak danych.", true},
        {{}, 2, "brak plików", false},
        {{QStringLiteral("--bogus"), one}, 2, "nieznana opcja --bogus", false},
        {{QStringLiteral("--totals"), QStringLiteral("week"), one}, 2, "week", false},
        {{one, QStringLiteral("--filter")}, 2, "--filter", false},
        {{QStringLiteral("--lines"), QStringLiteral("x"), one}, 2, "--lines", false},
        {{QStringLiteral("--mask"), QStringLiteral("33"), one}, 2, "--mask", false},
        {{QStringLiteral("--mask"), QStringLiteral("-1"), one}, 2, "--mask", false},
        {{QStringLiteral("--mask"), QStringLiteral("2"), QStringLiteral("--db"),
          QStringLiteral("sqlite:x")},
         2,
         "--mask tylko z plikami",
         false},
        {{QStringLiteral("--svg"), dir.filePath(QStringLiteral("w.svg")), one},
         2,
         "tylko z --totals",
         false},
        {{QStringLiteral("--totals"), QStringLiteral("day"), QStringLiteral("--png"),
          dir.filePath(QStringLiteral("brak/w.png")), one},
         3,
         "brak/w.png: ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        // Every string contains "", so the cases with no text check only the status and the
        // output.
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_EQ(!r.out.isEmpty(), c.output);
        if (c.code != 0) {
            // Every failing exit names the tool first on stderr.
            EXPECT_TRUE(r.err.startsWith("vrl-report: ")) << r.err.toStdString();
        }
    }
    // Output that cannot be written.
    const Result full = run({one, QStringLiteral("--csv")}, QStringLiteral("/dev/full"));
    EXPECT_EQ(full.code, 3);
    EXPECT_TRUE(full.err.contains("nie można zapisać")) << full.err.toStdString();
}

// Quoting of CSV fields, durations, money in cents and the conversion between UTF-8 and the
// single-byte text.
TEST(ReportCsv, FieldsNumbersAndText) {
    struct Field {
        const char* in;
        const char* out;
    };
    for (const Field& f :
         {Field{"abc", "abc"}, Field{"", ""}, Field{"a;b", "\"a;b\""}, Field{"x\"y", "\"x\"\"y\""},
          Field{"=1+1", "\"'=1+1\""}, Field{"+48 22", "\"'+48 22\""}, Field{"-5", "\"'-5\""},
          Field{"@SUM(A1)", "\"'@SUM(A1)\""}, Field{"\tx", "\"'\tx\""},
          Field{"za\xBF\xF3\xB3\xE6", "zażółć"}}) {
        // A fresh writer per case, so take() returns just that one field.
        reportcsv::Writer w({});
        w.field(f.in);
        EXPECT_EQ(w.take(), f.out) << f.in;
    }
    // Hours go past 24: 90061 s is 25 h, 1 min, 1 s, so "25:01:01"; money(5) is 5 cents, "0,05".
    EXPECT_EQ(reportcsv::duration(0), "0:00:00");
    EXPECT_EQ(reportcsv::duration(90061), "25:01:01");
    EXPECT_EQ(reportcsv::money(5), "0,05");
    EXPECT_EQ(reportcsv::money(123456), "1234,56");
    EXPECT_EQ(reportcsv::toAnsi("zażółć €"), "za\xBF\xF3\xB3\xE6 \x80");
    EXPECT_EQ(reportcsv::toAnsi("\xB3\xB9"), "\xB3\xB9"); // not UTF-8: kept
    EXPECT_EQ(reportcsv::toAnsi("日"), "?");
    // Every byte survives the way to UTF-8 and back.
    std::string all, back;
    // Bytes 1 to 255; 0 is left out.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    reportcsv::appendUtf8(back, all);
    EXPECT_EQ(reportcsv::toAnsi(back), all);
}

} // namespace

namespace {

// Two days of IP Office readouts, which print no cost, priced by a tariff.
class VrlReportTariffTest : public ::testing::Test {
protected:
    // Two day readouts and the tariff CSV, written from ipoffice_taryfa.h.
    void SetUp() override {
        arc = dir.filePath(QStringLiteral("KOLVEX.ARC"));
        write(arc + QStringLiteral("/20260105/120000.DAT"), ipoffice::firstDay());
        write(arc + QStringLiteral("/20260106/090000.DAT"), ipoffice::secondDay());
        tariff = dir.filePath(QStringLiteral("taryfa.csv"));
        write(tariff, ipoffice::tariff);
    }
    QTemporaryDir dir;
    QString arc, tariff;
};

// The sums worked by hand in ipoffice_taryfa.h.
TEST_F(VrlReportTariffTest, TotalsByExtensionGiveTheSumsWorkedByHand) {
    // The text table is split into words at any run of spaces, so the column widths do not matter;
    // the heading "Bez kosztu" becomes two words.
    const Result r = run({QStringLiteral("--tariff"), tariff, QStringLiteral("--totals"),
                          QStringLiteral("extension"), arc});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    std::vector<std::vector<std::string>> table;
    for (const QByteArray& l : r.out.split('\n')) {
        std::vector<std::string> words;
        for (const QByteArray& w : l.simplified().split(' '))
            if (!w.isEmpty())
                words.push_back(w.toStdString());
        if (!words.empty())
            table.push_back(words);
    }
    // Razem's 6,78 is the sum of the six costs shown below, and its 2 without cost are the two
    // empty rows.
    const std::vector<std::vector<std::string>> want = {
        {"Wewn.", "Połączenia", "Czas", "Koszt", "Bez", "kosztu"},
        {"201", "3", "0:06:36", "5,38", "0"},
        {"202", "2", "0:05:10", "0,17", "1"},
        {"203", "3", "0:11:00", "1,23", "1"},
        {"Razem", "8", "0:22:46", "6,78", "2"},
    };
    EXPECT_EQ(table, want);

    // The lines: computed costs marked, the source in the CSV's last column.
    const Result csv = run({QStringLiteral("--tariff"), tariff, QStringLiteral("--csv"), arc});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    bool bom = false;
    const Rows rows = csvRows(csv.out, bom);
    // The headings and one row per call, eight as in Razem; index 8 is Koszt, the last column the
    // source of the cost.
    ASSERT_EQ(rows.size(), 9u);
    std::vector<std::pair<std::string, std::string>> costs;
    for (std::size_t i = 1; i < rows.size(); ++i)
        costs.emplace_back(rows[i][8], rows[i].back());
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"0,27", "taryfa"}, {"4,70", "taryfa"}, {"0,17", "taryfa"}, {"", ""},
        {"", ""},           {"0,41", "taryfa"}, {"0,00", "taryfa"}, {"1,23", "centrala"}};
    EXPECT_EQ(costs, shown);
    const Result text = run({QStringLiteral("--tariff"), tariff, arc});
    // The text report marks a cost from the tariff with a '*' before it.
    EXPECT_TRUE(text.out.contains("*    4,70")) << text.out.toStdString();

    // Every outgoing call priced: 203's call at 0,25 x 10 minutes instead.
    const Result every = run({QStringLiteral("--tariff"), tariff, QStringLiteral("--tariff-every"),
                              QStringLiteral("--totals"), QStringLiteral("extension"),
                              QStringLiteral("--csv"), arc});
    ASSERT_EQ(every.code, 0) << every.err.toStdString();
    const Rows sums = csvRows(every.out, bom);
    ASSERT_EQ(sums.size(), 5u);
    // Row 3 is extension 203 after the headings, 201 and 202; column 3 is Koszt. Its 1,23 from the
    // exchange is replaced, so its total becomes 2,50.
    EXPECT_EQ(sums[3][3], "2,50");
}

TEST_F(VrlReportTariffTest, BadTariffRefusedWithItsLine) {
    write(tariff, "prefiks;nazwa;opłata;cena;pierwsza;kolejna\r\n6;Komórkowe;0;0,2x;60;1\r\n");
    const Result r = run({QStringLiteral("--tariff"), tariff, arc});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("Linia 2: zła cena za minutę \"0,2x\".")) << r.err.toStdString();
    const Result missing =
        run({QStringLiteral("--tariff"), dir.filePath(QStringLiteral("x.csv")), arc});
    // A tariff file that does not exist gives 1, like a missing readout; --tariff-every without
    // --tariff is an argument error, 2.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(run({QStringLiteral("--tariff-every"), arc}).code, 2);
}

} // namespace
