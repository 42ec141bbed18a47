/*
 * Runs helper programs as child processes with their output captured in files, and drives a
 * throwaway PostgreSQL server. The constructor makes a temporary folder, runs initdb, picks a free
 * port and starts the server with pg_ctl, putting the reason in why_ whenever a step fails. Every
 * server command goes through asServer, which wraps it in runuser when the process is root. query
 * opens a new libpq connection over the folder's Unix socket on each call, and server() keeps one
 * instance per process.
 */
#include "pgserver.h"

#include "freeport.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace synctest {

namespace fs = std::filesystem;

namespace {

// The user the server runs as when we are root.
const passwd* serverUser() {
    // Only under effective root is a user returned; if getpwnam finds no such user, commands run
    // unwrapped.
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

} // namespace

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text, unsigned mode) {
    fs::create_directories(fs::path(path).parent_path());
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        // The inner scope closes the stream before chmod, so the mode applies to the finished
        // file.
        f << text;
    }
    ::chmod(path.c_str(), mode);
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& outFile, const std::string& errFile) {
    const pid_t pid = ::fork();
    // The parent gets the child's pid, or -1 when fork fails; everything below runs in the child
    // only.
    if (pid != 0)
        return pid;
    // Truncating keeps output from an earlier run of the same files out of the result.
    const int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const std::string& v : env) {
        // Each entry is split at its first '=' and overrides any inherited value.
        const auto eq = v.find('=');
        ::setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null-terminated list and does no PATH lookup, so args[0] must be a full path;
    // 127 reports a failed exec.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    char tmpl[] = "/tmp/synctest_run.XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const pid_t pid = spawn(args, env, dir + "/out", dir + "/err");
    int status = 0;
    // A signal arriving during the wait must not leave the child unreaped or status unset.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome r;
    // code keeps its -1 when the child was killed by a signal.
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = readText(dir + "/out");
    r.err = readText(dir + "/err");
    fs::remove_all(dir);
    return r;
}

Outcome PgServer::asServer(const std::vector<std::string>& args) {
    std::vector<std::string> a = args;
    if (const passwd* u = serverUser()) {
        // runuser drops root as su would, without a password or PAM session.
        a.insert(a.begin(), {"/usr/sbin/runuser", "-u", u->pw_name, "--"});
    }
    return run(a);
}

PgServer::PgServer() {
    bin_ = "/usr/lib/postgresql/15/bin";
    if (const char* b = std::getenv("KV_PG_BIN"))
        bin_ = b;
    if (!fs::exists(bin_ + "/initdb")) {
        why_ = "no PostgreSQL server binaries in " + bin_ + " (scripts/setup.sh installs them)";
        return;
    }
    char tmpl[] = "/tmp/kolvar_pg.XXXXXX";
    // 0711 lets the server user pass through to pg without listing the folder.
    dir_ = ::mkdtemp(tmpl);
    ::chmod(dir_.c_str(), 0711);
    const std::string own = dir_ + "/pg";
    fs::create_directories(own);
    // The server user must own pg to write its data directory, log and socket there.
    if (const passwd* u = serverUser())
        if (::chown(own.c_str(), u->pw_uid, u->pw_gid) != 0) {
            why_ = "chown failed";
            return;
        }
    data_ = own + "/data";
    // Local connections trusted (the socket lies in our folder), TCP with
    // a password, as a head office's server would ask for one.
    Outcome r = asServer({bin_ + "/initdb", "-D", data_, "-U", "postgres", "--auth-local=trust",
                          "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"});
    if (r.code != 0) {
        why_ = "initdb: " + r.err;
        return;
    }
    // The port is chosen after initdb, and start and local both use it.
    port_ = kvtest::freePort();
    ok_ = start();
}

bool PgServer::start() {
    // -k puts the socket in the folder's pg, which local names as host; fsync=off only speeds up
    // the tests.
    const std::string opts = "-k " + dir_ + "/pg -p " + std::to_string(port_) +
                             " -c listen_addresses=127.0.0.1 -c fsync=off"
                             " -c max_wal_size=4GB";
    Outcome r = asServer(
        {bin_ + "/pg_ctl", "-D", data_, "-l", dir_ + "/pg/log", "-w", "-o", opts, "start"});
    if (r.code != 0)
        why_ = "pg_ctl start: " + r.err + readText(dir_ + "/pg/log");
    return r.code == 0;
}

bool PgServer::stop() {
    // Immediate mode skips the shutdown checkpoint, so the next start goes through crash recovery.
    return asServer({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}).code == 0;
}

PgServer::~PgServer() {
    if (ok_)
        stop();
    if (!dir_.empty())
        fs::remove_all(dir_);
}

std::string PgServer::local(const std::string& db) const {
    return "host=" + dir_ + "/pg port=" + std::to_string(port_) + " user=postgres dbname=" + db;
}

bool PgServer::createDatabase(const std::string& name) {
    query("postgres", "DROP DATABASE IF EXISTS " + name);
    query("postgres", "CREATE DATABASE " + name);
    // query returns rows as text, so one matching row gives exactly "1\n".
    if (query("postgres", "SELECT 1 FROM pg_database WHERE datname = '" + name + "'") != "1\n")
        return false;
    // Set up by its owner (here the superuser), as a head office would.
    return run({KV_BIN_DIR "/kolvar-sync", "--setup", "--to", local(name)}).code == 0;
}

std::string PgServer::query(const std::string& db, const std::string& sql) {
    PGconn* c = PQconnectdb(local(db).c_str());
    std::string out;
    if (PQstatus(c) == CONNECTION_OK) {
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        // Two rows of two columns give "a|b\nc|d\n"; on failure this text is replaced by the
        // error.
        for (int i = 0; i < PQntuples(r); ++i) {
            for (int k = 0; k < PQnfields(r); ++k)
                out += (k ? "|" : "") + std::string(PQgetvalue(r, i, k));
            out += '\n';
        }
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            out = "ERROR " + std::string(PQerrorMessage(c));
        PQclear(r);
    } else {
        out = "ERROR " + std::string(PQerrorMessage(c));
    }
    PQfinish(c);
    return out;
}

PgServer* server() {
    // Destroyed at program exit, which stops the server and removes its folder.
    static std::unique_ptr<PgServer> s;
    if (!s)
        s = std::make_unique<PgServer>();
    return s.get();
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/kolvar_sync_test.XXXXXX";
    path = ::mkdtemp(tmpl);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path, ec);
}

} // namespace synctest
