#pragma once
// A PostgreSQL server of the test's own: initdb and pg_ctl (Debian's binaries)
// in a temporary folder, its Unix socket there and TCP on a free port of
// 127.0.0.1. Outcome as root (CI), the server runs as the user nobody, as
// PostgreSQL refuses root.

#include "realcomponent.h" // for the tests of a server that did not start

#include <string>
#include <sys/types.h>
#include <vector>

namespace synctest {

struct Outcome {
    int code = -1;  // exit status; -1 when killed or not started
    int signal = 0; // the signal that ended it
    std::string out, err;
};

// Runs a program and waits; env: NAME=VALUE added to the environment.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// Starts a program with stdout/stderr to files; the caller waits.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& outFile, const std::string& errFile);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text, unsigned mode = 0644);

class PgServer {
public:
    PgServer();
    ~PgServer();
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    // libpq key=value string of a database over the Unix socket, as the
    // superuser "postgres" (trusted locally).
    std::string local(const std::string& db = "postgres") const;
    int port() const { return port_; }
    const std::string& folder() const { return dir_; }
    // A new empty database, set up with kolvar-sync --setup.
    bool createDatabase(const std::string& name);
    // SQL as the superuser; the first column of each row, '|' between columns.
    std::string query(const std::string& db, const std::string& sql);
    bool stop(); // immediate: as a crash or a cable pulled
    bool start();

private:
    Outcome asServer(const std::vector<std::string>& args);
    std::string dir_, data_, bin_;
    int port_ = 0;
    bool ok_ = false;
    std::string why_;
};

// The one server of a test program, started at its first use.
PgServer* server();

// A temporary folder, removed with what it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path;
};

} // namespace synctest
