// The database follows the archive as it is now: readouts renamed, moved to
// another day, copied, or arriving after the readout that follows them give
// the report of the files, on SQLite and on a PostgreSQL server started here,
// also when the sync is killed in the middle of a repair.
#include "pgserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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

Outcome sync(const std::string& url, const std::string& folder,
             const std::vector<std::string>& env = {}) {
    return run({kSync, "--site", "A", "--to", url, folder}, env);
}

// The report (as CSV) and its totals, from the files and from the database,
// line for line.
::testing::AssertionResult sameAsFiles(const std::string& url, const std::string& folder) {
    const std::vector<std::vector<std::string>> kinds = {
        {"--csv"}, {"--totals", "extension"}, {"--totals", "month", "--csv"}};
    for (const auto& k : kinds) {
        std::vector<std::string> files{kReport}, db{kReport, "--db", url, "--site", "A"};
        files.insert(files.end(), k.begin(), k.end());
        db.insert(db.end(), k.begin(), k.end());
        files.push_back(folder);
        const Outcome a = run(files), b = run(db);
        if (a.code != 0 || b.code != 0)
            return ::testing::AssertionFailure()
                   << k.front() << ": exit " << a.code << "/" << b.code << ": " << a.err << b.err;
        if (a.out != b.out || a.out.size() < 100) {
            std::size_t at = 0;
            while (at < a.out.size() && at < b.out.size() && a.out[at] == b.out[at])
                ++at;
            at = a.out.rfind('\n', at) == std::string::npos ? 0 : a.out.rfind('\n', at);
            return ::testing::AssertionFailure() << k.front() << " differs from:\n--- files\n"
                                                 << a.out.substr(at, 600) << "\n--- database\n"
                                                 << b.out.substr(at, 600);
        }
    }
    return ::testing::AssertionSuccess();
}

// The archive's readout files in order.
std::vector<fs::path> readouts(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& d : fs::recursive_directory_iterator(folder + "/KOLVEX.ARC"))
        if (d.is_regular_file())
            files.push_back(d.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct Backend {
    const char* name;
    bool postgres;
};

class Archive : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam().postgres)
            if (!server()->ok())
                KV_COMPONENT_MISSING(server()->why());
        folder_ = dir_.path + "/a";
        std::vector<std::string> a{kMkArchive, folder_,  "6",  "40000", "--format",
                                   "mixed",    "--seed", "21", "--cut"};
        ASSERT_EQ(run(a).code, 0);
    }
    std::string database() {
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++count_);
        if (!GetParam().postgres)
            return "sqlite:" + dir_.path + "/" + name + ".sqlite";
        EXPECT_TRUE(server()->createDatabase(name));
        return server()->local(name);
    }
    // Takes a readout out of the archive, and puts it back.
    std::string hold(const fs::path& file) {
        const std::string aside = dir_.path + "/aside_" + file.filename().string();
        fs::rename(file, aside);
        return aside;
    }
    TempDir dir_;
    std::string folder_;
    int count_ = 0;
};

// Readouts that come late, in either order, then a rename, a move to
// another day and a copy: the database's report stays the files' report.
TEST_P(Archive, TheDatabaseFollowsTheArchiveWhateverHappensToIt) {
    const std::string url = database();
    std::vector<fs::path> files = readouts(folder_);
    ASSERT_EQ(files.size(), 6u);
    // The 2nd and 4th come after the ones that follow them; the 4th before
    // the 2nd.
    const std::string second = hold(files[1]), fourth = hold(files[3]);
    Outcome r = sync(url, folder_);
    ASSERT_EQ(r.code, 0) << r.err;
    fs::rename(fourth, files[3]);
    r = sync(url, folder_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("wysłano odczytów: 1"), std::string::npos) << r.err;
    fs::rename(second, files[1]);
    r = sync(url, folder_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(sameAsFiles(url, folder_));

    // Renamed within its day, and another moved to a later day: no new
    // readout, the names follow.
    const fs::path renamed = files[2].parent_path() / "235959.DAT";
    fs::rename(files[2], renamed);
    const fs::path laterDay = files[0].parent_path().parent_path() / "20991231";
    fs::create_directory(laterDay);
    fs::rename(files[1], laterDay / files[1].filename());
    r = sync(url, folder_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("wysłano odczytów: 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pod nową nazwą"), std::string::npos) << r.err;
    EXPECT_TRUE(sameAsFiles(url, folder_));

    // A copy beside its original: stored once, and said.
    const Outcome before = run({kReport, "--db", url, "--totals", "month"});
    fs::copy_file(files[4], files[4].parent_path() / "235959.DAT");
    r = sync(url, folder_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("kopia odczytu " + files[4].parent_path().filename().string() + "/" +
                         files[4].filename().string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(run({kReport, "--db", url, "--totals", "month"}).out, before.out);
}

// The earlier readout stored after the later one repairs the later one's
// first record in its own transaction: killed anywhere in it, the next run
// still leaves the files' report.
TEST_P(Archive, KilledInsideTheRepairTheNextRunCompletesIt) {
    const std::vector<fs::path> files = readouts(folder_);
    const auto prepared = [&] {
        const std::string aside = hold(files[2]);
        const std::string url = database();
        EXPECT_EQ(sync(url, folder_).code, 0);
        fs::rename(aside, files[2]);
        return url;
    };
    const std::string log = dir_.path + "/points";
    ASSERT_EQ(sync(prepared(), folder_, {"KOLVAR_SYNC_AWARIA_LOG=" + log}).code, 0);
    const std::string points = synctest::readText(log);
    ASSERT_NE(points.find("repair: new lines in"), std::string::npos) << points;
    const long n = std::count(points.begin(), points.end(), '\n');
    for (long k = 1; k <= n; ++k) {
        SCOPED_TRACE("kill point " + std::to_string(k));
        const std::string url = prepared();
        EXPECT_EQ(sync(url, folder_, {"KOLVAR_SYNC_AWARIA=" + std::to_string(k)}).signal, SIGKILL);
        const Outcome rest = sync(url, folder_);
        ASSERT_EQ(rest.code, 0) << rest.err;
        ASSERT_TRUE(sameAsFiles(url, folder_));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Archive,
                         ::testing::Values(Backend{"SQLite", false}, Backend{"PostgreSQL", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Least rights: the owner sets the database up once; each office's login
// role syncs its own site only, makes a new month's partition through the
// owner's function, and can neither see nor change another site's rows;
// the reporting role reads the views and writes nothing.
TEST(Rights, AnOfficeRoleSyncsItsSiteOnlyAndTheReportingRoleReads) {
    if (!server()->ok())
        KV_COMPONENT_MISSING(server()->why());
    TempDir dir;
    const std::string krakow = dir.path + "/krakow", gdansk = dir.path + "/gdansk";
    ASSERT_EQ(run({kMkArchive, krakow, "2", "30000", "--seed", "31", "--first", "20250130"}).code,
              0);
    ASSERT_EQ(run({kMkArchive, gdansk, "2", "30000", "--seed", "32", "--first", "20250401"}).code,
              0);
    ASSERT_TRUE(server()->createDatabase("rights"));
    const std::string owner = server()->local("rights");
    const std::string pgpass = dir.path + "/pgpass";
    std::string lines;
    for (const char* role : {"krakow", "gdansk", "raport"}) {
        server()->query("postgres", std::string("DROP ROLE IF EXISTS ") + role);
        server()->query("postgres", std::string("CREATE ROLE ") + role + " LOGIN PASSWORD 'Haslo-" +
                                        role + "'");
        lines += std::string("127.0.0.1:*:rights:") + role + ":Haslo-" + role + "\n";
    }
    server()->query("postgres", "GRANT kolvar_report TO raport");
    synctest::writeText(pgpass, lines, 0600);
    for (const auto& [site, role] : {std::pair{"Kraków", "krakow"}, std::pair{"Gdańsk", "gdansk"}})
        ASSERT_EQ(
            run({kSync, "--setup", "--to", owner, "--site", site, "--office-role", role}).code, 0);
    const auto as = [&](const std::string& role) {
        return "postgresql://" + role + "@127.0.0.1:" + std::to_string(server()->port()) +
               "/rights?sslmode=disable";
    };
    const std::vector<std::string> env{"PGPASSFILE=" + pgpass};
    const auto sql = [&](const std::string& role, const std::string& q) {
        const Outcome r = run({"/usr/bin/psql", "-X", "-At", "-d", as(role), "-c", q}, env);
        return r.code == 0 ? r.out : "ERROR " + r.err;
    };

    Outcome r = run({kSync, "--site", "Kraków", "--to", as("krakow"), krakow}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    r = run({kSync, "--site", "Gdańsk", "--to", as("gdansk"), gdansk}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    // A month no one made before: made by the owner's function.
    EXPECT_EQ(server()->query("rights", "SELECT tableowner FROM pg_tables "
                                        "WHERE tablename = 'calls_202504'"),
              "postgres\n");
    // Another site: refused.
    r = run({kSync, "--site", "Gdańsk", "--to", as("krakow"), krakow}, env);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("row-level security"), std::string::npos) << r.err;

    // Kraków sees its own rows only, and changes nothing of Gdańsk's.
    EXPECT_EQ(sql("krakow", "SELECT DISTINCT site FROM calls"), "Kraków\n");
    EXPECT_EQ(sql("krakow", "SELECT count(*) FROM readouts WHERE site = 'Gdańsk'"), "0\n");
    sql("krakow", "DELETE FROM calls WHERE site = 'Gdańsk'");
    sql("krakow", "UPDATE readouts SET site = 'Kraków' WHERE site = 'Gdańsk'");
    EXPECT_NE(sql("krakow", "UPDATE readouts SET site = 'Gdańsk'").find("row-level security"),
              std::string::npos);
    EXPECT_NE(sql("krakow", "CREATE TABLE mine (x int)").find("ERROR"), std::string::npos);
    EXPECT_NE(sql("krakow", "SELECT count(*) FROM report_lines").find("ERROR"), std::string::npos);
    const std::string counts = "SELECT site, count(*) FROM calls GROUP BY 1 ORDER BY 1";
    const std::string both = server()->query("rights", counts);
    EXPECT_EQ(both.rfind("Gdańsk|", 0), 0u) << both;

    // The reporting role: every site through the views, nothing more.
    r = run({kReport, "--db", as("raport"), "--totals", "site"}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Gdańsk"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Kraków"), std::string::npos) << r.out;
    EXPECT_NE(sql("raport", "DELETE FROM calls").find("ERROR"), std::string::npos);
    EXPECT_NE(sql("raport", "SELECT count(*) FROM calls").find("ERROR"), std::string::npos);
    EXPECT_EQ(server()->query("rights", counts), both);
}

// Totals over days: PostgreSQL's kept monthly totals (whole months) and its
// sums over the calls (part of a month) against SQLite's sums over the calls,
// for the same archive.
TEST(Totals, KeptTotalsAndSumsOverDaysAgree) {
    if (!server()->ok())
        KV_COMPONENT_MISSING(server()->why());
    TempDir dir;
    const std::string a = dir.path + "/a";
    ASSERT_EQ(run({kMkArchive, a, "5", "40000", "--format", "mixed", "--seed", "41", "--first",
                   "20250129", "--cut"})
                  .code,
              0);
    ASSERT_TRUE(server()->createDatabase("totals"));
    const std::string pg = server()->local("totals"), lite = "sqlite:" + dir.path + "/t.sqlite";
    ASSERT_EQ(sync(pg, a).code, 0);
    ASSERT_EQ(sync(lite, a).code, 0);
    const std::vector<std::vector<std::string>> ranges = {
        {"--from", "20250101", "--to", "20250131", "--totals", "extension"},
        {"--from", "20250201", "--totals", "month"},
        {"--to", "20250131", "--totals", "site"},
        {"--from", "20250130", "--to", "20250201", "--totals", "extension"},
        {"--from", "20250130", "--to", "20250201", "--totals", "day", "--csv"},
    };
    for (const auto& range : ranges) {
        std::vector<std::string> p{kReport, "--db", pg}, l{kReport, "--db", lite};
        p.insert(p.end(), range.begin(), range.end());
        l.insert(l.end(), range.begin(), range.end());
        const Outcome fromPg = run(p), fromLite = run(l);
        EXPECT_EQ(fromPg.code, 0) << fromPg.err;
        EXPECT_GT(fromPg.out.size(), 150u) << range[1];
        EXPECT_EQ(fromPg.out, fromLite.out) << range[1];
    }
}

// Wrong arguments or settings end with status 2 before anything is opened;
// a site's name is 1-64 characters of printable text.
TEST(Arguments, WrongArgumentsAndSiteNamesEndWithStatus2) {
    TempDir dir;
    const std::string url = "sqlite:" + dir.path + "/calls.sqlite";
    std::string polish64;
    for (int i = 0; i < 64; ++i)
        polish64 += "ł"; // 128 bytes
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"--site", "Kraków 2"}, 0},
        {{"--site", polish64}, 0},
        {{"--site", polish64 + "a"}, 2},
        {{"--site", ""}, 2},
        {{"--site", "   "}, 2},
        {{"--site", "a\x01b"}, 2},
        {{"--site", "a\x7f"}, 2},
        {{"--site", "a\xc2\x85"}, 2}, // C1 control
        {{"--site", "\xff\xfe"}, 2},  // no UTF-8
        {{"--site", "A", "--jobs", "9"}, 2},
        {{"--site", "A", "--bogus"}, 2},
        {{"--site", "A", "--to", "mysql://db/k4"}, 2},
        {{"--site", "A", "--to", "sqlite:"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a{kSync, "--to", url};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back(dir.path);
        const Outcome r = run(a);
        EXPECT_EQ(r.code, c.code) << c.args[1] << ": " << r.err;
    }
}

// Four first runs at once on a new SQLite file all succeed, and the file
// (dialled numbers) is its owner's alone.
TEST(SqliteFile, FourFirstRunsAtOnceSucceedAndOnlyTheOwnerReadsTheFile) {
    TempDir dir;
    const std::string folder = dir.path + "/a";
    ASSERT_EQ(run({kMkArchive, folder, "2", "30000", "--seed", "5"}).code, 0);
    const std::string db = dir.path + "/calls.sqlite";
    ::umask(022);
    std::vector<pid_t> pids;
    for (int k = 0; k < 4; ++k)
        pids.push_back(synctest::spawn(
            {kSync, "--site", "S" + std::to_string(k), "--to", "sqlite:" + db, folder}, {},
            dir.path + "/out" + std::to_string(k), dir.path + "/err" + std::to_string(k)));
    for (int k = 0; k < 4; ++k) {
        int status = 0;
        ASSERT_EQ(::waitpid(pids[static_cast<std::size_t>(k)], &status, 0),
                  pids[static_cast<std::size_t>(k)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << synctest::readText(dir.path + "/err" + std::to_string(k));
    }
    const Outcome sites = run({kReport, "--db", "sqlite:" + db, "--totals", "site"});
    EXPECT_NE(sites.out.find("S3"), std::string::npos) << sites.out << sites.err;
    struct stat st {};
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// No message of either tool holds a password: addresses that do not parse,
// passwords where they are refused, settings lines that are not key=value.
TEST(Secrets, NoMessageHoldsAPassword) {
    TempDir dir;
    const std::string secret = "Tajne123x";
    const std::string settings = dir.path + "/sync.conf";
    synctest::writeText(settings, "password=" + secret + "\n", 0600);
    const std::string badLine = dir.path + "/bad.conf";
    synctest::writeText(badLine, "# haslo\n" + secret + "\n", 0600);
    struct Case {
        std::string url, settings, says;
        int sync, report; // exit statuses
    };
    const Case cases[] = {
        {"postgresql://biuro:" + secret + "@[::1/k4", "", "", 2, 2},
        {"postgresql://biuro:" + secret + "@db.example/k4", "", "hasło w adresie", 2, 2},
        {"postgresql://biuro@db.example/k4?sslpassword=" + secret, "", "hasło w adresie", 2, 2},
        {"postgresql://biuro@db.example/k4?password=" + secret + "&x=%zz", "", "", 2, 2},
        {"host=db.example password='" + secret, "", "", 2, 2},
        {"host=db.example sslpassword=" + secret + " nonsense", "", "", 2, 2},
        // The server is not there: libpq's message, with the settings' password.
        {"host=127.0.0.1 port=1 dbname=k4 connect_timeout=2", settings, "", 3, 1},
        {"host=127.0.0.1 port=1 dbname=k4", badLine, "wiersz 2", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> extra;
        if (!c.settings.empty())
            extra = {"--settings", c.settings};
        std::vector<std::string> s{kSync, "--site", "A", "--to", c.url};
        std::vector<std::string> r{kReport, "--db", c.url};
        s.insert(s.end(), extra.begin(), extra.end());
        r.insert(r.end(), extra.begin(), extra.end());
        s.push_back(dir.path);
        const Outcome a = run(s), b = run(r);
        EXPECT_EQ(a.code, c.sync) << a.err;
        EXPECT_EQ(b.code, c.report) << b.err;
        EXPECT_EQ((a.err + a.out + b.err + b.out).find(secret.substr(0, 6)), std::string::npos)
            << a.err << b.err;
        EXPECT_NE(a.err.find(c.says), std::string::npos) << a.err;
        EXPECT_FALSE(a.err.empty());
    }
}

} // namespace
