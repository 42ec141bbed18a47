// kolvar-sync: sends every archived readout that the database does not hold
// yet, each in one transaction, so that every call record is there once.
// Usage in kUsageText below.
#include "archive.h"
#include "kvarchive.h"
#include "reportcsv.h"
#include "settings.h"
#include "store.h"
#include "vorlib.h"

#include <openssl/evp.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Exit statuses; the largest that happened wins.
constexpr int kOk = 0, kSkipped = 1, kUsage = 2, kDatabase = 3, kChanged = 4;

const char* const kUsageText =
    "Użycie: kolvar-sync [--site NAZWA] [--to ADRES] [--settings PLIK] [--jobs N]\n"
    "                   [--tariff PLIK [--tariff-every]] [KATALOG]\n"
    "       kolvar-sync --setup --to ADRES [--site NAZWA --office-role ROLA]\n"
    "Wysyła do bazy danych każdy odczyt archiwum (KOLVEX.ARC w KATALOGU albo sam\n"
    "KATALOG; domyślnie katalog roboczy menedżera: $KOLVAR_FOLDER, katalog bieżący\n"
    "z archiwum albo ~/.local/share/kolvar), którego baza jeszcze nie ma: jeden odczyt\n"
    "w jednej transakcji, każde połączenie dokładnie raz.\n"
    "  --site NAZWA     nazwa oddziału (domyślnie nazwa komputera)\n"
    "  --to ADRES       postgresql://[użytkownik@]serwer[:port]/baza[?sslmode=...],\n"
    "                   parametry libpq (host=... dbname=...) albo sqlite:ŚCIEŻKA\n"
    "  --settings PLIK  plik ustawień z prawami 0600: wiersze klucz=wartość (to, site,\n"
    "                   password, sslmode, sslrootcert, ...); też KOLVAR_SYNC_SETTINGS\n"
    "  --jobs N         tyle połączeń z PostgreSQL naraz (1-8, domyślnie 2)\n"
    "  --tariff PLIK    koszt połączeń wychodzących bez kosztu z centrali liczony\n"
    "                   z taryfy, jak vrl-report --tariff; wycenia odczyty wysyłane\n"
    "                   od teraz: odczyt już w bazie zostaje z kosztem, z jakim go\n"
    "                   wysłano (w bazie SHA-256 taryfy każdego odczytu)\n"
    "  --tariff-every   taryfa wycenia każde połączenie wychodzące, także z kosztem\n"
    "                   (w pliku ustawień: tariff=PLIK, tariff-every=1)\n"
    "  --setup          (właściciel schematu PostgreSQL) tworzy lub uaktualnia tabele,\n"
    "                   widoki, rolę oddziałów kolvar_office i rolę raportów\n"
    "                   kolvar_report; z --site i --office-role: ta rola logowania\n"
    "                   wysyła tylko odczyty tego oddziału\n"
    "Hasła nigdy w wierszu poleceń: ~/.pgpass, PGPASSFILE albo plik ustawień.\n"
    "Kod wyjścia: 0 gotowe, 1 pominięto plik, który nie jest odczytem albo się zmienia,\n"
    "2 złe argumenty albo zły plik taryfy (nic nie wysłano), 3 błąd bazy danych,\n"
    "4 odczyt zmieniony po wysłaniu (nie wysłano).\n";

// Without a folder: the device manager's working folder, chosen as it chooses
// it: $KOLVAR_FOLDER, else the current folder when it holds an archive, else
// the user's data folder of an installed copy when that does.
std::string workingFolder() {
    if (const char* chosen = std::getenv("KOLVAR_FOLDER"); chosen && *chosen)
        return chosen;
    if (!kv::archive::find(".").empty())
        return ".";
    std::error_code ec;
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = fs::path(home) / ".local/share";
    if (!data.empty() && fs::is_directory(data / "kolvar", ec))
        return (data / "kolvar").string();
    return ".";
}

int usage(const std::string& why) {
    if (!why.empty())
        std::fprintf(stderr, "kolvar-sync: %s\n", why.c_str());
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// The Kolvar holds 2 MB; a file far larger is no readout.
constexpr off_t kMaxReadout = 16 << 20;

// The whole of a regular file, without blocking on a FIFO or a device.
bool readFile(const std::string& path, std::string& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        error = "to nie jest zwykły plik";
        ok = false;
    } else if (ok && st.st_size > kMaxReadout) {
        error = "plik za duży na odczyt Kolvara";
        ok = false;
    }
    out.clear();
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > static_cast<std::size_t>(kMaxReadout)) {
                error = "plik za duży na odczyt Kolvara";
                ok = false;
            }
        }
    }
    ::close(fd);
    return ok;
}

std::string sha256(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex += kHex[md[i] >> 4];
        hex += kHex[md[i] & 15];
    }
    return hex;
}

// Printer output is text: a file with many control bytes (other than line
// ends, tabs, form feeds and printer escapes) is something else.
bool looksLikeReadout(const std::string& data) {
    std::size_t control = 0;
    for (const unsigned char c : data)
        control +=
            c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f' && c != '\v' && c != 0x1B;
    return control * 32 <= data.size();
}

std::string utf8(const char* ansi) {
    std::string out;
    reportcsv::appendUtf8(out, ansi);
    return out;
}

// The archive file a delivery of the device manager has in hand (its journal,
// KOLVEX.JRN, in the working folder): it may be half written, or removed by
// the delivery's roll-back; it waits for the next run.
std::string unfinishedArchiveFile(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name != "KOLVEX.JRN")
            continue;
        std::string text, error;
        if (!readFile(it->path().string(), text, error))
            return "?"; // a journal we cannot read: take no chances
        const std::size_t at = text.find("ARCHIWUM=");
        if (at == std::string::npos)
            return "?";
        std::string enc = text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9), path;
        for (std::size_t i = 0; i < enc.size(); ++i) {
            const auto hex = [&](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                              : -1;
            };
            if (enc[i] == '%' && i + 2 < enc.size() && hex(enc[i + 1]) >= 0 &&
                hex(enc[i + 2]) >= 0) {
                path += static_cast<char>(hex(enc[i + 1]) * 16 + hex(enc[i + 2]));
                i += 2;
            } else {
                path += enc[i];
            }
        }
        return path;
    }
    return {};
}

// yyyymmdd/NAME of an archive file.
std::string archiveName(const std::string& path) {
    const fs::path p(path);
    return p.parent_path().filename().string() + "/" + p.filename().string();
}

struct Options {
    std::string site, to, settingsFile, folder; // folder: empty until chosen
    int jobs = 2;
    bool setup = false;
    std::string officeRole; // with setup: the login role bound to site
    std::string tariffFile;
    bool tariffEvery = false;
    bool tariffEveryGiven = false; // on the command line, over the settings file
};

// The tariff of this run, read once: the engine gets these very bytes, so
// the SHA-256 stored with each readout names what priced it.
struct Tariff {
    std::string text, sha; // sha empty: no tariff
    bool every = false;
};

// A readout to store, and the stored one after it to read anew with it.
struct Job {
    kvsync::Readout readout;
    std::optional<kvsync::Readout> repair;
    bool repairOnly = false; // readout is a stored one whose lines are replaced
};

// Sends readouts from a queue, one thread and connection each; stops taking
// new ones when a connection fails.
class Senders {
public:
    explicit Senders(std::vector<std::unique_ptr<kvsync::Store>> stores)
        : stores_(std::move(stores)) {
        for (auto& s : stores_)
            threads_.emplace_back([this, st = s.get()] { work(*st); });
    }
    ~Senders() { finish(); }
    // False once a connection has failed.
    bool push(Job&& j) {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return queue_.size() < stores_.size() || failed_; });
        if (failed_)
            return false;
        queue_.push_back(std::move(j));
        changed_.notify_all();
        return true;
    }
    void finish() {
        {
            std::lock_guard lock(m_);
            done_ = true;
            changed_.notify_all();
        }
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }
    int rc() const { return failed_ ? kDatabase : refused_ ? kChanged : kOk; }
    long sent() const { return sent_; }

private:
    void work(kvsync::Store& store) {
        for (;;) {
            Job j;
            {
                std::unique_lock lock(m_);
                changed_.wait(lock, [&] { return !queue_.empty() || done_ || failed_; });
                if (failed_ || queue_.empty())
                    return;
                j = std::move(queue_.front());
                queue_.pop_front();
                changed_.notify_all();
            }
            const kvsync::Readout& r = j.readout;
            std::string existing, error;
            const kvsync::Store::Put put =
                j.repairOnly ? (store.repair(r, error) ? kvsync::Store::Put::AlreadyThere
                                                       : kvsync::Store::Put::Failed)
                             : store.put(r, j.repair ? &*j.repair : nullptr, existing, error);
            std::lock_guard lock(m_);
            switch (put) {
            case kvsync::Store::Put::Stored:
                ++sent_;
                break;
            case kvsync::Store::Put::AlreadyThere:
                break;
            case kvsync::Store::Put::Changed:
                std::fprintf(stderr,
                             "kolvar-sync: %s: baza ma już inny odczyt pod tą nazwą (SHA-256 "
                             "%s), nie wysłano\n",
                             r.name.c_str(), existing.c_str());
                refused_ = true;
                break;
            case kvsync::Store::Put::Failed:
                std::fprintf(stderr, "kolvar-sync: %s: baza danych: %s\n", r.name.c_str(),
                             error.c_str());
                failed_ = true;
                changed_.notify_all();
                return;
            }
        }
    }

    std::vector<std::unique_ptr<kvsync::Store>> stores_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool done_ = false, failed_ = false, refused_ = false;
    long sent_ = 0;
};

int parse(int argc, char** argv, Options& o) {
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            std::exit(kOk);
        } else if (a == "--site") {
            if (!value(o.site) || o.site.empty())
                return usage("brak wartości opcji --site");
        } else if (a == "--to") {
            if (!value(o.to))
                return usage("brak wartości opcji --to");
        } else if (a == "--jobs") {
            std::string v;
            if (!value(v) || v.size() != 1 || v[0] < '1' || v[0] > '8')
                return usage("--jobs wymaga liczby 1-8");
            o.jobs = v[0] - '0';
        } else if (a == "--settings") {
            if (!value(o.settingsFile))
                return usage("brak wartości opcji --settings");
        } else if (a == "--setup") {
            o.setup = true;
        } else if (a == "--tariff") {
            if (!value(o.tariffFile) || o.tariffFile.empty())
                return usage("--tariff wymaga pliku taryfy");
        } else if (a == "--tariff-every") {
            o.tariffEvery = o.tariffEveryGiven = true;
        } else if (a == "--office-role") {
            if (!value(o.officeRole) || o.officeRole.empty())
                return usage("brak wartości opcji --office-role");
        } else if (!a.empty() && a[0] == '-') {
            return usage("nieznana opcja " + a);
        } else if (folderGiven) {
            return usage("podaj jeden katalog");
        } else {
            o.folder = a;
            folderGiven = true;
        }
    }
    return kOk;
}

class Engine {
public:
    Engine() : h_(VRL_Open()) {}
    // The tariff, before any readout; false with the engine's message
    // (naming the bad line) in why.
    bool setTariff(const Tariff& t, std::string& why) {
        if (t.sha.empty())
            return true;
        char message[VRL_MESSAGE_SIZE] = {};
        if (VRL_SetTariffText(h_, t.text.data(), static_cast<int32_t>(t.text.size()),
                              t.every ? VRL_TARIFF_EVERY : 0, message) == VRL_OK)
            return true;
        why = *message ? utf8(message) : "zły plik taryfy";
        return false;
    }
    ~Engine() {
        if (h_)
            VRL_Close(h_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    int32_t handle() const { return h_; }

private:
    int32_t h_;
};

// One archive file and what this run does with it.
struct File {
    enum class State {
        Unusable, // unreadable or no readout: skipped this time
        New,      // to be sent
        Stored,   // the database holds it under this name (perhaps renamed now)
        Changed,  // the database holds other content under this name
        Copy,     // the database holds (or gets) the same content under another name
    };
    std::string path, name, sha;
    std::int64_t bytes = 0;
    State state = State::Unusable;
};

// Every run's worst exit status so far.
class Status {
public:
    void worst(int code) { rc_ = std::max(rc_, code); }
    int rc() const { return rc_; }

private:
    int rc_ = kOk;
};

// A site's name: 1-64 characters of printable UTF-8 text, not blank. It is
// shown in every report and log, so no control characters (C0, DEL, C1).
bool validSite(const std::string& site) {
    std::size_t characters = 0;
    bool blank = true;
    for (std::size_t i = 0; i < site.size(); ++characters) {
        const auto c = static_cast<unsigned char>(site[i]);
        const int more = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= site.size())
            return false;
        std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(site[i + static_cast<std::size_t>(k)]);
            if ((d >> 6) != 2)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and beyond Unicode are no text.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
            return false;
        blank = blank && (cp == ' ' || cp == 0xA0);
        i += static_cast<std::size_t>(more) + 1;
    }
    return !blank && characters >= 1 && characters <= 64;
}

// Options, settings file and environment into o; kOk or the exit status.
int configure(int argc, char** argv, Options& o, kvsync::Settings& settings) {
    if (const int rc = parse(argc, argv, o); rc != kOk)
        return rc;
    if (o.settingsFile.empty())
        if (const char* env = std::getenv("KOLVAR_SYNC_SETTINGS"))
            o.settingsFile = env;
    if (!o.settingsFile.empty()) {
        std::string error;
        if (!kvsync::readSettings(o.settingsFile, settings, error)) {
            std::fprintf(stderr, "kolvar-sync: %s\n", error.c_str());
            return kUsage;
        }
        // The command line wins over the file.
        if (o.to.empty() && settings.count("to"))
            o.to = settings["to"];
        if (o.site.empty() && settings.count("site"))
            o.site = settings["site"];
        if (o.tariffFile.empty() && settings.count("tariff"))
            o.tariffFile = settings["tariff"];
        if (!o.tariffEveryGiven && settings.count("tariff-every")) {
            const std::string& v = settings["tariff-every"];
            if (v != "0" && v != "1")
                return usage("tariff-every w pliku ustawień: 0 albo 1");
            o.tariffEvery = v == "1";
        }
        // The rest are libpq's.
        for (const char* own : {"to", "site", "tariff", "tariff-every"})
            settings.erase(own);
    }
    if (o.tariffEvery && o.tariffFile.empty())
        return usage("--tariff-every tylko z --tariff");
    if (o.setup && !o.tariffFile.empty())
        return usage("--tariff nie z --setup");
    if (o.to.empty())
        return usage("brak adresu bazy (--to)");
    if (std::string why; !kvsync::checkUrl(o.to, why)) {
        std::fprintf(stderr, "kolvar-sync: adres bazy: %s\n", why.c_str());
        return kUsage;
    }
    if (o.setup || !o.officeRole.empty()) {
        if (!o.setup || o.site.empty() != o.officeRole.empty() || !o.folder.empty())
            return usage("--office-role tylko z --setup i --site, bez katalogu");
        if (!o.site.empty() && !validSite(o.site))
            return usage("zła nazwa oddziału (--site): 1-64 znaki tekstu, bez znaków sterujących");
        return kOk;
    }
    if (o.site.empty()) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            o.site = host;
    }
    if (!validSite(o.site))
        return usage("zła nazwa oddziału (--site): 1-64 znaki tekstu, bez znaków sterujących");
    if (o.folder.empty())
        o.folder = workingFolder();
    std::error_code ec;
    if (!fs::is_directory(o.folder, ec))
        return usage(o.folder + ": to nie jest katalog");
    return kOk;
}

// The archive's readouts in order, less the one a delivery has in hand.
bool listFiles(const Options& o, std::vector<File>& files) {
    std::vector<std::string> paths;
    std::string error;
    if (!vrlreport::expand(o.folder, paths, error)) {
        std::fprintf(stderr, "kolvar-sync: %s: %s\n", o.folder.c_str(), error.c_str());
        return false;
    }
    std::string inHand;
    if (!paths.empty()) {
        // The journal lies in the working folder, above KOLVEX.ARC.
        const fs::path arc = fs::path(paths.front()).parent_path().parent_path();
        inHand = unfinishedArchiveFile(arc.parent_path());
        if (inHand.empty())
            inHand = unfinishedArchiveFile(arc);
    }
    for (const std::string& p : paths) {
        File f;
        f.path = p;
        f.name = archiveName(p);
        if (!inHand.empty() && (inHand == "?" || archiveName(inHand) == f.name)) {
            std::fprintf(stderr,
                         "kolvar-sync: %s: odczyt w trakcie dostarczania przez kolvex, "
                         "zostaje na następny raz\n",
                         f.name.c_str());
            if (inHand == "?")
                break;
            continue;
        }
        files.push_back(f);
    }
    return true;
}

// One connection, or for PostgreSQL as many as --jobs: each takes readouts
// in its own transactions; SQLite has one writer. Empty on failure.
std::vector<std::unique_ptr<kvsync::Store>> openStores(const Options& o,
                                                       const kvsync::Settings& settings) {
    std::vector<std::unique_ptr<kvsync::Store>> stores;
    std::string error;
    auto store = kvsync::Store::open(o.to, settings, error);
    if (!store || !store->prepare(error)) {
        std::fprintf(stderr, "kolvar-sync: baza danych: %s\n", error.c_str());
        return {};
    }
    stores.push_back(std::move(store));
    const bool sqlite = o.to.rfind("sqlite:", 0) == 0;
    for (int k = 1; k < (sqlite ? 1 : o.jobs); ++k) {
        auto more = kvsync::Store::open(o.to, settings, error);
        if (!more || !more->prepare(error)) {
            std::fprintf(stderr, "kolvar-sync: baza danych: %s\n", error.c_str());
            return {};
        }
        stores.push_back(std::move(more));
    }
    return stores;
}

// What to do with each file, from its content: a readout is known by the
// site and its SHA-256, so one renamed or moved takes its new name in the
// database (renames), and a copy of a stored one is not stored again.
void plan(std::vector<File>& files, std::map<std::string, kvsync::Store::Stored>& stored,
          std::vector<std::pair<std::string, std::string>>& renames, Status& status) {
    std::map<std::string, std::string> byContent; // SHA-256 to the name it has or gets
    for (const auto& [name, s] : stored)
        byContent.emplace(s.sha256, name);
    std::set<std::string> present;
    for (const File& f : files)
        present.insert(f.name);
    std::string data, error;
    for (File& f : files) {
        if (!readFile(f.path, data, error)) {
            std::fprintf(stderr, "kolvar-sync: %s: %s, pominięto\n", f.name.c_str(), error.c_str());
            status.worst(kSkipped);
            continue;
        }
        if (!looksLikeReadout(data)) {
            std::fprintf(stderr, "kolvar-sync: %s: to nie jest odczyt Kolvara, pominięto\n",
                         f.name.c_str());
            status.worst(kSkipped);
            continue;
        }
        f.sha = sha256(data);
        f.bytes = static_cast<std::int64_t>(data.size());
        if (const auto k = stored.find(f.name); k != stored.end()) {
            f.state = File::State::Stored;
            if (k->second.sha256 != f.sha) {
                // Every file is checked, so that one changed after it was
                // sent is told at every run.
                std::fprintf(stderr,
                             "kolvar-sync: %s: plik zmieniony po wysłaniu do bazy (SHA-256 %s w "
                             "bazie), nie wysłano go ponownie\n",
                             f.name.c_str(), k->second.sha256.c_str());
                status.worst(kChanged);
                f.state = File::State::Changed;
            }
            continue;
        }
        const auto same = byContent.find(f.sha);
        if (same == byContent.end()) {
            f.state = File::State::New;
            byContent.emplace(f.sha, f.name);
            continue;
        }
        const std::string old = same->second;
        if (present.count(old)) {
            std::fprintf(stderr,
                         "kolvar-sync: %s: kopia odczytu %s (ta sama treść), w bazie tylko raz\n",
                         f.name.c_str(), old.c_str());
            f.state = File::State::Copy;
            continue;
        }
        // The old file is gone: renamed or moved.
        std::fprintf(stderr, "kolvar-sync: %s: odczyt %s pod nową nazwą, w bazie też\n",
                     f.name.c_str(), old.c_str());
        renames.emplace_back(old, f.name);
        auto node = stored.extract(old);
        node.key() = f.name;
        stored.insert(std::move(node));
        for (auto& [name, s] : stored)
            if (s.previous == old)
                s.previous = f.name;
        same->second = f.name;
        present.insert(f.name);
        f.state = File::State::Stored;
    }
}

// The engine with the readouts that make up one readout's lines: the one
// before it in the archive (whose unfinished last line may begin this one's
// first record) and the readout itself. Keeps the last pair, as readouts
// go in order.
class Reader {
public:
    explicit Reader(int32_t h) : h_(h) {}
    // r's lines as the report over the archive shows them; false with a
    // message when the engine cannot read the file or it changed since it
    // was hashed.
    bool read(const File* before, const File& f, const std::string& site, kvsync::Readout& r,
              std::string& why) {
        const std::string prevName = before ? before->name : std::string();
        if (loaded_.empty() || loaded_.back() != prevName || prevName.empty()) {
            clear();
            if (before &&
                VRL_InsertDataBlock(h_, const_cast<char*>(before->path.c_str()), 0) == VRL_OK)
                loaded_.push_back(before->name);
        } else {
            while (loaded_.size() > 1) {
                VRL_RemoveDataBlock(h_, 0);
                loaded_.erase(loaded_.begin());
            }
        }
        const int32_t last = static_cast<int32_t>(loaded_.size());
        const uint8_t status = VRL_InsertDataBlock(h_, const_cast<char*>(f.path.c_str()), last);
        if (status != VRL_OK && status != VRL_ERR_NO_DATA) {
            // What the engine holds of it is unknown: start afresh next time.
            clear();
            why = "silnik raportów nie odczytał pliku (" + std::to_string(status) + ")";
            return false;
        }
        loaded_.push_back(f.name);
        // What the engine read must be what was hashed.
        std::string again, error;
        if (!readFile(f.path, again, error) || sha256(again) != f.sha) {
            clear();
            why = "plik zmienia się w trakcie";
            return false;
        }
        char empty[] = "";
        int32_t count = 0;
        if (VRL_Filter(h_, empty, &count) != VRL_OK) {
            clear();
            why = "błąd silnika raportów";
            return false;
        }
        // The first line of the last block.
        int32_t lo = 0, hi = count;
        VRL_Fields fields;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            VRL_GetFields(h_, mid, &fields);
            if (fields.block < last)
                lo = mid + 1;
            else
                hi = mid;
        }
        r = kvsync::Readout{};
        r.site = site;
        r.name = f.name;
        r.sha256 = f.sha;
        r.bytes = f.bytes;
        if (last > 0) {
            r.previous = loaded_.front();
            // The previous readout's unfinished last line, if it had one,
            // now belongs to this one's first line.
            r.headJoined = !(lo > 0 && VRL_GetFields(h_, lo - 1, &fields) == VRL_OK &&
                             fields.block == 0 && fields.edge == 2);
        }
        r.lines.reserve(static_cast<std::size_t>(count - lo));
        for (int32_t k = lo; k < count; ++k) {
            if (VRL_GetFields(h_, k, &fields) != VRL_OK)
                break;
            r.lines.push_back(line(k - lo, k, fields));
        }
        return true;
    }

private:
    void clear() {
        while (!loaded_.empty()) {
            VRL_RemoveDataBlock(h_, static_cast<int32_t>(loaded_.size()) - 1);
            loaded_.pop_back();
        }
    }
    kvsync::Line line(int32_t lineNo, int32_t k, const VRL_Fields& fields) {
        kvsync::Line l;
        l.lineNo = lineNo;
        l.isCall = fields.isCall != 0;
        l.tail = fields.edge == 2;
        l.date = fields.date;
        l.clock = fields.clock;
        l.ring = fields.ring;
        l.talk = fields.talk;
        l.cost = fields.cost;
        l.costSource = fields.costSource;
        l.text = utf8(fields.text);
        if (l.isCall) {
            l.extension = utf8(fields.extension);
            l.line = utf8(fields.line);
            l.direction = utf8(fields.direction);
            // A number longer than the report's column comes cut; the
            // database keeps it whole.
            char whole[VRL_LINE_SIZE];
            const std::size_t numberLength = std::strlen(fields.number);
            if (numberLength && fields.number[numberLength - 1] == '>' &&
                VRL_GetNumber(h_, k, whole) == VRL_OK)
                l.number = utf8(whole);
            else
                l.number = utf8(fields.number);
            l.account = utf8(fields.account);
            l.code = utf8(fields.code);
        }
        return l;
    }

    int32_t h_;
    std::vector<std::string> loaded_; // names of the engine's blocks
};

// Whether the stored readout at i was read with another previous readout
// than the archive now puts before it (it came late, was missing or
// unreadable, or the archive's order changed): then its first record is
// read anew. Unknown while the one before it cannot be read.
bool needsRepair(const std::vector<File>& files, std::size_t i,
                 const std::map<std::string, kvsync::Store::Stored>& stored) {
    if (files[i].state != File::State::Stored)
        return false;
    if (i > 0 && files[i - 1].state == File::State::Unusable)
        return false;
    const std::string expected = i > 0 ? files[i - 1].name : std::string();
    const auto s = stored.find(files[i].name);
    return s != stored.end() && s->second.previous != expected;
}

// New readouts sent, each with the stored one after it when that needs
// reading anew; other stored readouts whose previous one changed repaired
// alone.
// Each is read with this run's tariff and stored with its identity.
void send(std::vector<File>& files, const std::map<std::string, kvsync::Store::Stored>& stored,
          const std::string& site, const Tariff& tariff, Senders& senders, Status& status) {
    Engine engine;
    std::string why;
    if (!engine.handle() || !engine.setTariff(tariff, why)) {
        std::fprintf(stderr, "kolvar-sync: %s\n",
                     engine.handle() ? why.c_str() : "nie można otworzyć silnika raportów");
        status.worst(kDatabase);
        return;
    }
    const auto priced = [&](kvsync::Readout& r) {
        r.tariffSha = tariff.sha;
        r.tariffEvery = tariff.every;
    };
    Reader reader(engine.handle());
    const auto before = [&](std::size_t i) {
        return i > 0 && files[i - 1].state != File::State::Unusable ? &files[i - 1] : nullptr;
    };
    std::vector<bool> repaired(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        File& f = files[i];
        const bool isNew = f.state == File::State::New;
        if (!isNew && (repaired[i] || !needsRepair(files, i, stored)))
            continue;
        Job j;
        if (!reader.read(before(i), f, site, j.readout, why)) {
            std::fprintf(stderr, "kolvar-sync: %s: %s, pominięto\n", f.name.c_str(), why.c_str());
            status.worst(kSkipped);
            f.state = isNew ? File::State::Unusable : f.state;
            continue;
        }
        j.repairOnly = !isNew;
        priced(j.readout);
        if (isNew && i + 1 < files.size() && needsRepair(files, i + 1, stored)) {
            kvsync::Readout next;
            if (reader.read(&f, files[i + 1], site, next, why)) {
                priced(next);
                j.repair = std::move(next);
                repaired[i + 1] = true;
            }
        }
        if (!senders.push(std::move(j)))
            break; // a connection failed
    }
}

// The tariff file read and checked by the engine before anything is sent:
// a bad one refuses the whole run. kOk or the exit status.
int readTariff(const Options& o, Tariff& t) {
    if (o.tariffFile.empty())
        return kOk;
    std::string error;
    if (!readFile(o.tariffFile, t.text, error)) {
        std::fprintf(stderr, "kolvar-sync: %s: %s\n", o.tariffFile.c_str(), error.c_str());
        return kUsage;
    }
    t.sha = sha256(t.text);
    t.every = o.tariffEvery;
    Engine check;
    if (!check.handle()) {
        std::fputs("kolvar-sync: nie można otworzyć silnika raportów\n", stderr);
        return kDatabase;
    }
    if (!check.setTariff(t, error)) {
        std::fprintf(stderr, "kolvar-sync: %s: %s\n", o.tariffFile.c_str(), error.c_str());
        return kUsage;
    }
    return kOk;
}

// A stored readout keeps the costs it was stored with: a tariff set or
// changed prices the readouts sent from now on. Said once per run.
void tellOtherTariffs(const std::map<std::string, kvsync::Store::Stored>& stored, const Tariff& t) {
    long other = 0;
    for (const auto& [name, s] : stored)
        other += s.tariffSha != t.sha || (!t.sha.empty() && s.tariffEvery != t.every);
    if (other > 0)
        std::fprintf(stderr,
                     "kolvar-sync: odczytów w bazie wycenionych inną taryfą albo bez taryfy: "
                     "%ld; zostają z kosztem, z jakim je wysłano (taryfa wycenia odczyty "
                     "wysyłane od teraz)\n",
                     other);
}

// --setup: the schema, roles and rights, as the schema's owner; with
// --office-role, one site bound to its login role.
int setup(const Options& o, const kvsync::Settings& settings) {
    std::string error;
    auto store = kvsync::Store::open(o.to, settings, error);
    if (!store || !store->setup(error) ||
        (!o.officeRole.empty() && !store->bindSite(o.site, o.officeRole, error))) {
        std::fprintf(stderr, "kolvar-sync: baza danych: %s\n", error.c_str());
        return kDatabase;
    }
    if (o.officeRole.empty())
        std::fputs("kolvar-sync: schemat, role kolvar_office i kolvar_report gotowe\n", stderr);
    else
        std::fprintf(stderr, "kolvar-sync: rola %s wysyła odczyty oddziału %s\n",
                     o.officeRole.c_str(), o.site.c_str());
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    kvsync::Settings settings;
    if (const int rc = configure(argc, argv, o, settings); rc != kOk)
        return rc;
    if (o.setup)
        return setup(o, settings);
    Tariff tariff;
    if (const int rc = readTariff(o, tariff); rc != kOk)
        return rc;
    std::vector<File> files;
    if (!listFiles(o, files))
        return kSkipped;
    auto stores = openStores(o, settings);
    if (stores.empty())
        return kDatabase;
    std::map<std::string, kvsync::Store::Stored> stored;
    std::string error;
    if (!stores.front()->known(o.site, stored, error)) {
        std::fprintf(stderr, "kolvar-sync: baza danych: %s\n", error.c_str());
        return kDatabase;
    }
    Status status;
    std::vector<std::pair<std::string, std::string>> renames;
    tellOtherTariffs(stored, tariff);
    plan(files, stored, renames, status);
    for (const auto& [from, to] : renames)
        if (!stores.front()->rename(o.site, from, to, error)) {
            std::fprintf(stderr, "kolvar-sync: %s: baza danych: %s\n", to.c_str(), error.c_str());
            return kDatabase;
        }
    Senders senders(std::move(stores));
    send(files, stored, o.site, tariff, senders, status);
    senders.finish();
    status.worst(senders.rc());
    std::fprintf(stderr, "kolvar-sync: wysłano odczytów: %ld\n", senders.sent());
    return status.rc();
}
