// PostgreSQL through libpq: the calls partitioned by month, loaded with
// binary COPY, one transaction per readout.
#include "store_backends.h"

#include <libpq-fe.h>

#include <cstring>
#include <string_view>

namespace kvsync {

namespace {

// Tables, indexes and views; run under an advisory lock, so that two sites
// starting at once do not race on them. The calls have no foreign key and
// no index: a check or an index entry for each of millions of rows costs as
// much as the load itself; questions about them read one month's partition,
// or the totals kept beside them.
const char* const kPgSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS readouts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    site text NOT NULL,
    name text NOT NULL,
    sha256 text NOT NULL,
    bytes bigint NOT NULL,
    calls integer NOT NULL,
    other_lines integer NOT NULL,
    previous text,
    head_joined boolean NOT NULL DEFAULT false,
    synced_at timestamptz NOT NULL DEFAULT now(),
    tariff_sha256 text,
    tariff_every boolean NOT NULL DEFAULT false,
    UNIQUE (site, name)))",
    // Set up before tariffs: readouts stored until now had none.
    "ALTER TABLE readouts ADD COLUMN IF NOT EXISTS tariff_sha256 text",
    "ALTER TABLE readouts ADD COLUMN IF NOT EXISTS tariff_every boolean NOT NULL DEFAULT false",
    // A readout is known by its content: a renamed one is found by it.
    "CREATE INDEX IF NOT EXISTS readouts_sha256 ON readouts (site, sha256)",
    // Partitioned by the month of the call (a column of its own, so that a
    // question about a month reads that month's partition only).
    R"(CREATE TABLE IF NOT EXISTS calls (
    site text NOT NULL,
    readout_id bigint NOT NULL,
    line_no integer NOT NULL,
    month date,
    start timestamp,
    extension text NOT NULL,
    line text NOT NULL,
    direction text NOT NULL,
    number text NOT NULL,
    ring_seconds integer,
    talk_seconds integer,
    cost_grosze integer,
    account text NOT NULL,
    code text NOT NULL,
    report_line text NOT NULL,
    cost_source text NOT NULL
) PARTITION BY RANGE (month))",
    // Calls stored before tariffs had their cost printed, or none.
    R"(DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('calls')
                   AND attname = 'cost_source' AND NOT attisdropped) THEN
        ALTER TABLE calls ADD COLUMN cost_source text;
        UPDATE calls SET cost_source = CASE WHEN cost_grosze IS NULL THEN 'none' ELSE 'printed' END;
        ALTER TABLE calls ALTER COLUMN cost_source SET NOT NULL;
    END IF;
END $$)",
    // Calls without a date.
    "CREATE TABLE IF NOT EXISTS calls_default PARTITION OF calls DEFAULT",
    // Totals per site, month and extension, kept by the sync in the same
    // transaction as the calls: the monthly questions read these few rows,
    // however many calls there are. Calls without a date are in no month.
    R"(CREATE TABLE IF NOT EXISTS extension_months (
    site text NOT NULL,
    month date NOT NULL,
    extension text NOT NULL,
    calls bigint NOT NULL,
    talk_seconds bigint NOT NULL,
    ring_seconds bigint NOT NULL,
    cost_grosze bigint NOT NULL,
    no_cost bigint NOT NULL,
    PRIMARY KEY (site, month, extension)))",
    R"(CREATE TABLE IF NOT EXISTS other_lines (
    site text NOT NULL,
    readout_id bigint NOT NULL REFERENCES readouts (id),
    line_no integer NOT NULL,
    tail boolean NOT NULL,
    report_line text NOT NULL,
    PRIMARY KEY (readout_id, line_no)))",
    // Every report line in report order; an unfinished last line that the
    // next readout completed is left out, as the report from the files does.
    R"(CREATE OR REPLACE VIEW report_lines AS
SELECT r.site, r.name AS readout, c.line_no, true AS is_call, c.month, c.start, c.extension, c.line,
       c.ring_seconds, c.talk_seconds, c.cost_grosze, c.report_line, c.cost_source
FROM calls c JOIN readouts r ON r.id = c.readout_id
UNION ALL
SELECT r.site, r.name, o.line_no, false, NULL, NULL, NULL, NULL, NULL, NULL, NULL, o.report_line,
       NULL
FROM other_lines o JOIN readouts r ON r.id = o.readout_id
WHERE NOT (o.tail AND EXISTS (SELECT 1 FROM readouts n
                              WHERE n.site = r.site AND n.previous = r.name AND n.head_joined)))",
    R"(CREATE OR REPLACE VIEW calls_per_extension_month AS
SELECT site, month, extension, calls, talk_seconds, cost_grosze,
       round(cost_grosze / 100.0, 2) AS cost_zl, no_cost
FROM extension_months)",
    R"(CREATE OR REPLACE VIEW calls_per_site_month AS
SELECT site, month, sum(calls) AS calls, sum(talk_seconds) AS talk_seconds,
       sum(cost_grosze) AS cost_grosze, round(sum(cost_grosze) / 100.0, 2) AS cost_zl,
       sum(no_cost) AS no_cost
FROM extension_months GROUP BY 1, 2)",
    R"(CREATE OR REPLACE VIEW busiest_hours AS
SELECT site, extract(hour FROM start)::integer AS hour,
       count(*) AS calls, sum(coalesce(talk_seconds, 0)) AS talk_seconds
FROM calls WHERE start IS NOT NULL GROUP BY 1, 2)",
};

// Least rights, made by --setup as the schema's owner after kPgSchema: a
// group role for offices (each office's login role a member, bound to its
// sites in office_sites), a read-only role for reporting tools, row-level
// security on the site column, and a function of the owner's that makes a
// month's partition, so that a sync does no DDL of its own.
const char* const kPgRights[] = {
    R"(CREATE TABLE IF NOT EXISTS office_sites (
    site text PRIMARY KEY,
    role_name name NOT NULL))",
    R"(DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolvar_office') THEN
        CREATE ROLE kolvar_office NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolvar_report') THEN
        CREATE ROLE kolvar_report NOLOGIN;
    END IF;
END $$)",
    R"(CREATE OR REPLACE FUNCTION kolvar_month_partition(m date) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $f$
DECLARE
    first date := date_trunc('month', m)::date;
    name text := 'calls_' || to_char(first, 'YYYYMM');
BEGIN
    IF to_regclass(quote_ident(name)) IS NULL THEN
        PERFORM pg_advisory_xact_lock(21349012381283890);
        EXECUTE format('CREATE TABLE IF NOT EXISTS %I PARTITION OF calls FOR VALUES FROM (%L) TO (%L)',
                       name, first, (first + interval '1 month')::date);
    END IF;
END $f$)",
    // The function finds only the owner's objects, whoever calls it.
    R"(DO $$ BEGIN
    EXECUTE format('ALTER FUNCTION kolvar_month_partition(date) SET search_path = %I, pg_catalog',
                   current_schema());
END $$)",
    "REVOKE ALL ON FUNCTION kolvar_month_partition(date) FROM PUBLIC",
    "GRANT EXECUTE ON FUNCTION kolvar_month_partition(date) TO kolvar_office",
    R"(DO $$ BEGIN
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO kolvar_office, kolvar_report', current_schema());
END $$)",
    "GRANT SELECT, INSERT, UPDATE, DELETE ON readouts, calls, other_lines, extension_months "
    "TO kolvar_office",
    "GRANT SELECT ON office_sites TO kolvar_office",
    "GRANT USAGE ON SEQUENCE readouts_id_seq TO kolvar_office",
    "GRANT SELECT ON report_lines, calls_per_extension_month, calls_per_site_month, busiest_hours "
    "TO kolvar_report",
    R"(DO $$
DECLARE t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['readouts', 'calls', 'other_lines', 'extension_months'] LOOP
        EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS own_site ON %I', t);
        EXECUTE format('CREATE POLICY own_site ON %I TO kolvar_office '
                       'USING (site IN (SELECT o.site FROM office_sites o WHERE o.role_name = current_user)) '
                       'WITH CHECK (site IN (SELECT o.site FROM office_sites o WHERE o.role_name = current_user))', t);
    END LOOP;
END $$)",
};

// The key of the transaction-level advisory lock that setup() takes before its DDL, so two setups
// at once run one after the other; anything meant to wait on them must use the same key.
constexpr long long kSchemaLock = 0x4B6F6C76617231LL; // any fixed number of ours

// Set as the notice processor so that server notices, such as the "already exists, skipping"
// notices of the IF NOT EXISTS statements, are dropped and not printed by libpq's default handler.
void ignoreNotice(void*, const char*) {}

// libpq's last message for the connection, with trailing newlines and spaces removed; a fixed text
// takes its place when libpq has none, so the error string is never empty.
std::string lastError(PGconn* c) {
    std::string e = PQerrorMessage(c);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' '))
        e.pop_back();
    return e.empty() ? "błąd bazy danych" : e;
}

// Binary COPY data (network byte order).
class CopyData {
public:
    // Builds one binary COPY stream in memory. The 19 bytes are the standard header: an 11-byte
    // signature, a zero flags word and a zero header-extension length. A row is tuple(n) followed
    // by exactly n field calls, and end() appends the trailer. Every integer goes out big-endian
    // through u16/u32.
    CopyData() { b_.assign("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19); }
    // The field count must match the number of field calls that follow, or the server rejects the
    // stream.
    void tuple(int fields) { u16(static_cast<std::uint16_t>(fields)); }
    // A NULL field is a length of -1 with no data after it.
    void null() { u32(0xFFFFFFFFu); }
    void i32(std::int32_t v) {
        // kNone (INT32_MIN) is sent as NULL and never as a number.
        if (v == kNone)
            return null();
        u32(4);
        u32(static_cast<std::uint32_t>(v));
    }
    // The length 8, then the high 32 bits, then the low 32 bits: together they form the big-endian
    // 64-bit value.
    void i64(std::int64_t v) {
        u32(8);
        u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void boolean(bool v) {
        u32(1);
        b_ += v ? '\1' : '\0';
    }
    // The length counts bytes, so UTF-8 text is sent as it is, with no terminator.
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        b_.append(s);
    }
    // Microseconds since 2000-01-01, the server's binary timestamp.
    // Days since 2000-01-01, the server's binary date.
    void date(std::int32_t date) {
        // A date that does not exist, such as 20230229, is sent as NULL.
        if (!validDate(date))
            return null();
        u32(4);
        u32(static_cast<std::uint32_t>(daysOf(date)));
    }
    static std::int32_t daysOf(std::int32_t date) {
        const int y0 = date / 10000, m = date / 100 % 100, d = date % 100;
        // Days from the civil date (proleptic Gregorian).
        const int y = y0 - (m <= 2);
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // 719468 moves the count to 1970-01-01 and 10957 moves it on to 2000-01-01. For 20000101:
        // y=1999, era=4, yoe=399, doy=306, doe=146037, and 584388+146037-719468-10957 = 0.
        return era * 146097 + doe - 719468 - 10957;
    }
    void timestamp(std::int32_t date, std::int32_t clock) {
        if (!validDate(date))
            return null();
        const std::int64_t days = daysOf(date);
        // A clock that is missing or out of range gives midnight. For example, 20000101 with clock
        // 3600 is 3600 s, sent as 3,600,000,000 µs.
        const std::int64_t secs = days * 86400 + (validClock(clock) ? clock : 0);
        i64(secs * 1000000);
    }
    // The trailer is a field count of -1, which ends the stream.
    void end() { u16(0xFFFF); }
    // Returned as a mutable reference so copyLines can send the buffer directly. The header is
    // sent only with the first piece, because clear() empties the buffer after each send.
    std::string& bytes() { return b_; }
    void clear() { b_.clear(); }

private:
    void u16(std::uint16_t v) {
        b_ += static_cast<char>(v >> 8);
        b_ += static_cast<char>(v);
    }
    void u32(std::uint32_t v) {
        const char c[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
        b_.append(c, 4);
    }
    std::string b_;
};

class Result {
public:
    // Owns one PGresult and clears it when it goes out of scope, so each early return frees it.
    // Copying is deleted so a result is never cleared twice.
    explicit Result(PGresult* r = nullptr) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return r_; }
    ExecStatusType status() const { return PQresultStatus(r_); }

private:
    PGresult* r_;
};

// A Store over one libpq connection, which it owns. prepare() must run before any loading method:
// it sets staged_ and creates the temporary tables. Each readout is written in one transaction,
// and the month partitions it needs are created first in transactions of their own. months_
// remembers which partitions this connection has already asked for.
class PgStore final : public Store {
public:
    explicit PgStore(PGconn* c) : c_(c) {}
    ~PgStore() override { PQfinish(c_); }

    // No DDL: the schema is the owner's (--setup). A role that row-level
    // security applies to cannot COPY into its tables: its rows go through
    // temporary tables of its session.
    bool prepare(std::string& error) override {
        // A schema set up before tariffs lacks cost_source: --setup adds it.
        Result r(PQexec(c_, "SELECT to_regclass('readouts') IS NOT NULL AND "
                            "to_regprocedure('kolvar_month_partition(date)') IS NOT NULL AND "
                            "EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = "
                            "to_regclass('calls') AND attname = 'cost_source' AND "
                            "NOT attisdropped), "
                            "row_security_active('calls') OR row_security_active('other_lines')"));
        // This query fails mostly when a table is missing, because row_security_active raises an
        // error for one.
        if (r.status() != PGRES_TUPLES_OK) {
            // row_security_active fails without the table.
            error = "baza nie jest przygotowana: uruchom kolvar-sync --setup --to ADRES jako "
                    "właściciel schematu (" +
                    lastError(c_) + ")";
            return false;
        }
        // Column 0 is 't' only when the readouts table, the partition function and the cost_source
        // column all exist.
        if (PQgetvalue(r.get(), 0, 0)[0] != 't') {
            error = "baza nie jest przygotowana: uruchom kolvar-sync --setup --to ADRES jako "
                    "właściciel schematu";
            return false;
        }
        // Column 1 tells whether a row-level security policy applies to this role, which decides
        // between direct COPY and staging through temporary tables.
        staged_ = PQgetvalue(r.get(), 0, 1)[0] == 't';
        // Created once per session; copyCalls and copyOthers truncate them before each use, so
        // they hold only the current readout's rows.
        if (staged_ &&
            (!exec("CREATE TEMPORARY TABLE kolvar_calls (LIKE calls)", error) ||
             !exec("CREATE TEMPORARY TABLE kolvar_other_lines (LIKE other_lines)", error)))
            return false;
        return true;
    }

    bool setup(std::string& error) override {
        // Everything that follows runs as one transaction: a failing statement undoes the lock,
        // the schema and the rights together, as PostgreSQL's DDL is transactional.
        if (!exec("BEGIN", error))
            return false;
        // The lock number goes in as a text parameter; the lock is held until COMMIT or ROLLBACK.
        if (!execParams("SELECT pg_advisory_xact_lock($1)", {std::to_string(kSchemaLock)}, error))
            return rollback(), false;
        // kPgSchema goes first because the grants and policies in kPgRights name the tables it
        // creates.
        for (const char* sql : kPgSchema)
            if (!exec(sql, error))
                return rollback(), false;
        for (const char* sql : kPgRights)
            if (!exec(sql, error))
                return rollback(), false;
        return exec("COMMIT", error);
    }

    bool bindSite(const std::string& site, const std::string& role, std::string& error) override {
        if (!exec("BEGIN", error))
            return false;
        // The role is checked first, so a mistyped name gives a plain "no such role" message and
        // not the GRANT's error.
        Result r(PQexecParams(c_, "SELECT 1 FROM pg_roles WHERE rolname = $1", 1, nullptr,
                              std::vector<const char*>{role.c_str()}.data(), nullptr, nullptr, 0));
        if (r.status() != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
            error = r.status() == PGRES_TUPLES_OK ? "nie ma roli " + role : lastError(c_);
            return rollback(), false;
        }
        // The role's name goes in as an identifier quoted by the server.
        if (!execParams("SELECT set_config('kolvar.role', $1, true)", {role}, error) ||
            !exec("DO $$ BEGIN EXECUTE format('GRANT kolvar_office TO %I', "
                  "current_setting('kolvar.role')); END $$",
                  error) ||
            !execParams("INSERT INTO office_sites (site, role_name) VALUES ($1, $2) "
                        "ON CONFLICT (site) DO UPDATE SET role_name = excluded.role_name",
                        {site, role}, error))
            return rollback(), false;
        // The upsert above rebinds a site that is already bound, and the GRANT, the setting and
        // the binding all commit together.
        return exec("COMMIT", error);
    }

    bool known(const std::string& site, std::map<std::string, Stored>& stored,
               std::string& error) override {
        const char* v[] = {site.c_str()};
        Result r(PQexecParams(c_,
                              "SELECT name, sha256, coalesce(previous, ''), "
                              "coalesce(tariff_sha256, ''), tariff_every FROM readouts "
                              "WHERE site = $1",
                              1, nullptr, v, nullptr, nullptr, 0));
        if (r.status() != PGRES_TUPLES_OK) {
            error = lastError(c_);
            return false;
        }
        // NULL previous and tariff values come back as '' through coalesce, which matches the
        // empty string Readout uses for none. A name already in the map is overwritten.
        for (int i = 0; i < PQntuples(r.get()); ++i)
            stored[PQgetvalue(r.get(), i, 0)] = {
                PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2), PQgetvalue(r.get(), i, 3),
                PQgetvalue(r.get(), i, 4)[0] == 't'};
        return true;
    }

    bool rename(const std::string& site, const std::string& from, const std::string& to,
                std::string& error) override {
        if (!exec("BEGIN", error))
            return false;
        // Both updates run in one transaction, so a renamed readout and the readouts that name it
        // as previous are never seen apart.
        if (!execParams("UPDATE readouts SET name = $3 WHERE site = $1 AND name = $2",
                        {site, from, to}, error) ||
            !execParams("UPDATE readouts SET previous = $3 WHERE site = $1 AND previous = $2",
                        {site, from, to}, error))
            return rollback(), false;
        // A test can kill the process here to check that neither update survives without the
        // COMMIT.
        point("rename: before commit");
        return exec("COMMIT", error);
    }

    bool repair(const Readout& r, std::string& error) override {
        // months() comes before BEGIN, so the partitions are created and committed before this
        // transaction starts.
        if (!months(r, error) || !exec("BEGIN", error))
            return false;
        if (!replace(r, error))
            return rollback(), false;
        point("repair: before commit");
        return exec("COMMIT", error);
    }

    Put put(const Readout& r, const Readout* repair, std::string& existingSha,
            std::string& error) override {
        // The partitions for the repaired readout are also made now, outside the transaction.
        if (!months(r, error) || (repair && !months(*repair, error)))
            return Put::Failed;
        if (!exec("BEGIN", error))
            return Put::Failed;
        point("transaction: begun");
        // The counts go into the readouts row; lines with isCall set are calls, every other line
        // is an other line.
        int calls = 0, others = 0;
        for (const Line& l : r.lines)
            (l.isCall ? calls : others)++;
        const std::string bytes = std::to_string(r.bytes), nCalls = std::to_string(calls),
                          nOthers = std::to_string(others);
        // nullptr for an empty previous or tariff is sent as SQL NULL. The order must follow
        // $1..$10 of the INSERT below.
        const char* v[] = {r.site.c_str(),
                           r.name.c_str(),
                           r.sha256.c_str(),
                           bytes.c_str(),
                           nCalls.c_str(),
                           nOthers.c_str(),
                           r.previous.empty() ? nullptr : r.previous.c_str(),
                           r.headJoined ? "true" : "false",
                           r.tariffSha.empty() ? nullptr : r.tariffSha.c_str(),
                           r.tariffEvery ? "true" : "false"};
        std::string id;
        {
            // ON CONFLICT DO NOTHING RETURNING id gives no row when another run already holds
            // (site, name). That is how a lost race is told apart from a failure.
            Result res(PQexecParams(
                c_,
                "INSERT INTO readouts (site, name, sha256, bytes, calls, other_lines, previous, "
                "head_joined, tariff_sha256, tariff_every) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                "ON CONFLICT (site, name) DO NOTHING RETURNING id",
                10, nullptr, v, nullptr, nullptr, 0));
            if (res.status() != PGRES_TUPLES_OK) {
                error = lastError(c_);
                rollback();
                return Put::Failed;
            }
            if (PQntuples(res.get()) == 1)
                id = PQgetvalue(res.get(), 0, 0);
        }
        if (id.empty()) {
            // Another run stored this name first: same content or not.
            Result res(PQexecParams(c_, "SELECT sha256 FROM readouts WHERE site = $1 AND name = $2",
                                    2, nullptr, v, nullptr, nullptr, 0));
            if (res.status() != PGRES_TUPLES_OK || PQntuples(res.get()) != 1) {
                error = lastError(c_);
                rollback();
                return Put::Failed;
            }
            existingSha = PQgetvalue(res.get(), 0, 0);
            // Nothing from this run is kept in either case; the caller acts on the outcome and on
            // existingSha.
            rollback();
            return existingSha == r.sha256 ? Put::AlreadyThere : Put::Changed;
        }
        point("readout: row inserted");
        const std::int64_t readoutId = std::stoll(id);
        // Calls, other lines, totals and the optional repair of the next readout share this
        // transaction, so a failure in any of them leaves none stored.
        if (!copyCalls(r, readoutId, error) || !copyOthers(r, readoutId, error) ||
            !addTotals(r, error) || (repair && !replace(*repair, error))) {
            rollback();
            return Put::Failed;
        }
        point("commit: before");
        // A failed COMMIT returns Failed; the server keeps none of the transaction.
        if (!exec("COMMIT", error))
            return Put::Failed;
        point("commit: after");
        return Put::Stored;
    }

    bool rows(const Query& q, const std::function<bool(const Row&)>& each,
              std::string& error) override {
        std::string sql = "SELECT site, is_call, ring_seconds, talk_seconds, cost_grosze, "
                          "report_line FROM report_lines WHERE true";
        // Parameters are numbered in the order they are pushed, so each $n written into sql
        // matches its entry.
        std::vector<std::string> params;
        if (!q.site.empty()) {
            params.push_back(q.site);
            sql += " AND site = $" + std::to_string(params.size());
        }
        // Dates only as parameters; another line has none and is left out.
        if (q.from) {
            params.push_back(std::to_string(q.from));
            const std::string p = "$" + std::to_string(params.size());
            // from=20240315 gives start >= 2024-03-15 and month >= 2024-03-01. The month term
            // limits the scan to matching partitions. Other lines have a NULL start, so any date
            // bound leaves them out.
            sql += " AND start >= to_date(" + p +
                   ", 'YYYYMMDD') AND month >= date_trunc('month', "
                   "to_date(" +
                   p + ", 'YYYYMMDD'))";
        }
        if (q.to) {
            params.push_back(std::to_string(q.to));
            const std::string p = "$" + std::to_string(params.size());
            // Adding one day to to keeps every call on that last day, whatever its time.
            sql += " AND start < to_date(" + p + ", 'YYYYMMDD') + 1 AND month <= to_date(" + p +
                   ", 'YYYYMMDD')";
        }
        // COLLATE "C" sorts by bytes, which does not depend on the server's locale.
        sql += R"( ORDER BY site COLLATE "C", readout COLLATE "C", line_no)";
        std::vector<const char*> v;
        for (const auto& p : params)
            v.push_back(p.c_str());
        // Single-row mode hands each row over as its own result, so a report of millions of lines
        // is never held in memory whole. It must be switched on right after the query is sent.
        if (!PQsendQueryParams(c_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(),
                               nullptr, nullptr, 0) ||
            !PQsetSingleRowMode(c_)) {
            error = lastError(c_);
            return false;
        }
        bool ok = true, more = true;
        Row row;
        // A NULL value becomes kNone, as it was stored.
        const auto num = [](PGresult* r, int col) {
            return PQgetisnull(r, 0, col)
                       ? kNone
                       : static_cast<std::int32_t>(std::strtol(PQgetvalue(r, 0, col), nullptr, 10));
        };
        // Results are read until libpq returns none, because the connection takes no new command
        // before that. Once each has returned false, the remaining rows are still read but
        // dropped.
        while (PGresult* raw = PQgetResult(c_)) {
            Result r(raw);
            if (r.status() == PGRES_SINGLE_TUPLE) {
                if (!more)
                    continue;
                // The one row variable is reused, and every field is overwritten for each row.
                row.site = PQgetvalue(raw, 0, 0);
                row.isCall = PQgetvalue(raw, 0, 1)[0] == 't';
                row.ring = num(raw, 2);
                row.talk = num(raw, 3);
                row.cost = num(raw, 4);
                row.text = PQgetvalue(raw, 0, 5);
                more = each(row);
            } else if (r.status() != PGRES_TUPLES_OK) {
                error = lastError(c_);
                ok = false;
            }
        }
        return ok;
    }

    bool totals(const TotalsQuery& q, std::vector<Total>& out, std::string& error) override {
        std::vector<std::string> params;
        std::string where;
        if (!q.site.empty()) {
            // The site is always pushed first, so it is $1 whenever it is given.
            params.push_back(q.site);
            where += " AND site = $1";
        }
        // Each call pushes one value and returns its placeholder, so the order of calls must match
        // the order of placeholders in the text.
        const auto param = [&](std::int32_t v) {
            params.push_back(std::to_string(v));
            return "to_date($" + std::to_string(params.size()) + ", 'YYYYMMDD')";
        };
        // The key as the report from the files reads it off the line.
        const std::string lineKey =
            q.by == TotalsQuery::Site ? std::string("site")
                                      : "btrim(substr(report_line, " + std::to_string(q.keyAt + 1) +
                                            ", " + std::to_string(q.keyWidth) + "), ' ')";
        // lineKey's substr counts from 1, hence keyAt + 1. Here noCost is count(*) -
        // count(cost_grosze): the calls whose cost is NULL.
        const std::string sums = ", count(*), sum(coalesce(talk_seconds, 0)), "
                                 "sum(coalesce(cost_grosze, 0)), count(*) - count(cost_grosze)";
        // to is a month's last day when the next number is not a date: 20240131+1 = 20240132
        // fails, while 20240130+1 = 20240131 passes, so a bound of the 30th makes the query read
        // the calls.
        const bool wholeMonths = (q.from == 0 || q.from % 100 == 1) &&
                                 (q.to == 0 || !validDate(q.to + 1)); // to: a month's last day
        std::vector<std::string> sql;
        // extension_months holds keys by site, month and extension only, so line and day totals
        // always come from the calls.
        if (wholeMonths && (q.by == TotalsQuery::Extension || q.by == TotalsQuery::Month ||
                            q.by == TotalsQuery::Site)) {
            // The kept totals: a few rows a month, however many calls.
            std::string kept = "SELECT ";
            // The month key is formatted as MM-YYYY.
            kept += q.by == TotalsQuery::Site    ? "site"
                    : q.by == TotalsQuery::Month ? "to_char(month, 'MM-YYYY')"
                                                 : "extension";
            kept += ", sum(calls), sum(talk_seconds), sum(cost_grosze), sum(no_cost) "
                    "FROM calls_per_extension_month WHERE true" +
                    where;
            // month holds a first day, so month <= to keeps the whole month of to, and month >=
            // from is exact because from is a 1st.
            if (q.from)
                kept += " AND month >= " + param(q.from);
            if (q.to)
                kept += " AND month <= " + param(q.to);
            // The query for undated calls below is added only when no dates are given, when params
            // hold at most the site as $1, so one parameter list fits both statements.
            sql.push_back(kept + " GROUP BY 1");
            // Calls without a date are in no month's totals.
            if (!q.from && !q.to)
                sql.push_back("SELECT " + lineKey + sums +
                              " FROM report_lines WHERE is_call AND month IS NULL" + where +
                              " GROUP BY 1");
        } else {
            std::string calls =
                "SELECT " + lineKey + sums + " FROM report_lines WHERE is_call" + where;
            if (q.from) {
                const std::string p = param(q.from);
                // from=20240315 gives start >= 2024-03-15 and month >= 2024-03-01, the second term
                // limiting the scan to matching partitions.
                calls += " AND start >= " + p + " AND month >= date_trunc('month', " + p + ")";
            }
            if (q.to) {
                const std::string p = param(q.to);
                calls += " AND start < " + p + " + 1 AND month <= " + p;
            }
            sql.push_back(calls + " GROUP BY 1");
        }
        // Rows from both statements are merged by key: an extension with dated and undated calls
        // comes out as one Total that sums both.
        std::map<std::string, Total> byKey;
        std::vector<const char*> v;
        for (const auto& p : params)
            v.push_back(p.c_str());
        for (const std::string& one : sql) {
            Result r(PQexecParams(c_, one.c_str(), static_cast<int>(v.size()), nullptr, v.data(),
                                  nullptr, nullptr, 0));
            if (r.status() != PGRES_TUPLES_OK) {
                error = lastError(c_);
                return false;
            }
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                Total& t = byKey[PQgetvalue(r.get(), i, 0)];
                t.key = PQgetvalue(r.get(), i, 0);
                t.calls += std::strtoll(PQgetvalue(r.get(), i, 1), nullptr, 10);
                t.talk += std::strtoll(PQgetvalue(r.get(), i, 2), nullptr, 10);
                t.cost += std::strtoll(PQgetvalue(r.get(), i, 3), nullptr, 10);
                t.noCost += std::strtoll(PQgetvalue(r.get(), i, 4), nullptr, 10);
            }
        }
        for (auto& [k, t] : byKey)
            out.push_back(std::move(t));
        return true;
    }

private:
    bool exec(const char* sql, std::string& error) {
        Result r(PQexec(c_, sql));
        if (r.status() != PGRES_COMMAND_OK && r.status() != PGRES_TUPLES_OK) {
            error = lastError(c_);
            return false;
        }
        return true;
    }
    // Parameters go as text. Both command and row results count as success, so SELECTs such as
    // pg_advisory_xact_lock or set_config pass.
    bool execParams(const char* sql, const std::vector<std::string>& params, std::string& error) {
        std::vector<const char*> v;
        for (const auto& p : params)
            v.push_back(p.c_str());
        Result r(PQexecParams(c_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr,
                              nullptr, 0));
        if (r.status() != PGRES_COMMAND_OK && r.status() != PGRES_TUPLES_OK) {
            error = lastError(c_);
            return false;
        }
        return true;
    }
    // ROLLBACK is sent only inside a transaction, including one that has already failed. Its
    // result is dropped, since the caller already holds the first error.
    void rollback() {
        if (PQtransactionStatus(c_) != PQTRANS_IDLE)
            PQclear(PQexec(c_, "ROLLBACK"));
    }

    // A stored readout's lines, and its part of the totals, replaced by r's;
    // inside the caller's transaction.
    bool replace(const Readout& r, std::string& error) {
        std::string id;
        {
            const char* v[] = {r.site.c_str(), r.name.c_str()};
            // FOR UPDATE locks the readout's row until the transaction ends, so two replaces of
            // the same readout run one after the other.
            Result res(PQexecParams(c_,
                                    "SELECT id FROM readouts WHERE site = $1 AND name = $2 "
                                    "FOR UPDATE",
                                    2, nullptr, v, nullptr, nullptr, 0));
            if (res.status() != PGRES_TUPLES_OK || PQntuples(res.get()) != 1) {
                error = res.status() == PGRES_TUPLES_OK ? "odczytu " + r.name + " nie ma w bazie"
                                                        : lastError(c_);
                return false;
            }
            id = PQgetvalue(res.get(), 0, 0);
        }
        int calls = 0, others = 0;
        for (const Line& l : r.lines)
            (l.isCall ? calls : others)++;
        // The old calls' sums are subtracted from the kept totals before the calls are deleted,
        // since the subquery reads those calls. Rows left with zero calls are then removed, such
        // as a month whose only calls came from this readout.
        if (!execParams(
                "UPDATE extension_months t SET calls = t.calls - o.calls, "
                "talk_seconds = t.talk_seconds - o.talk, ring_seconds = t.ring_seconds - o.ring, "
                "cost_grosze = t.cost_grosze - o.cost, no_cost = t.no_cost - o.no_cost "
                "FROM (SELECT month, extension, count(*) AS calls, "
                "sum(coalesce(talk_seconds, 0)) AS talk, sum(coalesce(ring_seconds, 0)) AS ring, "
                "sum(coalesce(cost_grosze, 0)) AS cost, count(*) - count(cost_grosze) AS no_cost "
                "FROM calls WHERE readout_id = $2 AND month IS NOT NULL GROUP BY 1, 2) o "
                "WHERE t.site = $1 AND t.month = o.month AND t.extension = o.extension",
                {r.site, id}, error) ||
            !execParams("DELETE FROM extension_months WHERE site = $1 AND calls = 0", {r.site},
                        error) ||
            !execParams("DELETE FROM calls WHERE readout_id = $1", {id}, error) ||
            !execParams("DELETE FROM other_lines WHERE readout_id = $1", {id}, error))
            return false;
        point("repair: old lines removed");
        // An empty previous or tariff is stored as NULL through nullif, as put() stores it.
        if (!execParams(
                "UPDATE readouts SET previous = nullif($2, ''), head_joined = $3, calls = $4, "
                "other_lines = $5, tariff_sha256 = nullif($6, ''), tariff_every = $7 "
                "WHERE id = $1",
                {id, r.previous, r.headJoined ? "true" : "false", std::to_string(calls),
                 std::to_string(others), r.tariffSha, r.tariffEvery ? "true" : "false"},
                error))
            return false;
        const std::int64_t readoutId = std::stoll(id);
        // The new lines go in under the same id, so the row's position in readouts does not
        // change.
        if (!copyCalls(r, readoutId, error) || !copyOthers(r, readoutId, error) ||
            !addTotals(r, error))
            return false;
        point("repair: new lines in");
        return true;
    }

    // The month partitions the readout's calls need, each made by the
    // owner's function in a short transaction of its own before the
    // readout's.
    bool months(const Readout& r, std::string& error) {
        for (const Line& l : r.lines) {
            if (!l.isCall || !validDate(l.date))
                continue;
            // 20240315 gives month 202403, for which the function gets "2024-03-01". Calls with an
            // impossible date are skipped and end up, with a NULL month, in calls_default.
            const int month = l.date / 100;
            // The cache lives as long as the connection, so each month's function is called once
            // per session.
            if (months_.count(month))
                continue;
            char first[48];
            std::snprintf(first, sizeof first, "%04d-%02d-01", month / 100, month % 100);
            // Called outside any transaction, this runs and commits on its own.
            if (!execParams("SELECT kolvar_month_partition($1)", {first}, error))
                return false;
            months_.insert(month);
        }
        return true;
    }

    // Sends one tuple for each of the readout's lines that `take` accepts, in
    // pieces of about 1 MB.
    template <class Take, class Row>
    bool copyLines(const char* sql, const Readout& r, Take take, Row row, std::string& error) {
        {
            Result res(PQexec(c_, sql));
            // The COPY statement must leave the connection in COPY_IN state before any data goes
            // out.
            if (res.status() != PGRES_COPY_IN) {
                error = lastError(c_);
                return false;
            }
        }
        CopyData data;
        // The buffer is emptied after each piece, whether the send worked or not.
        const auto send = [&] {
            const bool ok =
                PQputCopyData(c_, data.bytes().data(), static_cast<int>(data.bytes().size())) == 1;
            data.clear();
            point("copy: piece sent");
            return ok;
        };
        bool sent = true;
        // The loop stops at the first piece that fails to send.
        for (std::size_t i = 0; i < r.lines.size() && sent; ++i) {
            if (!take(r.lines[i]))
                continue;
            row(data, r.lines[i]);
            // A piece is sent once the buffer reaches 1 MiB, so memory stays near that size
            // however long the readout is.
            if (data.bytes().size() >= (1u << 20))
                sent = send();
        }
        if (sent) {
            data.end();
            sent = send();
        }
        // With a message, PQputCopyEnd makes the server abort the COPY instead of storing a stream
        // cut short.
        if (PQputCopyEnd(c_, sent ? nullptr : "kolvar-sync: transfer failed") != 1) {
            error = lastError(c_);
            return false;
        }
        bool ok = sent;
        // Every result of the COPY is read so the connection is ready again; any status other than
        // COMMAND_OK fails the whole call.
        while (PGresult* raw = PQgetResult(c_)) {
            Result res(raw);
            if (res.status() != PGRES_COMMAND_OK)
                ok = false;
        }
        if (!ok)
            error = lastError(c_);
        return ok;
    }

    // Into the table itself, or through the session's temporary one where
    // row-level security applies (its policy then checks every row).
    bool copyCalls(const Readout& r, std::int64_t id, std::string& error) {
        // The temporary table is emptied first, so only this readout's rows are moved into calls.
        if (staged_ && !exec("TRUNCATE kolvar_calls", error))
            return false;
        // When staged, the rows go into the temporary table, and the final INSERT ... SELECT *
        // moves them; this relies on LIKE calls keeping the same column order. The policy's WITH
        // CHECK applies to that INSERT.
        const std::string sql =
            std::string("COPY ") + (staged_ ? "kolvar_calls" : "calls") +
            " (site, readout_id, line_no, month, start, extension, line, "
            "direction, number, ring_seconds, talk_seconds, cost_grosze, "
            "account, code, report_line, cost_source) FROM STDIN (FORMAT binary)";
        return copyLines(
                   sql.c_str(), r, [](const Line& l) { return l.isCall; },
                   [&](CopyData& d, const Line& l) {
                       // The 16 fields must follow the column list of the COPY statement, in
                       // order.
                       d.tuple(16);
                       d.text(r.site);
                       d.i64(id);
                       d.i32(l.lineNo);
                       // The month column is the first day of the month: 20240315 becomes
                       // 20240301. An invalid date becomes NULL and so goes to the default
                       // partition.
                       d.date(validDate(l.date) ? l.date / 100 * 100 + 1 : kNone);
                       d.timestamp(l.date, l.clock);
                       d.text(l.extension);
                       d.text(l.line);
                       d.text(l.direction);
                       d.text(l.number);
                       d.i32(l.ring);
                       d.i32(l.talk);
                       d.i32(l.cost);
                       d.text(l.account);
                       d.text(l.code);
                       d.text(l.text);
                       d.text(costSourceName(l.costSource));
                   },
                   error) &&
               (!staged_ || exec("INSERT INTO calls SELECT * FROM kolvar_calls", error));
    }

    // The readout's calls added to the monthly totals, in its transaction.
    bool addTotals(const Readout& r, std::string& error) {
        // Sums by (first day of month, extension) for calls with a valid date; undated calls are
        // in no month.
        struct Sums {
            std::int64_t calls = 0, talk = 0, ring = 0, cost = 0, noCost = 0;
        };
        std::map<std::pair<std::int32_t, std::string>, Sums> sums;
        for (const Line& l : r.lines) {
            if (!l.isCall || !validDate(l.date))
                continue;
            // 20240315 with extension "21" adds to the key (20240301, "21").
            Sums& s = sums[{l.date / 100 * 100 + 1, l.extension}];
            ++s.calls;
            s.talk += l.talk == kNone ? 0 : l.talk;
            s.ring += l.ring == kNone ? 0 : l.ring;
            s.cost += l.cost == kNone ? 0 : l.cost;
            // A call with no cost adds 0 to cost and 1 to noCost.
            s.noCost += l.cost == kNone;
        }
        // With no dated call there is no statement to run.
        if (sums.empty())
            return true;
        // Arrays as parameters: one statement for all of the readout's groups.
        std::string months = "{", extensions = "{", n[5];
        for (auto& v : n)
            v = "{";
        // Each extension becomes a quoted array element, with '"' and '\' escaped by a backslash.
        const auto quoted = [](const std::string& t) {
            std::string q = "\"";
            for (char c : t) {
                if (c == '"' || c == '\\')
                    q += '\\';
                q += c;
            }
            return q + "\"";
        };
        bool first = true;
        // The seven arrays are built in the same map order, so unnest pairs them element by
        // element into one row per group.
        for (const auto& [key, s] : sums) {
            const char* sep = first ? "" : ",";
            first = false;
            char day[48];
            std::snprintf(day, sizeof day, "%04d-%02d-01", key.first / 10000,
                          key.first / 100 % 100);
            months += sep + std::string(day);
            extensions += sep + quoted(key.second);
            const std::int64_t v[5] = {s.calls, s.talk, s.ring, s.cost, s.noCost};
            for (int i = 0; i < 5; ++i)
                n[i] += sep + std::to_string(v[i]);
        }
        months += "}";
        extensions += "}";
        for (auto& v : n)
            v += "}";
        // The upsert adds to a row that already exists, so readouts of the same month and
        // extension add up.
        return execParams(
            "INSERT INTO extension_months AS t (site, month, extension, calls, talk_seconds, "
            "ring_seconds, cost_grosze, no_cost) "
            "SELECT $1, * FROM unnest($2::date[], $3::text[], $4::bigint[], $5::bigint[], "
            "$6::bigint[], $7::bigint[], $8::bigint[]) "
            "ON CONFLICT (site, month, extension) DO UPDATE SET "
            "calls = t.calls + excluded.calls, talk_seconds = t.talk_seconds + "
            "excluded.talk_seconds, ring_seconds = t.ring_seconds + excluded.ring_seconds, "
            "cost_grosze = t.cost_grosze + excluded.cost_grosze, "
            "no_cost = t.no_cost + excluded.no_cost",
            {r.site, months, extensions, n[0], n[1], n[2], n[3], n[4]}, error);
    }

    // As copyCalls, with 5 fields: other lines have no month and go into other_lines.
    bool copyOthers(const Readout& r, std::int64_t id, std::string& error) {
        if (staged_ && !exec("TRUNCATE kolvar_other_lines", error))
            return false;
        const std::string sql = std::string("COPY ") +
                                (staged_ ? "kolvar_other_lines" : "other_lines") +
                                " (site, readout_id, line_no, tail, report_line) "
                                "FROM STDIN (FORMAT binary)";
        return copyLines(
                   sql.c_str(), r, [](const Line& l) { return !l.isCall; },
                   [&](CopyData& d, const Line& l) {
                       d.tuple(5);
                       d.text(r.site);
                       d.i64(id);
                       d.i32(l.lineNo);
                       d.boolean(l.tail);
                       d.text(l.text);
                   },
                   error) &&
               (!staged_ ||
                exec("INSERT INTO other_lines SELECT * FROM kolvar_other_lines", error));
    }

    // Owned; closed by the destructor.
    PGconn* c_;
    // Months, as yyyymm, whose partition this connection has already asked for.
    std::set<int> months_;
    // Set by prepare(); true when row-level security applies, so rows pass through the temporary
    // tables.
    bool staged_ = false;
};

} // namespace

std::unique_ptr<Store> openPostgres(const std::string& url, const Settings& settings,
                                    std::string& error, bool readOnly) {
    // With expand_dbname set below, the address given as dbname is parsed by libpq as a URI or a
    // key=value string. libpq keeps the last value of a repeated keyword, so the two fixed
    // keywords after it take precedence over the address.
    std::vector<const char*> keys{"dbname", "fallback_application_name", "client_encoding"};
    std::vector<const char*> values{url.c_str(), "kolvar-sync", "UTF8"};
    // Settings come after the address, so a setting overrides the same keyword in it.
    for (const auto& [k, v] : settings) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final argument, 1, is expand_dbname.
    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!c) {
        error = "brak pamięci";
        return nullptr;
    }
    // The message may quote the address or a setting; Store::open runs it through hideSecrets.
    if (PQstatus(c) != CONNECTION_OK) {
        error = lastError(c);
        PQfinish(c);
        return nullptr;
    }
    // Set only once the connection works, so every later statement of the store is covered.
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    if (readOnly) {
        // The results of these two settings are cleared without a check.
        PQclear(PQexec(c, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        // A report sorts a month or more of lines: in memory, not on disk.
        PQclear(PQexec(c, "SET work_mem = '256MB'"));
    }
    return std::make_unique<PgStore>(c);
}

} // namespace kvsync
