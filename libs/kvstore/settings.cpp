#include "settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvsync {

namespace {

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

bool readSettings(const std::string& path, Settings& s, std::string& error) {
    // Without blocking on a FIFO; the rights of what was opened, not of
    // what the name may point to a moment later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": to nie jest zwykły plik";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        ::close(fd);
        error = path + ": plik ustawień może czytać tylko jego właściciel (chmod 600)";
        return false;
    }
    std::string text;
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t eq = line.find('=');
        // A line that says nothing usable may be a mistyped password: told,
        // by its number only, as the line may hold the secret itself.
        const std::string key =
            eq == std::string::npos ? std::string() : trimmed(line.substr(0, eq));
        if (key.empty()) {
            error = path + ": wiersz " + std::to_string(lineNo) + " nie ma postaci klucz=wartość";
            return false;
        }
        s[key] = line.substr(eq + 1);
    }
    return true;
}

} // namespace kvsync
