// SQLite for one office: the same tables without partitions, each readout in
// one transaction through prepared statements kept for the whole run.
#include "store_backends.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kvsync {

namespace {

// Each readout is unique per site and name. Its lines go to calls or other_lines, keyed by the
// readout's id and line number; these tables have no rowid, so that key is their storage order.
// The report_lines view merges both tables. It drops an other line marked tail when a later
// readout of the same site names this one as previous and has head_joined set. The month views key
// on the first day of start's month. no_cost counts calls whose cost is NULL, and cost_zl divides
// grosze by 100.0, so 1234 becomes 12.34.
const char* const kSqliteSchema = R"(
CREATE TABLE IF NOT EXISTS readouts (
    id INTEGER PRIMARY KEY,
    site TEXT NOT NULL,
    name TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    bytes INTEGER NOT NULL,
    calls INTEGER NOT NULL,
    other_lines INTEGER NOT NULL,
    previous TEXT,
    head_joined INTEGER NOT NULL DEFAULT 0,
    synced_at TEXT NOT NULL DEFAULT (datetime('now')),
    tariff_sha256 TEXT,
    tariff_every INTEGER NOT NULL DEFAULT 0,
    UNIQUE (site, name));
CREATE INDEX IF NOT EXISTS readouts_sha256 ON readouts (site, sha256);
CREATE TABLE IF NOT EXISTS calls (
    site TEXT NOT NULL,
    readout_id INTEGER NOT NULL REFERENCES readouts (id),
    line_no INTEGER NOT NULL,
    start TEXT,
    extension TEXT NOT NULL,
    line TEXT NOT NULL,
    direction TEXT NOT NULL,
    number TEXT NOT NULL,
    ring_seconds INTEGER,
    talk_seconds INTEGER,
    cost_grosze INTEGER,
    account TEXT NOT NULL,
    code TEXT NOT NULL,
    report_line TEXT NOT NULL,
    cost_source TEXT NOT NULL,
    PRIMARY KEY (readout_id, line_no)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS other_lines (
    site TEXT NOT NULL,
    readout_id INTEGER NOT NULL REFERENCES readouts (id),
    line_no INTEGER NOT NULL,
    tail INTEGER NOT NULL,
    report_line TEXT NOT NULL,
    PRIMARY KEY (readout_id, line_no)) WITHOUT ROWID;
CREATE VIEW IF NOT EXISTS report_lines AS
SELECT r.site, r.name AS readout, c.line_no, 1 AS is_call, c.start, c.extension, c.line,
       c.ring_seconds, c.talk_seconds, c.cost_grosze, c.report_line, c.cost_source
FROM calls c JOIN readouts r ON r.id = c.readout_id
UNION ALL
SELECT r.site, r.name, o.line_no, 0, NULL, NULL, NULL, NULL, NULL, NULL, o.report_line, NULL
FROM other_lines o JOIN readouts r ON r.id = o.readout_id
WHERE NOT (o.tail AND EXISTS (SELECT 1 FROM readouts n
                              WHERE n.site = r.site AND n.previous = r.name AND n.head_joined));
CREATE VIEW IF NOT EXISTS calls_per_extension_month AS
SELECT site, strftime('%Y-%m-01', start) AS month, extension,
       count(*) AS calls, sum(coalesce(talk_seconds, 0)) AS talk_seconds,
       sum(coalesce(cost_grosze, 0)) AS cost_grosze,
       sum(coalesce(cost_grosze, 0)) / 100.0 AS cost_zl,
       count(*) - count(cost_grosze) AS no_cost
FROM calls GROUP BY 1, 2, 3;
CREATE VIEW IF NOT EXISTS calls_per_site_month AS
SELECT site, strftime('%Y-%m-01', start) AS month,
       count(*) AS calls, sum(coalesce(talk_seconds, 0)) AS talk_seconds,
       sum(coalesce(cost_grosze, 0)) AS cost_grosze,
       sum(coalesce(cost_grosze, 0)) / 100.0 AS cost_zl,
       count(*) - count(cost_grosze) AS no_cost
FROM calls GROUP BY 1, 2;
CREATE VIEW IF NOT EXISTS busiest_hours AS
SELECT site, CAST(strftime('%H', start) AS INTEGER) AS hour,
       count(*) AS calls, sum(coalesce(talk_seconds, 0)) AS talk_seconds
FROM calls WHERE start IS NOT NULL GROUP BY 1, 2;
)";

// A file made before tariffs: its calls had their cost printed, or none;
// its readouts no tariff. The view is made anew by the schema.
const char* const kSqliteUpgradeCostSource = R"(
ALTER TABLE calls ADD COLUMN cost_source TEXT NOT NULL DEFAULT 'none';
UPDATE calls SET cost_source = CASE WHEN cost_grosze IS NULL THEN 'none' ELSE 'printed' END;
ALTER TABLE readouts ADD COLUMN tariff_sha256 TEXT;
ALTER TABLE readouts ADD COLUMN tariff_every INTEGER NOT NULL DEFAULT 0;
DROP VIEW IF EXISTS report_lines;
)";

// Owns one prepared statement and finalizes it on destruction. Copying is deleted so that no two
// objects finalize the same handle.
class Stmt {
public:
    Stmt() = default;
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // Any earlier statement is finalized first, so a Stmt can be prepared again. The persistent
    // flag tells SQLite the statement will be reused many times. Returns false on an SQL error,
    // with the message left in the connection.
    bool prepare(sqlite3* db, const char* sql) {
        sqlite3_finalize(s_);
        s_ = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) ==
               SQLITE_OK;
    }
    sqlite3_stmt* get() const { return s_; }
    // With SQLITE_STATIC, SQLite keeps a pointer to v rather than a copy, so v must stay alive
    // until run() has stepped.
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    // kNone is written as NULL, so a real value equal to kNone cannot be stored.
    void num(int i, std::int64_t v) {
        if (v == kNone)
            sqlite3_bind_null(s_, i);
        else
            sqlite3_bind_int64(s_, i, v);
    }
    // Runs it once; true for SQLITE_DONE.
    bool run() {
        const int rc = sqlite3_step(s_);
        // Resetting and clearing the bindings lets the kept statement serve the next row. Clearing
        // sets every parameter to NULL, and that NULL is what a caller gets for any parameter it
        // leaves unbound.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(sqlite3* db) : db_(db) {}
    // close_v2 keeps the connection alive until the member statements are gone; they are finalized
    // after this body runs.
    ~SqliteStore() override { sqlite3_close_v2(db_); }

    bool prepare(std::string& error) override {
        // WAL: a reader (a report, a spreadsheet) never blocks the sync.
        // Synchronous NORMAL may lose the last transactions at a power cut,
        // never half of one: such a readout is sent again by the next run.
        // Large pages and cache: a year of one office is millions of rows,
        // loaded without an index beyond the table's own key.
        // The busy timeout is set on opening: switching to WAL takes a lock
        // that another run starting at the same moment may hold.
        if (!exec("PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                  "PRAGMA foreign_keys=ON; PRAGMA cache_size=-65536;",
                  error) ||
            !exec("BEGIN IMMEDIATE", error))
            return false;
        // Set when the calls table exists but lacks cost_source, meaning the file predates
        // tariffs.
        bool upgrade = false;
        {
            Stmt s;
            // A file made before tariffs has a calls table with no cost_source row, so count > 0
            // holds, the sum is 0 and the result is 1. A new file has no calls table, so count is
            // 0 and the schema makes everything. A current file sums to 1, giving 0.
            if (!s.prepare(db_, "SELECT count(*) > 0 AND coalesce(sum(name = 'cost_source'), 0) "
                                "= 0 FROM pragma_table_info('calls')") ||
                sqlite3_step(s.get()) != SQLITE_ROW)
                return fail(error), false;
            upgrade = sqlite3_column_int(s.get(), 0) != 0;
        }
        // The upgrade runs before the schema because CREATE TABLE IF NOT EXISTS never adds columns
        // to an existing table. The upgrade also drops report_lines, so the schema makes that view
        // anew with cost_source. All of it commits together or not at all.
        if ((upgrade && !exec(kSqliteUpgradeCostSource, error)) || !exec(kSqliteSchema, error) ||
            !exec("COMMIT", error))
            return rollback(), false;
        // Prepared after the commit, these four statements are kept for the connection's life and
        // reused by put and insertLines.
        if (!insertReadout_.prepare(
                db_, "INSERT INTO readouts (site, name, sha256, bytes, calls, other_lines, "
                     "previous, head_joined, tariff_sha256, tariff_every) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                     "ON CONFLICT (site, name) DO NOTHING") ||
            !insertCall_.prepare(
                db_, "INSERT INTO calls (site, readout_id, line_no, start, extension, line, "
                     "direction, number, ring_seconds, talk_seconds, cost_grosze, account, code, "
                     "report_line, cost_source) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") ||
            !insertOther_.prepare(db_, "INSERT INTO other_lines (site, readout_id, line_no, tail, "
                                       "report_line) VALUES (?, ?, ?, ?, ?)") ||
            !selectSha_.prepare(db_, "SELECT sha256 FROM readouts WHERE site = ? AND name = ?")) {
            // The schema transaction is already committed here, so there is nothing to roll back.
            error = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    // One file, one office: its rights are the file's.
    bool setup(std::string& error) override { return prepare(error); }
    // Always fails, with the error set.
    bool bindSite(const std::string&, const std::string&, std::string& error) override {
        error = "role oddziałów są tylko w PostgreSQL";
        return false;
    }

    // Adds one entry per readout of site, keyed by name. A NULL previous or tariff hash comes back
    // as an empty string, and tariff_every as a bool. Entries already in stored are overwritten;
    // the map is not cleared first.
    bool known(const std::string& site, std::map<std::string, Stored>& stored,
               std::string& error) override {
        Stmt s;
        if (!s.prepare(db_, "SELECT name, sha256, coalesce(previous, ''), "
                            "coalesce(tariff_sha256, ''), tariff_every FROM readouts "
                            "WHERE site = ?")) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        s.text(1, site);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            stored[column(s.get(), 0)] = {column(s.get(), 1), column(s.get(), 2),
                                          column(s.get(), 3), sqlite3_column_int(s.get(), 4) != 0};
        // Any rc other than SQLITE_DONE means stepping stopped on an error, not at the end of the
        // rows.
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    bool rename(const std::string& site, const std::string& from, const std::string& to,
                std::string& error) override {
        if (!exec("BEGIN IMMEDIATE", error))
            return false;
        // The readout's name and every previous link pointing at it change in one transaction, so
        // chains stay connected. If to is already taken in the site, the UNIQUE key fails the
        // first update and everything is rolled back. If from is absent, both updates touch
        // nothing and still commit.
        for (const char* sql : {"UPDATE readouts SET name = ?3 WHERE site = ?1 AND name = ?2",
                                "UPDATE readouts SET previous = ?3 WHERE site = ?1 AND "
                                "previous = ?2"}) {
            Stmt s;
            if (!s.prepare(db_, sql))
                return fail(error), false;
            s.text(1, site);
            s.text(2, from);
            s.text(3, to);
            if (!s.run())
                return fail(error), false;
        }
        point("rename: before commit");
        if (!exec("COMMIT", error))
            return rollback(), false;
        return true;
    }

    bool repair(const Readout& r, std::string& error) override {
        if (!exec("BEGIN IMMEDIATE", error))
            return false;
        // replace fills error itself, so only the rollback is done here.
        if (!replace(r, error))
            return rollback(), false;
        point("repair: before commit");
        if (!exec("COMMIT", error))
            return rollback(), false;
        return true;
    }

    // Inserts the readout row first. If the site already has a readout of that name, nothing is
    // written and existingSha gets the stored hash. The result is then AlreadyThere when the
    // hashes match, or Changed when they differ. Otherwise all lines, plus repair's replacement
    // lines when given, are written in the same transaction, so all of them land or none do.
    Put put(const Readout& r, const Readout* repair, std::string& existingSha,
            std::string& error) override {
        if (!exec("BEGIN IMMEDIATE", error))
            return Put::Failed;
        point("transaction: begun");
        // These counts are stored on the readout row itself.
        std::int64_t calls = 0, others = 0;
        for (const Line& l : r.lines)
            (l.isCall ? calls : others)++;
        Stmt& ir = insertReadout_;
        ir.text(1, r.site);
        ir.text(2, r.name);
        ir.text(3, r.sha256);
        ir.num(4, r.bytes);
        ir.num(5, calls);
        ir.num(6, others);
        // A skipped parameter stays NULL from the last run's cleared bindings, so an empty
        // previous or tariff hash is stored as NULL.
        if (!r.previous.empty())
            ir.text(7, r.previous);
        ir.num(8, r.headJoined ? 1 : 0);
        if (!r.tariffSha.empty())
            ir.text(9, r.tariffSha);
        ir.num(10, r.tariffEvery ? 1 : 0);
        if (!ir.run())
            return fail(error);
        // ON CONFLICT DO NOTHING leaves zero changes when (site, name) exists; this is how a
        // duplicate is told from a new readout.
        if (sqlite3_changes(db_) == 0) {
            Stmt& s = selectSha_;
            s.text(1, r.site);
            s.text(2, r.name);
            const bool found = sqlite3_step(s.get()) == SQLITE_ROW;
            existingSha = found ? column(s.get(), 0) : std::string();
            sqlite3_reset(s.get());
            sqlite3_clear_bindings(s.get());
            // Nothing was written, so the transaction is ended before the result goes back to the
            // caller.
            rollback();
            // If no row is found despite the conflict, this counts as failure. fail's own rollback
            // finds no open transaction and does nothing.
            if (!found)
                return fail(error);
            return existingSha == r.sha256 ? Put::AlreadyThere : Put::Changed;
        }
        point("readout: row inserted");
        // insertLines leaves error empty and its message stays in the connection, so fail reads it
        // from there. replace writes its own message, which is kept, and only the rollback is
        // done. For example, if the repaired readout is absent, the error names it and the new
        // readout is rolled back too.
        if (!insertLines(r, sqlite3_last_insert_rowid(db_)) || (repair && !replace(*repair, error)))
            return error.empty() ? fail(error) : (rollback(), Put::Failed);
        point("commit: before");
        // A failed COMMIT can leave the transaction open; rollback ends it so the next call can
        // begin.
        if (!exec("COMMIT", error)) {
            rollback();
            return Put::Failed;
        }
        point("commit: after");
        return Put::Stored;
    }

    // Rows come ordered by site, readout name and line number, so a readout's calls and other
    // lines interleave as in the report. A day range filters on start, which is NULL for other
    // lines and for calls without a valid date. So with from or to set, only dated calls come
    // through. If each returns false, the walk stops early and still counts as success.
    bool rows(const Query& q, const std::function<bool(const Row&)>& each,
              std::string& error) override {
        std::string sql = "SELECT site, is_call, ring_seconds, talk_seconds, cost_grosze, "
                          "report_line FROM report_lines WHERE 1";
        Stmt s;
        if (!prepareRange(s, sql, q.site, q.from, q.to, " ORDER BY site, readout, line_no", error))
            return false;
        // One Row is reused: each step overwrites its fields before each sees them.
        Row row;
        // NULL becomes kNone; other values are narrowed to 32 bits.
        const auto num = [&](int c) {
            return sqlite3_column_type(s.get(), c) == SQLITE_NULL
                       ? kNone
                       : static_cast<std::int32_t>(sqlite3_column_int64(s.get(), c));
        };
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            row.site = column(s.get(), 0);
            row.isCall = sqlite3_column_int(s.get(), 1) != 0;
            row.ring = num(2);
            row.talk = num(3);
            row.cost = num(4);
            row.text = column(s.get(), 5);
            if (!each(row))
                return true;
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    bool totals(const TotalsQuery& q, std::vector<Total>& out, std::string& error) override {
        // One office's file: summed over the calls, one month's or a year's.
        const std::string key = q.by == TotalsQuery::Site
                                    ? std::string("site")
                                    : "trim(substr(report_line, " + std::to_string(q.keyAt + 1) +
                                          ", " + std::to_string(q.keyWidth) + "), ' ')";
        // Only calls are summed. NULL talk and cost count as zero, and the last column counts
        // calls that have no cost.
        std::string sql = "SELECT " + key +
                          ", count(*), sum(coalesce(talk_seconds, 0)), "
                          "sum(coalesce(cost_grosze, 0)), count(*) - count(cost_grosze) "
                          "FROM report_lines WHERE is_call";
        Stmt s;
        if (!prepareRange(s, sql, q.site, q.from, q.to, " GROUP BY 1", error))
            return false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            Total t;
            t.key = column(s.get(), 0);
            t.calls = sqlite3_column_int64(s.get(), 1);
            t.talk = sqlite3_column_int64(s.get(), 2);
            t.cost = sqlite3_column_int64(s.get(), 3);
            t.noCost = sqlite3_column_int64(s.get(), 4);
            out.push_back(std::move(t));
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

private:
    // sql (ending in a WHERE clause) kept to a site and to the calls of
    // days from-to (0: open), then tail; the values bound as parameters.
    bool prepareRange(Stmt& s, std::string sql, const std::string& site, std::int32_t from,
                      std::int32_t to, const char* tail, std::string& error) {
        // Each filter has a fixed parameter number, so the binding below does not depend on which
        // other filters are present.
        if (!site.empty())
            sql += " AND site = ?1";
        if (from)
            sql += " AND start >= ?2";
        // Days are compared as text against start, which has the form YYYY-MM-DD HH:MM:SS. Take
        // from 20240301 and to 20240331. start >= '2024-03-01' keeps 2024-03-01 00:00:00, because
        // a longer string sorts after its own prefix. start < '2024-04-01' keeps the whole of the
        // 31st.
        if (to)
            sql += " AND start < date(?3, '+1 day')";
        sql += tail;
        if (!s.prepare(db_, sql.c_str())) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        // Each day is a yyyymmdd integer, so 20240315 gives 2024, 03 and 15. SQLITE_TRANSIENT
        // makes SQLite copy b, which dies when the lambda returns.
        const auto bindDay = [&](int i, std::int32_t v) {
            char b[48];
            std::snprintf(b, sizeof b, "%04d-%02d-%02d", v / 10000, v / 100 % 100, v % 100);
            sqlite3_bind_text(s.get(), i, b, -1, SQLITE_TRANSIENT);
        };
        // Copied, so the statement does not depend on the caller's string.
        if (!site.empty())
            sqlite3_bind_text(s.get(), 1, site.data(), static_cast<int>(site.size()),
                              SQLITE_TRANSIENT);
        if (from)
            bindDay(2, from);
        if (to)
            bindDay(3, to);
        return true;
    }

    // Writes r's lines under readout id through the kept statements, inside the caller's
    // transaction. Returns false without setting an error; callers take the message from the
    // connection.
    bool insertLines(const Readout& r, std::int64_t id) {
        std::size_t n = 0;
        for (const Line& l : r.lines) {
            if (l.isCall) {
                Stmt& s = insertCall_;
                s.text(1, r.site);
                s.num(2, id);
                s.num(3, l.lineNo);
                char start[80];
                // Date 20240315 with clock 3725 seconds gives 2024-03-15 01:02:05 (3725/3600 = 1,
                // 3725/60 % 60 = 2, 3725 % 60 = 5). An invalid clock becomes midnight. An invalid
                // date leaves start NULL, so the call falls out of the month views and the day
                // ranges.
                if (validDate(l.date)) {
                    const int c = validClock(l.clock) ? l.clock : 0;
                    std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d",
                                  l.date / 10000, l.date / 100 % 100, l.date % 100, c / 3600,
                                  c / 60 % 60, c % 60);
                    sqlite3_bind_text(s.get(), 4, start, -1, SQLITE_TRANSIENT);
                }
                s.text(5, l.extension);
                s.text(6, l.line);
                s.text(7, l.direction);
                s.text(8, l.number);
                s.num(9, l.ring);
                s.num(10, l.talk);
                s.num(11, l.cost);
                s.text(12, l.account);
                s.text(13, l.code);
                s.text(14, l.text);
                sqlite3_bind_text(s.get(), 15, costSourceName(l.costSource), -1, SQLITE_STATIC);
                if (!s.run())
                    return false;
            } else {
                Stmt& s = insertOther_;
                s.text(1, r.site);
                s.num(2, id);
                s.num(3, l.lineNo);
                s.num(4, l.tail ? 1 : 0);
                s.text(5, l.text);
                if (!s.run())
                    return false;
            }
            // Counted over all lines, calls and others alike.
            if (++n % 4096 == 0)
                point("rows: batch inserted");
        }
        return true;
    }

    // A stored readout's lines replaced by r's, inside the caller's
    // transaction; error set on failure.
    bool replace(const Readout& r, std::string& error) {
        Stmt find;
        if (!find.prepare(db_, "SELECT id FROM readouts WHERE site = ? AND name = ?")) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        find.text(1, r.site);
        find.text(2, r.name);
        if (sqlite3_step(find.get()) != SQLITE_ROW) {
            error = "odczytu " + r.name + " nie ma w bazie";
            return false;
        }
        // Only the lines, the counts, the previous link, head_joined and the tariff fields change.
        // The row's id, name, sha256 and bytes stay as stored, so the new lines refer to the same
        // row.
        const std::int64_t id = sqlite3_column_int64(find.get(), 0);
        std::int64_t calls = 0, others = 0;
        for (const Line& l : r.lines)
            (l.isCall ? calls : others)++;
        // Old lines are deleted before new ones go in, because both tables key on (readout_id,
        // line_no) and the same numbers come back.
        for (const char* sql : {"DELETE FROM calls WHERE readout_id = ?1",
                                "DELETE FROM other_lines WHERE readout_id = ?1"}) {
            Stmt s;
            if (!s.prepare(db_, sql)) {
                error = sqlite3_errmsg(db_);
                return false;
            }
            s.num(1, id);
            if (!s.run()) {
                error = sqlite3_errmsg(db_);
                return false;
            }
        }
        point("repair: old lines removed");
        Stmt u;
        // nullif turns an empty previous or tariff hash into NULL, matching what put stores when
        // it leaves those parameters unbound.
        if (!u.prepare(db_, "UPDATE readouts SET previous = nullif(?2, ''), head_joined = ?3, "
                            "calls = ?4, other_lines = ?5, tariff_sha256 = nullif(?6, ''), "
                            "tariff_every = ?7 WHERE id = ?1")) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        u.num(1, id);
        u.text(2, r.previous);
        u.num(3, r.headJoined ? 1 : 0);
        u.num(4, calls);
        u.num(5, others);
        u.text(6, r.tariffSha);
        u.num(7, r.tariffEvery ? 1 : 0);
        // insertLines sets no message, so both failures read it from the connection.
        if (!u.run() || !insertLines(r, id)) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        point("repair: new lines in");
        return true;
    }

    // A NULL column gives an empty string. The length comes from column_bytes, so embedded zero
    // bytes are kept.
    static std::string column(sqlite3_stmt* s, int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, c)))
                 : std::string();
    }
    // sqlite3_exec runs each statement in sql in turn, which the schema and upgrade scripts need.
    // Its own message is preferred over the connection's and is freed here.
    bool exec(const char* sql, std::string& error) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = msg ? msg : sqlite3_errmsg(db_);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    // Rolls back only while a transaction is open, so a call after a failed BEGIN, or a second
    // call, does nothing.
    void rollback() {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Returns Put::Failed for put; callers that return bool discard it with the comma operator.
    Put fail(std::string& error) {
        error = sqlite3_errmsg(db_);
        rollback();
        return Put::Failed;
    }

    sqlite3* db_;
    // Prepared in prepare, which must therefore run before put.
    Stmt insertReadout_, insertCall_, insertOther_, selectSha_;
};

} // namespace

// Returns nullptr, with error set, when the file cannot be made or opened. Read-only opens never
// create the file.
std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error, bool readOnly) {
    sqlite3* db = nullptr;
    // One connection per thread: SQLite's own locking of it is not needed.
    const int flags = SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY
                                                      : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!readOnly) {
        // The file holds dialled numbers: made for its owner alone, before
        // SQLite would make it readable by all (its WAL files take the
        // same rights).
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST) {
            error = std::string("nie można utworzyć pliku bazy: ") + std::strerror(errno);
            return nullptr;
        }
    }
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Without a handle there is no message to read. close_v2 on a null pointer does nothing.
        error = db ? sqlite3_errmsg(db) : "brak pamięci";
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Before anything else: several runs may start on a new file at once.
    sqlite3_busy_timeout(db, 60000);
    // From here the store owns db and closes it when destroyed.
    return std::make_unique<SqliteStore>(db);
}

} // namespace kvsync
