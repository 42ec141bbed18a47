#include "store.h"
#include "store_backends.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kvsync {

void point(const char* name) {
    static const long killAt = [] {
        const char* v = std::getenv("KOLVAR_SYNC_AWARIA");
        return v ? std::atol(v) : 0L;
    }();
    static const long stopAt = [] {
        const char* v = std::getenv("KOLVAR_SYNC_AWARIA_STOP");
        return v ? std::atol(v) : 0L;
    }();
    static const char* const log = std::getenv("KOLVAR_SYNC_AWARIA_LOG");
    static std::atomic<long> counter{0};
    if (!killAt && !stopAt && !log)
        return;
    const long count = ++counter;
    if (log) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%ld %s\n", count, name);
            std::fclose(f);
        }
    }
    if (count == killAt)
        ::kill(::getpid(), SIGKILL);
    if (count == stopAt)
        ::kill(::getpid(), SIGSTOP);
}

bool validDate(std::int32_t v) {
    if (v <= 0) // kNone too
        return false;
    const int y = v / 10000, m = v / 100 % 100, d = v % 100;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 &&
           d <= kDays[m - 1] + (m == 2 && leap);
}

bool validClock(std::int32_t s) {
    return s >= 0 && s < 86400; // kNone is negative
}

std::unique_ptr<Store> Store::open(const std::string& url, const Settings& settings,
                                   std::string& error, bool readOnly) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) {
            error = "brak ścieżki bazy SQLite (sqlite:ŚCIEŻKA)";
            return nullptr;
        }
        return openSqlite(path, error, readOnly);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0 ||
        url.find('=') != std::string::npos)
        return openPostgres(url, settings, error, readOnly);
    error = "nieznany rodzaj bazy (postgresql://... albo sqlite:ŚCIEŻKA)";
    return nullptr;
}

} // namespace kvsync
