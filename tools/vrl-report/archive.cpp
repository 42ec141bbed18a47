/*
 * Turns a command-line path into readout files. A path that is not a directory is passed through
 * as is. A directory is searched for a KOLVEX.ARC subdirectory, matched in any letter case, and is
 * itself taken as the archive when there is none. In the archive, only subdirectories named as a
 * real yyyymmdd date are read, and in each only regular files that pass readoutName. Matches are
 * sorted on day text plus the name's six time digits, so they are appended oldest first.
 */
#include "archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace vrlreport {

namespace fs = std::filesystem;

namespace {

// False when fewer than n characters follow from, so short strings fail here and number() never
// sees a non-digit.
bool digits(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() < from + n)
        return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char c) { return c >= '0' && c <= '9'; });
}

int number(const std::string& s, std::size_t from, std::size_t n) {
    return std::stoi(s.substr(from, n));
}

// yyyymmdd of a real date.
bool dayName(const std::string& s) {
    if (s.size() != 8 || !digits(s, 0, 8))
        return false;
    const int y = number(s, 0, 4), m = number(s, 4, 2), d = number(s, 6, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: a year divisible by 100 but not by 400 has no February 29.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The bool adds 1 to February's 28 only in a leap year.
    return m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return s;
}

// hhnnss of a real time, then anything, ending in .dat in any letter case.
bool readoutName(const std::string& s) {
    // The size check keeps substr in range; "083015x.DAT" passes, while "240000.dat" fails on the
    // hour.
    return digits(s, 0, 6) && number(s, 0, 2) < 24 && number(s, 2, 2) < 60 &&
           number(s, 4, 2) < 60 && s.size() > 4 && lower(s.substr(s.size() - 4)) == ".dat";
}

} // namespace

bool expand(const std::string& path, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // With an error code status does not throw, and a failed lookup leaves an unknown status, so a
    // missing path and an unreadable one both end here.
    if (!fs::exists(st)) {
        error = "Nie odnaleziono pliku.";
        return false;
    }
    if (!fs::is_directory(st)) {
        files.push_back(path);
        return true;
    }
    fs::path archive = path;
    // If several entries match in different letter cases, the last one iterated wins.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (std::error_code e;
            lower(it->path().filename().string()) == "kolvex.arc" && it->is_directory(e))
            archive = it->path();
    if (ec) {
        error = "Brak dostępu do katalogu.";
        return false;
    }
    // Sorted by the day folder, then the time of the file name; names break ties.
    std::vector<std::tuple<std::string, std::string, std::string>> found;
    // An error on the archive ends the loop and is reported after it, at the ec check.
    for (fs::directory_iterator day(archive, ec), end; !ec && day != end; day.increment(ec)) {
        const std::string dayText = day->path().filename().string();
        if (std::error_code e; !dayName(dayText) || !day->is_directory(e))
            continue;
        std::error_code ed;
        // ed is also passed to is_regular_file, so a failed type check ends this loop and reports
        // the day directory.
        for (fs::directory_iterator f(day->path(), ed); !ed && f != end; f.increment(ed)) {
            const std::string name = f->path().filename().string();
            if (readoutName(name) && f->is_regular_file(ed))
                found.emplace_back(dayText + name.substr(0, 6), name, f->path().string());
        }
        if (ed) {
            error = "Brak dostępu do katalogu " + day->path().string() + ".";
            return false;
        }
    }
    if (ec) {
        error = "Brak dostępu do katalogu.";
        return false;
    }
    // Tuples compare element by element: time first, then file name, then full path.
    std::sort(found.begin(), found.end());
    for (const auto& f : found)
        files.push_back(std::get<2>(f));
    return true;
}

} // namespace vrlreport
