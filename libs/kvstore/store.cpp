/*
 * Holds the part of Store shared by both back ends: the address check, the hiding of passwords in
 * messages, the date and clock checks, and the test kill points. Store::open first runs checkUrl,
 * which refuses an unknown kind, an address libpq cannot parse, or one that carries a password. It
 * then passes a sqlite: path to the SQLite back end and anything else to the PostgreSQL one, whose
 * error text goes through hideSecrets. redactedUrl and hideSecrets both get their ranges from
 * passwordValues and userPassword, which return [begin, end) positions into the address and not
 * copies.
 */
#include "store.h"
#include "store_backends.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kvsync {

// The three variables are read once, on the first call; a value of 0, or an unset variable, turns
// that action off.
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
    // With nothing set, the counter stays at 0 and nothing is logged.
    if (!killAt && !stopAt && !log)
        return;
    const long count = ++counter;
    if (log) {
        // The file is opened and closed on each point, so the line is written before a SIGKILL at
        // the same count can cut the process off.
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%ld %s\n", count, name);
            std::fclose(f);
        }
    }
    // With KOLVAR_SYNC_AWARIA=3 the third point reached kills the process, counting every point
    // name the same.
    if (count == killAt)
        ::kill(::getpid(), SIGKILL);
    if (count == stopAt)
        ::kill(::getpid(), SIGSTOP);
}

bool validDate(std::int32_t v) {
    if (v <= 0) // kNone too
        return false;
    // 20240229 gives y=2024, m=2, d=29; 2024 is a leap year, so the bound is 28+1 and the date
    // passes, while 20230229 fails.
    const int y = v / 10000, m = v / 100 % 100, d = v % 100;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 &&
           d <= kDays[m - 1] + (m == 2 && leap);
}

const char* costSourceName(int vrlCostSource) {
    // The values of VRL_COST_NONE, VRL_COST_PRINTED, VRL_COST_COMPUTED.
    return vrlCostSource == 2 ? "computed" : vrlCostSource == 1 ? "printed" : "none";
}

bool validClock(std::int32_t s) {
    return s >= 0 && s < 86400; // kNone is negative
}

namespace {

// A key counts only at the start or after a space, '?', '&' or tab, so the "password" inside
// "sslpassword" (preceded by 'l') is not taken twice.
bool boundary(const std::string& s, std::size_t at) {
    return at == 0 || s[at - 1] == ' ' || s[at - 1] == '?' || s[at - 1] == '&' || s[at - 1] == '\t';
}

// Each password=/sslpassword= value of a URL's query or a key=value string:
// [begin, end) of the value.
std::vector<std::pair<std::size_t, std::size_t>> passwordValues(const std::string& url) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const char* key : {"password", "sslpassword"}) {
        const std::size_t n = std::strlen(key);
        // Each occurrence of the key is tried, and spaces are allowed on both sides of '=', as in
        // a key=value string.
        for (std::size_t at = url.find(key); at != std::string::npos; at = url.find(key, at + 1)) {
            std::size_t v = at + n;
            while (v < url.size() && url[v] == ' ')
                ++v;
            if (!boundary(url, at) || v >= url.size() || url[v] != '=')
                continue;
            ++v;
            while (v < url.size() && url[v] == ' ')
                ++v;
            std::size_t end = v;
            // For a quoted value the range takes in both quotes, and a backslash skips the
            // character after it, so an escaped quote does not end the value.
            if (v < url.size() && url[v] == '\'') { // key='quoted value'
                for (end = v + 1; end < url.size() && url[end] != '\''; ++end)
                    end += url[end] == '\\';
                // An unclosed quote ends the value at the end of the string.
                end = std::min(end + 1, url.size());
            } else {
                // An unquoted value runs to the next '&' or space.
                while (end < url.size() && url[end] != '&' && url[end] != ' ')
                    ++end;
            }
            // An empty value is not recorded.
            if (end > v)
                found.emplace_back(v, end);
        }
    }
    return found;
}

// The password of a URI's user part (user:password@host); [begin, end).
std::pair<std::size_t, std::size_t> userPassword(const std::string& url) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (url.rfind(scheme, 0) != 0)
            continue;
        const std::size_t from = std::strlen(scheme);
        // The last '@' before the path: a password may hold '@' left unencoded.
        const std::size_t path = url.find_first_of("/?", from);
        // The search for '@' stops at the first '/' or '?' after the scheme; if there is no '@'
        // before it, the last '@' anywhere is used.
        const std::size_t at = url.rfind('@', path == std::string::npos ? url.size() : path);
        const std::size_t last = at != std::string::npos && at >= from ? at : url.rfind('@');
        if (last == std::string::npos || last < from)
            return {0, 0};
        const std::size_t colon = url.find(':', from);
        if (colon != std::string::npos && colon < last)
            return {colon + 1, last};
    }
    return {0, 0};
}

} // namespace

std::string redactedUrl(const std::string& url) {
    std::vector<std::pair<std::size_t, std::size_t>> parts = passwordValues(url);
    if (const auto user = userPassword(url); user.second > user.first)
        parts.push_back(user);
    // Sorted by begin, last first: replacing a later range never moves an earlier one.
    std::sort(parts.rbegin(), parts.rend()); // from the end, so positions hold
    std::string out = url;
    std::size_t before = std::string::npos;
    for (const auto& [b, e] : parts) {
        // before holds the start of the last range replaced; a range that ends past it overlaps
        // that range and is skipped.
        if (e > before)
            continue; // overlapping: already covered
        out.replace(b, e - b, "***");
        before = b;
    }
    return out;
}

std::string hideSecrets(std::string text, const std::string& url, const Settings& settings) {
    const auto replaceAll = [&](const std::string& what, const std::string& with) {
        if (what.empty())
            return;
        // The search goes on after the inserted text, so the replacement is never searched again;
        // without this, an address with no password (redacted to itself) would loop forever.
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
    };
    // The whole address is replaced first, then any piece of it that is still quoted.
    replaceAll(url, redactedUrl(url));
    // A message may quote a piece of the address, or a setting.
    std::vector<std::string> secrets;
    for (const auto& [b, e] : passwordValues(url))
        secrets.push_back(url.substr(b, e - b));
    if (const auto user = userPassword(url); user.second > user.first)
        secrets.push_back(url.substr(user.first, user.second - user.first));
    for (const char* key : {"password", "sslpassword"})
        if (const auto s = settings.find(key); s != settings.end())
            secrets.push_back(s->second);
    for (const std::string& s : secrets)
        if (s.size() >= 3) // shorter would mangle every message, and tell nothing
            replaceAll(s, "***");
    return text;
}

bool checkUrl(const std::string& url, std::string& error) {
    // "sqlite:" alone is 7 characters and names no file.
    if (url.rfind("sqlite:", 0) == 0) {
        if (url.size() > 7)
            return true;
        error = "brak ścieżki bazy SQLite (sqlite:ŚCIEŻKA)";
        return false;
    }
    // Anything else with '=' is taken as a libpq key=value string and goes to libpq's parser.
    if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0 &&
        url.find('=') == std::string::npos) {
        error = "nieznany rodzaj bazy (postgresql://... albo sqlite:ŚCIEŻKA)";
        return false;
    }
    char* parseError = nullptr;
    // Parsing only, with no connection: this catches a bad address before any network use.
    PQconninfoOption* opts = PQconninfoParse(url.c_str(), &parseError);
    if (!opts) {
        // libpq quotes the address, password and all.
        error = hideSecrets(parseError ? parseError : "zły adres bazy danych", url, {});
        PQfreemem(parseError);
        // libpq's message ends in a newline, which would break a one-line error.
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    // A password in the URL would lie in the process list and the shell's
    // history: refused; it belongs in ~/.pgpass, PGPASSFILE or a settings file.
    bool hasPassword = false;
    // Only a non-empty password or sslpassword counts.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if ((std::strcmp(o->keyword, "password") == 0 ||
             std::strcmp(o->keyword, "sslpassword") == 0) &&
            o->val && *o->val)
            hasPassword = true;
    PQconninfoFree(opts);
    if (hasPassword) {
        error = "hasło w adresie bazy jest niedozwolone: podaj je w ~/.pgpass, PGPASSFILE "
                "albo w pliku ustawień (prawa 0600)";
        return false;
    }
    return true;
}

std::unique_ptr<Store> Store::open(const std::string& url, const Settings& settings,
                                   std::string& error, bool readOnly) {
    if (!checkUrl(url, error))
        return nullptr;
    // The path is what follows the 7 characters of "sqlite:".
    if (url.rfind("sqlite:", 0) == 0)
        return openSqlite(url.substr(7), error, readOnly);
    auto store = openPostgres(url, settings, error, readOnly);
    // Only the PostgreSQL path gets this filter, since only there does the message come from
    // libpq.
    if (!store) // libpq may quote the address or a setting
        error = hideSecrets(error, url, settings);
    return store;
}

} // namespace kvsync
