/*
 * Turns one command-line path into readout file paths. A missing path is an error. Anything that
 * is not a directory is appended as it is. For a directory, it must first be openable. Then the
 * archive folder found inside it, or the directory itself when none is found, is listed. Any
 * unreadable folder fails the whole call; otherwise every listed readout is appended in listing
 * order.
 */
#include "archive.h"

#include "kvarchive.h"

#include <filesystem>
#include <system_error>

namespace vrlreport {

namespace fs = std::filesystem;

bool expand(const std::string& path, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw. A failed status call is reported the same way as a
    // path that does not exist.
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
        error = "Nie odnaleziono pliku.";
        return false;
    }
    if (!fs::is_directory(st)) {
        files.push_back(path);
        return true;
    }
    // Opening an iterator only probes whether the folder can be read; the iterator itself is
    // discarded.
    if (fs::directory_iterator(path, ec); ec) {
        error = "Brak dostępu do katalogu.";
        return false;
    }
    fs::path archive = kv::archive::find(path);
    if (archive.empty())
        archive = path;
    const kv::archive::Listing found = kv::archive::list(archive);
    // A report that silently lacks a readout is worse than none.
    if (!found.unreadable.empty()) {
        // The message names the unreadable subfolder only when it is not the listed folder itself.
        error = found.unreadable.front() == archive
                    ? std::string("Brak dostępu do katalogu.")
                    : "Brak dostępu do katalogu " + found.unreadable.front().string() + ".";
        return false;
    }
    for (const auto& r : found.readouts)
        files.push_back(r.path.string());
    return true;
}

} // namespace vrlreport
