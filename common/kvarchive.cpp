/*
 * Reads the readout archive, made of day folders named after real dates that hold readout files
 * named after real times. Each folder's entries are sorted in byte order, so the eight- and
 * six-digit names come out oldest first and same-time spellings sit side by side. Folders that
 * exist but cannot be listed go into the unreadable list, and the walk goes on past them. Name
 * matching ignores letter case for ASCII letters only.
 */
#include "kvarchive.h"

#include <algorithm>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kv::archive {

namespace fs = std::filesystem;

namespace {

bool digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Assumes digits only: callers test digits first, and the && stops before any number call on a bad
// name.
int number(std::string_view s) {
    int n = 0;
    for (const char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// Only A-Z are folded; bytes of Windows-1250 or UTF-8 letters are compared as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string nameOf(const fs::path& p) {
    return p.filename().string();
}

// There, but its entries cannot be listed: no access, or a link that leads
// nowhere (or round in a circle).
bool cannotRead(const fs::path& p) {
    // A missing path gives false, a link that is dangling or loops gives true, and a file that is
    // not a folder gives false; on Windows only broken links count.
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(p, ec);
    if (ec || !fs::exists(link))
        return false;
    const fs::file_status target = fs::status(p, ec);
    if (ec || !fs::exists(target))
        return fs::is_symlink(link);
    if (!fs::is_directory(target))
        return false;
#ifndef _WIN32
    return ::access(p.c_str(), R_OK | X_OK) != 0;
#else
    return false;
#endif
}

// The names of a folder's entries in byte order; false when it cannot be listed.
bool names(const fs::path& folder, std::vector<std::string>& out) {
    // Entries are appended to out, not replacing it; on a failed listing the names read so far
    // stay in out, sorted, and false is returned.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(nameOf(it->path()));
    std::sort(out.begin(), out.end());
    return !ec;
}

} // namespace

bool isDayName(std::string_view name) {
    if (name.size() != 8 || !digits(name))
        return false;
    const int y = number(name.substr(0, 4)), m = number(name.substr(4, 2)),
              d = number(name.substr(6, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For example, 19000229 fails (1900 divides by 100 but not 400), while 20000229 passes.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap);
}

bool isReadoutName(std::string_view name) {
    // For example, 235959.Dat passes, but 240000.DAT fails on the hour.
    return name.size() == 10 && digits(name.substr(0, 6)) && number(name.substr(0, 2)) < 24 &&
           number(name.substr(2, 2)) < 60 && number(name.substr(4, 2)) < 60 &&
           sameIgnoringCase(name.substr(6), ".dat");
}

fs::path find(const fs::path& folder) {
    std::vector<std::string> all;
    // A folder that cannot be listed gives an empty path, the same as no match.
    names(folder, all);
    std::string best;
    for (const std::string& n : all) {
        if (n == kFolderName)
            return folder / n;
        if (best.empty() && sameIgnoringCase(n, kFolderName))
            best = n;
    }
    return best.empty() ? fs::path() : folder / best;
}

Listing list(const fs::path& archive) {
    Listing out;
    std::vector<std::string> days;
    std::error_code ec;
    // An archive name that is a file lists nothing.
    if (!cannotRead(archive) && !fs::is_directory(archive, ec))
        return out;
    // cannotRead is checked before the folder test above, so a broken link is reported as
    // unreadable instead of being skipped as a file.
    if (cannotRead(archive) || !names(archive, days)) {
        out.unreadable.push_back(archive);
        return out;
    }
    for (const std::string& day : days) {
        if (!isDayName(day))
            continue;
        const fs::path dayFolder = archive / day;
        std::vector<std::string> files;
        if (cannotRead(dayFolder)) {
            out.unreadable.push_back(dayFolder);
            continue;
        }
        // A day name that is a file lists nothing.
        if (!fs::is_directory(dayFolder, ec))
            continue;
        if (!names(dayFolder, files)) {
            out.unreadable.push_back(dayFolder);
            continue;
        }
        std::string_view lastTime;
        for (const std::string& file : files) {
            const fs::path path = dayFolder / file;
            if (!isReadoutName(file) || !fs::is_regular_file(path, ec))
                continue;
            // One readout per time: the byte order puts one spelling first.
            const std::string_view time = std::string_view(file).substr(0, 6);
            // If a spelling is skipped because it is not a regular file, lastTime is not set, so
            // the next spelling of that time is listed instead.
            if (time == lastTime)
                continue;
            lastTime = time;
            out.readouts.push_back({day, file, path});
        }
    }
    return out;
}

bool taken(const fs::path& dayFolder, std::string_view readoutName) {
    std::vector<std::string> all;
    // A day folder that cannot be listed gives false, so every name counts as free.
    names(dayFolder, all);
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& n) { return sameIgnoringCase(n, readoutName); });
}

} // namespace kv::archive
