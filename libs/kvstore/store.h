#pragma once
// The database side of kolvar-sync and of vrl-report --db: PostgreSQL (libpq)
// or SQLite, behind one interface. Every value goes in as a parameter or as
// COPY data, never into the text of a statement.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kvsync {

// A number the line does not show (as VRL_NONE): stored as NULL.
inline constexpr std::int32_t kNone = INT32_MIN;

// One report line of a readout, text in UTF-8.
struct Line {
    std::int32_t lineNo = 0; // in the readout's report order, from 0
    bool isCall = false;
    bool tail = false; // another line made of the readout's unfinished last line
    std::int32_t date = kNone, clock = kNone, ring = kNone, talk = kNone, cost = kNone;
    int costSource = 0; // VRL_COST_*: stored as costSourceName()
    std::string extension, line, direction, number, account, code;
    std::string text; // the report line as printed
};

struct Readout {
    std::string site;
    std::string name;   // yyyymmdd/hhnnss.DAT in the archive
    std::string sha256; // of the file, lower-case hex
    std::int64_t bytes = 0;
    // The readout before it in the archive, whose unfinished last line the
    // engine joined with this one's first line (headJoined); empty for none.
    std::string previous;
    bool headJoined = false;
    // The tariff its costs were computed with: the SHA-256 of the tariff
    // file (empty: none) and whether it priced every outgoing call.
    std::string tariffSha;
    bool tariffEvery = false;
    std::vector<Line> lines;
};

// A line's cost source as the calls table holds it: printed, computed, none.
const char* costSourceName(int vrlCostSource);

// Connection settings beside the URL: libpq keywords (password, sslmode,
// sslrootcert, ...) read from a settings file; never from the command line.
using Settings = std::map<std::string, std::string>;

// Report rows for vrl-report --db.
struct Query {
    std::string site;              // empty: every site
    std::int32_t from = 0, to = 0; // yyyymmdd of the calls kept; 0: open
};
struct Row {
    std::string site;
    bool isCall = false;
    std::int32_t ring = kNone, talk = kNone, cost = kNone;
    std::string text; // UTF-8
};

// Totals for vrl-report --db --totals, without the lines: by extension,
// line, day, month or site, from the kept monthly totals where whole months
// are asked for, else summed by the database over the calls.
struct TotalsQuery {
    enum By {
        Extension = 0,
        Line = 1,
        Day = 2,
        Month = 3,
        Site = 5
    } by = Extension;              // as vrl-report's
    std::string site;              // empty: every site
    std::int32_t from = 0, to = 0; // yyyymmdd; 0: open
    // Where the key stands in a report line (characters from 0), as the
    // report from the files takes it: Wewn., Linia, Data, Data + 3.
    int keyAt = 0, keyWidth = 0;
};
struct Total {
    std::string key; // UTF-8
    std::int64_t calls = 0, talk = 0, cost = 0, noCost = 0;
};

class Store {
public:
    enum class Put { Stored, AlreadyThere, Changed, Failed };

    // url: postgresql://..., postgres://... or a libpq key=value string, or
    // sqlite:PATH. nullptr with a message on failure. readOnly: for reports
    // (an SQLite file is not created, a PostgreSQL session is read-only).
    static std::unique_ptr<Store> open(const std::string& url, const Settings& settings,
                                       std::string& error, bool readOnly = false);
    virtual ~Store() = default;

    // What the database holds of one readout.
    struct Stored {
        std::string sha256, previous;
        std::string tariffSha; // as Readout's
        bool tariffEvery = false;
    };

    // Ready to store: SQLite creates what is missing of its file's schema;
    // PostgreSQL does no DDL and fails unless the owner ran setup().
    virtual bool prepare(std::string& error) = 0;
    // PostgreSQL, as the schema's owner: creates or upgrades the tables,
    // views, the offices' group role, the reporting role, row-level
    // security and the function that makes month partitions.
    virtual bool setup(std::string& error) = 0;
    // PostgreSQL, as the owner: the login role may sync this site only.
    virtual bool bindSite(const std::string& site, const std::string& role, std::string& error) = 0;
    // Every readout of the site the database holds, by archive name.
    virtual bool known(const std::string& site, std::map<std::string, Stored>& stored,
                       std::string& error) = 0;
    // A readout renamed or moved in the archive takes its new name, and the
    // readouts that named it as their previous one follow; one transaction.
    virtual bool rename(const std::string& site, const std::string& from, const std::string& to,
                        std::string& error) = 0;
    // The readout in one transaction. AlreadyThere/Changed: another run stored
    // the name first; existingSha tells which content it holds. repair: the
    // readout after it, stored before it came, read anew with it (its first
    // record joined); replaces that one's lines in the same transaction.
    virtual Put put(const Readout& r, const Readout* repair, std::string& existingSha,
                    std::string& error) = 0;
    // A stored readout's lines replaced by r's (its previous readout changed),
    // in one transaction.
    virtual bool repair(const Readout& r, std::string& error) = 0;
    // The report lines in report order (site, readout, line); each returns
    // false to stop. Another line is left out where the next readout joined it.
    virtual bool rows(const Query& q, const std::function<bool(const Row&)>& each,
                      std::string& error) = 0;
    // One row per key (unordered), as the report from the files sums calls.
    virtual bool totals(const TotalsQuery& q, std::vector<Total>& out, std::string& error) = 0;
};

// Whether url is an address Store::open takes: a known kind, parsed by
// libpq, without a password; else a message that shows no password.
bool checkUrl(const std::string& url, std::string& error);
// The address with the password of its user part and every password= and
// sslpassword= value replaced by ***: what a message may show of it.
std::string redactedUrl(const std::string& url);
// text with the address, its passwords and those of the settings hidden:
// every message that may quote them goes through it.
std::string hideSecrets(std::string text, const std::string& url, const Settings& settings);

// Kill points for the tests, as the device manager's: KOLVAR_SYNC_AWARIA=n
// kills the process at the n-th point (SIGKILL), KOLVAR_SYNC_AWARIA_STOP=n
// stops it there (SIGSTOP) so a test can take the server away;
// KOLVAR_SYNC_AWARIA_LOG=FILE lists the points. None is set in normal use.
void point(const char* name);

// Civil date check and helpers shared by both back ends.
bool validDate(std::int32_t yyyymmdd);
bool validClock(std::int32_t seconds);

} // namespace kvsync
