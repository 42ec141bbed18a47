// kolvar-sync and vrl-report --db as real processes, against a PostgreSQL
// server started here and against SQLite: the report from the database equals
// the report from the files, every record is stored once whatever kills the
// sync, changed and broken files are refused, passwords stay off the command
// line.
#include "pgserver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using synctest::Outcome;
using synctest::PgServer;
using synctest::run;
using synctest::server;
using synctest::TempDir;

namespace {

const std::string kSync = KV_BIN_DIR "/kolvar-sync";
const std::string kReport = KV_BIN_DIR "/vrl-report";
const std::string kMkArchive = MKARCHIVE;

// days readouts of bytes each; cut: records cut in two between readouts.
void makeArchive(const std::string& folder, int days, int bytes, const std::string& format,
                 int seed, bool cut) {
    std::vector<std::string> a{
        kMkArchive, folder,   std::to_string(days), std::to_string(bytes), "--format",
        format,     "--seed", std::to_string(seed)};
    if (cut)
        a.push_back("--cut");
    ASSERT_EQ(run(a).code, 0);
}

Outcome sync(const std::string& url, const std::string& site, const std::string& folder,
             const std::vector<std::string>& env = {}) {
    return run({kSync, "--site", site, "--to", url, folder}, env);
}

// The report and every kind of totals, from the files and from the database.
// quick: the report lines (calls told from other lines) and one totals.
// filesOnly: options of the report from the files alone (--tariff).
::testing::AssertionResult sameAsFiles(const std::string& url, const std::string& site,
                                       const std::string& folder, bool quick = false,
                                       const std::vector<std::string>& filesOnly = {}) {
    std::vector<std::vector<std::string>> kinds = {
        {"--csv"},
        {"--totals", "day", "--csv"},
        {},
        {"--totals", "extension", "--csv"},
        {"--totals", "line"},
        {"--totals", "day", "--csv"},
        {"--totals", "month"},
        {"--totals", "weekhour", "--csv"},
        // Outgoing calls only: the viewer's filter on both.
        {"--filter", std::string(33, ' ') + "WYCH", "--totals", "extension"},
    };
    if (quick)
        kinds.resize(2);
    for (const auto& k : kinds) {
        std::vector<std::string> files{kReport}, db{kReport, "--db", url, "--site", site};
        files.insert(files.end(), filesOnly.begin(), filesOnly.end());
        files.insert(files.end(), k.begin(), k.end());
        db.insert(db.end(), k.begin(), k.end());
        files.push_back(folder);
        const Outcome a = run(files), b = run(db);
        std::string what;
        for (const auto& s : k)
            what += s + " ";
        if (a.code != 0 || b.code != 0)
            return ::testing::AssertionFailure()
                   << what << "exit " << a.code << "/" << b.code << ": " << a.err << b.err;
        if (a.out != b.out || a.out.size() < 100)
            return ::testing::AssertionFailure() << what << "differs:\n--- files\n"
                                                 << a.out.substr(0, 3000) << "\n--- database\n"
                                                 << b.out.substr(0, 3000);
    }
    return ::testing::AssertionSuccess();
}

// "Razem" row's calls of the totals by extension.
std::string callsOf(const std::vector<std::string>& args) {
    std::vector<std::string> a{kReport, "--totals", "extension"};
    a.insert(a.end(), args.begin(), args.end());
    const Outcome r = run(a);
    const auto at = r.out.rfind("Razem");
    return at == std::string::npos ? "?" : r.out.substr(at, r.out.find('\n', at) - at);
}

struct Backend {
    const char* name;
    bool postgres;
};

class Sync : public ::testing::TestWithParam<Backend> {
protected:
    // PostgreSQL's monthly totals per extension, kept by the sync, against the
    // calls themselves: every group, and the number of calls.
    ::testing::AssertionResult totalsKept(const std::string& db) {
        if (!GetParam().postgres)
            return ::testing::AssertionSuccess();
        const std::string kept = server()->query(
            db, "SELECT site, month, extension, calls, talk_seconds, cost_grosze, no_cost "
                "FROM calls_per_extension_month ORDER BY 1, 2, 3");
        const std::string counted = server()->query(
            db, "SELECT site, month, extension, count(*), sum(coalesce(talk_seconds, 0)), "
                "sum(coalesce(cost_grosze, 0)), count(*) - count(cost_grosze) FROM calls "
                "WHERE month IS NOT NULL GROUP BY 1, 2, 3 ORDER BY 1, 2, 3");
        if (kept != counted || kept.size() < 50)
            return ::testing::AssertionFailure() << "kept:\n"
                                                 << kept.substr(0, 2000) << "\ncounted:\n"
                                                 << counted.substr(0, 2000);
        return ::testing::AssertionSuccess();
    }
    std::string lastDb_;
    // Rows of a query, fields split by '|', on either back end.
    std::string sql(const std::string& url, const std::string& query) {
        if (GetParam().postgres)
            return server()->query(lastDb_, query);
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open(url.substr(7).c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(
                db, query.c_str(),
                [](void* to, int n, char** values, char**) {
                    auto& text = *static_cast<std::string*>(to);
                    for (int k = 0; k < n; ++k)
                        text += (k ? "|" : "") + std::string(values[k] ? values[k] : "");
                    text += '\n';
                    return 0;
                },
                &out, nullptr) != SQLITE_OK)
            out = "ERROR " + std::string(sqlite3_errmsg(db));
        sqlite3_close(db);
        return out;
    }
    void SetUp() override {
        if (GetParam().postgres && !server()->ok())
            KV_COMPONENT_MISSING(server()->why());
    }
    // A fresh database.
    std::string database() {
        ++count_;
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(count_);
        if (!GetParam().postgres)
            return "sqlite:" + dir_.path + "/" + name + ".sqlite";
        EXPECT_TRUE(server()->createDatabase(name));
        lastDb_ = name;
        return server()->local(name);
    }
    TempDir dir_;
    int count_ = 0;
};

TEST_P(Sync, TwoOfficesGiveTheReportOfTheirFilesAndSendingAgainChangesNothing) {
    const std::string a = dir_.path + "/a", b = dir_.path + "/b";
    makeArchive(a, 4, 60000, "panasonic", 1, true);
    makeArchive(b, 3, 50000, "mixed", 2, true);
    const std::string url = database();
    // A site name that would break SQL built of text.
    const std::string siteB = "Oddział B'); DROP TABLE calls; --";
    const Outcome ra = sync(url, "A", a);
    ASSERT_EQ(ra.code, 0) << ra.err;
    const Outcome rb = sync(url, siteB, b);
    ASSERT_EQ(rb.code, 0) << rb.err;
    EXPECT_TRUE(sameAsFiles(url, "A", a));
    EXPECT_TRUE(sameAsFiles(url, siteB, b));
    // Head office: both sites' calls, each as in its files.
    const Outcome all = run({kReport, "--db", url, "--totals", "site"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_NE(all.out.find("Oddział B'); DROP"), std::string::npos) << all.out;

    // Sending again: nothing sent, nothing doubled.
    const std::string before = callsOf({"--db", url});
    const Outcome again = sync(url, "A", a);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("wysłano odczytów: 0"), std::string::npos) << again.err;
    EXPECT_EQ(callsOf({"--db", url}), before);
    EXPECT_TRUE(sameAsFiles(url, "A", a));
    EXPECT_TRUE(totalsKept(lastDb_));
}

// Killed at every point of its transactions (and, every third time, again
// while it catches up), the next run leaves every record exactly once.
TEST_P(Sync, EveryRecordOnceWhereverTheSyncIsKilled) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 3, 30000, "panasonic", 7, true);
    const std::string log = dir_.path + "/points";
    {
        const std::string url = database();
        ASSERT_EQ(sync(url, "A", a, {"KOLVAR_SYNC_AWARIA_LOG=" + log}).code, 0);
    }
    const std::string points = synctest::readText(log);
    const long n = std::count(points.begin(), points.end(), '\n');
    ASSERT_GE(n, 12) << points;
    for (long k = 1; k <= n; ++k) {
        SCOPED_TRACE("kill point " + std::to_string(k));
        const std::string url = database();
        const Outcome killed = sync(url, "A", a, {"KOLVAR_SYNC_AWARIA=" + std::to_string(k)});
        EXPECT_EQ(killed.signal, SIGKILL);
        if (k % 3 == 0) { // killed again, unless nothing was left to do
            EXPECT_TRUE(sync(url, "A", a, {"KOLVAR_SYNC_AWARIA=2"}).signal == SIGKILL ||
                        k >= n - 1);
        }
        const Outcome rest = sync(url, "A", a);
        ASSERT_EQ(rest.code, 0) << rest.err;
        ASSERT_TRUE(sameAsFiles(url, "A", a, true));
        ASSERT_TRUE(totalsKept(lastDb_));
    }
}

TEST_P(Sync, AFileChangedAfterSendingIsRefusedAndNotStoredTwice) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 4, 30000, "siemens", 3, false);
    std::vector<fs::path> days;
    for (const auto& d : fs::directory_iterator(a + "/KOLVEX.ARC"))
        days.push_back(d.path());
    std::sort(days.begin(), days.end());
    // The last day comes later.
    const std::string later = dir_.path + "/later";
    fs::rename(days.back(), later);
    const std::string url = database();
    ASSERT_EQ(sync(url, "A", a).code, 0);
    const std::string before = callsOf({"--db", url});

    const fs::path changed = *fs::directory_iterator(days[1]);
    const std::string original = synctest::readText(changed.string());
    synctest::writeText(changed.string(), original + "X\r\n");
    fs::rename(later, days.back());
    const Outcome r = sync(url, "A", a);
    EXPECT_EQ(r.code, 4);
    const std::string name = days[1].filename().string() + "/" + changed.filename().string();
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zmieniony"), std::string::npos) << r.err;
    // The new readout went in; the changed one stayed as first sent.
    EXPECT_NE(r.err.find("wysłano odczytów: 1"), std::string::npos) << r.err;
    EXPECT_NE(callsOf({"--db", url}), before);
    EXPECT_EQ(sync(url, "A", a).code, 4); // told again at every run
    // The database holds the readout as first sent, once, and the new one.
    synctest::writeText(changed.string(), original);
    EXPECT_TRUE(sameAsFiles(url, "A", a));
}

TEST_P(Sync, WhatIsNoReadoutIsSkippedWithAMessage) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 3, 30000, "avaya", 4, false);
    // Binary data under a readout's name, and a FIFO that must not block.
    std::string junk;
    for (int i = 0; i < 50000; ++i)
        junk += static_cast<char>((i * 7919) % 251);
    const std::string bad = a + "/KOLVEX.ARC/20250102/235959.DAT";
    synctest::writeText(bad, junk);
    ASSERT_EQ(::mkfifo((a + "/KOLVEX.ARC/20250102/235958.DAT").c_str(), 0644), 0);
    const std::string url = database();
    const Outcome r = sync(url, "A", a);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("20250102/235959.DAT: to nie jest odczyt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wysłano odczytów: 3"), std::string::npos) << r.err;
    fs::remove(bad);
    EXPECT_TRUE(sameAsFiles(url, "A", a));
}

// The archive file of a delivery that the device manager has not finished
// (its journal names it) waits for the next run.
TEST_P(Sync, AReadoutInDeliveryWaits) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 2, 30000, "panasonic", 5, false);
    std::vector<fs::path> files;
    for (const auto& d : fs::recursive_directory_iterator(a + "/KOLVEX.ARC"))
        if (d.is_regular_file())
            files.push_back(d.path());
    std::sort(files.begin(), files.end());
    std::string path = files.back().string(), encoded;
    for (char c : path)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    synctest::writeText(a + "/KOLVEX.JRN", "STAN=W_TOKU\r\nARCHIWUM=" + encoded + "\r\nKONIEC\r\n");
    const std::string url = database();
    const Outcome r = sync(url, "A", a);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("w trakcie dostarczania"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wysłano odczytów: 1"), std::string::npos) << r.err;
    fs::remove(a + "/KOLVEX.JRN");
    EXPECT_EQ(sync(url, "A", a).code, 0);
    EXPECT_TRUE(sameAsFiles(url, "A", a));
}

// Three days of IP Office SMDR, which prints no cost: mobile, abroad and
// landline calls of several lengths (some unanswered), incoming and internal
// ones; the last record of the first day cut in two between its readouts.
void ipOfficeArchive(const std::string& folder) {
    const char* const numbers[] = {"9601234567", "900441632960104", "9221234567", "", "203"};
    std::string days[3];
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 40; ++i) {
            const std::string ext = std::to_string(201 + i % 4), number = numbers[i % 5];
            const char direction = number.empty() ? 'I' : 'O';
            const int talk = (i * 37 + d * 11) % 400 * (i % 7 != 3), at = 8 * 3600 + i * 300;
            char when[64];
            std::snprintf(when, sizeof when, "2026/01/%02d %02d:%02d:00,%02d:%02d:%02d,", 5 + d,
                          at / 3600, at / 60 % 60, talk / 3600, talk / 60 % 60, talk % 60);
            const std::string party = direction == 'I' ? "601234567" : ext,
                              called = direction == 'I' ? ext : number;
            days[d] += when + std::string("0,") + party + "," + direction + "," + called + "," +
                       called + ",," + (i % 5 == 4 ? "1" : "0") + ",1000001,0,E" + ext +
                       ",Anna,T9001,Line 1.1,0,0,,,,\r\n";
        }
    }
    const std::size_t cut = days[0].size() - 40;
    days[1] = days[0].substr(cut) + days[1];
    days[0].resize(cut);
    for (int d = 0; d < 3; ++d) {
        const std::string day = folder + "/KOLVEX.ARC/2026010" + std::to_string(5 + d);
        fs::create_directories(day);
        synctest::writeText(day + "/120000.DAT", days[d]);
    }
}

// IP Office prints no cost: the tariff prices the calls as it does for the
// report from the files, and each call says where its cost came from.
TEST_P(Sync, ATariffPricesTheCallsAsTheReportFromTheFilesWithIt) {
    const std::string a = dir_.path + "/a", tariff = dir_.path + "/taryfa.csv";
    ipOfficeArchive(a);
    const std::string url = database();
    // A bad line refuses the whole run, before anything is stored.
    synctest::writeText(tariff, "prefiks;nazwa;opłata;cena;pierwsza;kolejna\r\n"
                                "6;Komórkowe;0;0,2x;60;1\r\n");
    const Outcome bad = run({kSync, "--site", "A", "--to", url, "--tariff", tariff, a});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("Linia 2: zła cena za minutę \"0,2x\"."), std::string::npos) << bad.err;
    if (GetParam().postgres)
        EXPECT_EQ(sql(url, "SELECT count(*) FROM readouts"), "0\n");
    else
        EXPECT_FALSE(fs::exists(url.substr(7)));

    synctest::writeText(tariff, "prefiks;nazwa;opłata;cena za minutę;pierwsza;kolejna\r\n"
                                "dostęp;9\r\n"
                                "6;Komórkowe;0,00;0,25;60;1\r\n"
                                "00;Zagranica;0,20;1,50;60;60\r\n"
                                "*;Krajowe;0,05;0,12;60;1\r\n");
    const Outcome r = run({kSync, "--site", "A", "--to", url, "--tariff", tariff, a});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(sameAsFiles(url, "A", a, false, {"--tariff", tariff}));
    EXPECT_TRUE(totalsKept(lastDb_));
    // Outgoing calls computed, the rest without cost; none printed.
    EXPECT_EQ(sql(url, "SELECT cost_source, min(CASE WHEN cost_grosze IS NULL THEN 1 ELSE 0 END), "
                       "max(CASE WHEN cost_grosze IS NULL THEN 1 ELSE 0 END) FROM calls "
                       "GROUP BY 1 ORDER BY 1"),
              "computed|0|0\nnone|1|1\n");
    EXPECT_EQ(sql(url, "SELECT count(*) FROM report_lines WHERE is_call AND cost_source IS NULL"),
              "0\n");
    const std::string sha = sql(url, "SELECT DISTINCT tariff_sha256 FROM readouts");
    EXPECT_EQ(sha.size(), 65u) << sha;

    // Another tariff does not price again what is stored: said, and left.
    const Outcome every =
        run({kSync, "--site", "A", "--to", url, "--tariff", tariff, "--tariff-every", a});
    EXPECT_EQ(every.code, 0) << every.err;
    EXPECT_NE(every.err.find("inną taryfą albo bez taryfy: 3"), std::string::npos) << every.err;
    EXPECT_TRUE(sameAsFiles(url, "A", a, true, {"--tariff", tariff}));
}

// A database made before tariffs: its calls get where their cost came from
// (printed or none, as a new sync without a tariff gives them).
TEST_P(Sync, ADatabaseFromBeforeTariffsIsUpgraded) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 2, 30000, "avaya", 12, false); // with a printed cost
    const std::string url = database();
    ASSERT_EQ(sync(url, "A", a).code, 0);
    const std::string count = "SELECT cost_source, count(*) FROM calls GROUP BY 1 ORDER BY 1";
    const std::string fresh = sql(url, count);
    ASSERT_NE(fresh.find("printed|"), std::string::npos) << fresh;
    // The schema as it was.
    ASSERT_EQ(sql(url, "DROP VIEW report_lines; ALTER TABLE calls DROP COLUMN cost_source; "
                       "ALTER TABLE readouts DROP COLUMN tariff_sha256; "
                       "ALTER TABLE readouts DROP COLUMN tariff_every"),
              "");
    if (GetParam().postgres) { // a sync does no DDL: the owner's --setup upgrades
        const Outcome refused = sync(url, "A", a);
        EXPECT_EQ(refused.code, 3);
        EXPECT_NE(refused.err.find("--setup"), std::string::npos) << refused.err;
        ASSERT_EQ(run({kSync, "--setup", "--to", url}).code, 0);
        EXPECT_EQ(sync(url, "A", a).code, 0);
    } else { // the file is upgraded by the sync itself
        EXPECT_EQ(sync(url, "A", a).code, 0);
    }
    EXPECT_EQ(sql(url, count), fresh);
    EXPECT_TRUE(sameAsFiles(url, "A", a, true));
}

INSTANTIATE_TEST_SUITE_P(Backends, Sync,
                         ::testing::Values(Backend{"SQLite", false}, Backend{"PostgreSQL", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Postgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server()->ok())
            KV_COMPONENT_MISSING(server()->why());
    }
    TempDir dir_;
};

// The server goes away in the middle of a readout's COPY: the sync fails with
// the database's status, and once the server is back the next run completes.
TEST_F(Postgres, ServerGoneInTheMiddleOfATransfer) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 3, 1200000, "panasonic", 9, true); // COPY pieces of 1 MB: two a readout
    ASSERT_TRUE(server()->createDatabase("gone"));
    const std::string url = server()->local("gone");
    const std::string log = dir_.path + "/points";
    ASSERT_EQ(sync(url, "probe", a, {"KOLVAR_SYNC_AWARIA_LOG=" + log}).code, 0);
    // The first COPY piece after a readout was committed: one readout is in,
    // another on its way (the two connections interleave differently each run).
    const std::string points = synctest::readText(log);
    long stopAt = 0;
    bool committed = false;
    for (std::size_t at = 0; at < points.size() && !stopAt;) {
        const std::size_t end = points.find('\n', at);
        const std::string line = points.substr(at, end - at);
        at = end + 1;
        committed = committed || line.find("commit: after") != std::string::npos;
        if (committed && line.find("copy: piece") != std::string::npos)
            stopAt = std::stol(line);
    }
    ASSERT_GT(stopAt, 0) << points;

    const pid_t pid = synctest::spawn({kSync, "--site", "A", "--to", url, a},
                                      {"KOLVAR_SYNC_AWARIA_STOP=" + std::to_string(stopAt)},
                                      dir_.path + "/out", dir_.path + "/err");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_TRUE(server()->stop());
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << synctest::readText(dir_.path + "/err");
    ASSERT_TRUE(server()->start());
    const Outcome r = sync(url, "A", a);
    ASSERT_EQ(r.code, 0) << r.err;
    // What was in flight (one readout, or two over the two connections) went now.
    const auto sent = r.err.find("wysłano odczytów: ");
    ASSERT_NE(sent, std::string::npos) << r.err;
    EXPECT_GE(std::atoi(r.err.c_str() + sent + std::strlen("wysłano odczytów: ")), 1) << r.err;
    EXPECT_TRUE(sameAsFiles(url, "A", a, true));
}

// A dialled number longer than the report's column (PINs, post-dial digits)
// is cut in the report line but goes into the database whole.
TEST_F(Postgres, ANumberLongerThanTheColumnIsStoredWhole) {
    const std::string number = "00121255501479876543210123456789";
    std::string l(95, ' ');
    for (const auto& [column, text] :
         std::vector<std::pair<std::size_t, std::string>>{{1, "28/12/24"},
                                                          {10, "10:00AM"},
                                                          {18, "101"},
                                                          {24, "0002"},
                                                          {29, number},
                                                          {85, "00:01'00"}})
        l.replace(column - 1, text.size(), text);
    const std::string a = dir_.path + "/a";
    synctest::writeText(a + "/KOLVEX.ARC/20250105/093000.DAT",
                        "-----\r\n" + l + "\r\n" + l + "\r\n", 0644);
    ASSERT_TRUE(server()->createDatabase("long"));
    const Outcome r = sync(server()->local("long"), "A", a);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(server()->query("long", "SELECT number, report_line LIKE '%' || substr(number, 1, "
                                      "25) || '>%' FROM calls"),
              number + "|t\n" + number + "|t\n");
}

// A password never goes on the command line; .pgpass-style files and the
// settings file must be the owner's alone; TLS settings reach libpq.
TEST_F(Postgres, PasswordsStayOffTheCommandLineAndTlsSettingsReachLibpq) {
    const std::string a = dir_.path + "/a";
    makeArchive(a, 1, 20000, "panasonic", 11, false);
    const std::string secret = "Tajne-H4slo";
    ASSERT_TRUE(server()->createDatabase("secure"));
    server()->query("postgres", "DROP ROLE IF EXISTS biuro");
    server()->query("postgres", "CREATE ROLE biuro LOGIN PASSWORD '" + secret + "'");
    server()->query("postgres", "ALTER DATABASE secure OWNER TO biuro");
    server()->query("secure", "ALTER SCHEMA public OWNER TO biuro");
    for (const char* site : {"A", "B"})
        ASSERT_EQ(run({kSync, "--setup", "--to", server()->local("secure"), "--site", site,
                       "--office-role", "biuro"})
                      .code,
                  0);
    const std::string tcp = "postgresql://biuro@127.0.0.1:" + std::to_string(server()->port()) +
                            "/secure?sslmode=disable";
    const std::vector<std::string> noPass = {"PGPASSFILE=" + dir_.path + "/none"};

    // In the URL: refused before anything is sent, and not repeated.
    const std::string withPassword = "postgresql://biuro:" + secret +
                                     "@127.0.0.1:" + std::to_string(server()->port()) + "/secure";
    Outcome r = sync(withPassword, "A", a, noPass);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("hasło w adresie"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    // The server really asks: without a password nothing goes in.
    r = sync(tcp, "A", a, noPass);
    EXPECT_EQ(r.code, 3) << r.err;

    // A settings file others may read is refused; the owner's own works.
    const std::string settings = dir_.path + "/kolvar-sync.conf";
    synctest::writeText(settings, "# baza centrali\npassword=" + secret + "\n", 0644);
    r = run({kSync, "--site", "A", "--to", tcp, "--settings", settings, a}, noPass);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
    ::chmod(settings.c_str(), 0600);
    r = run({kSync, "--site", "A", "--to", tcp, "--settings", settings, a}, noPass);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find(secret), std::string::npos);

    // .pgpass through PGPASSFILE (libpq's own check of its rights).
    const std::string pgpass = dir_.path + "/pgpass";
    synctest::writeText(pgpass, "127.0.0.1:*:secure:biuro:" + secret + "\n", 0600);
    r = sync(tcp, "B", a, {"PGPASSFILE=" + pgpass});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(callsOf({"--db", server()->local("secure"), "--site", "B"}), callsOf({a}));

    // TLS demanded of a server without it: libpq refuses to go on in clear.
    r = sync("postgresql://biuro@127.0.0.1:" + std::to_string(server()->port()) +
                 "/secure?sslmode=require",
             "C", a, {"PGPASSFILE=" + pgpass});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("SSL"), std::string::npos) << r.err;
}

} // namespace
