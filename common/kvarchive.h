#pragma once
// The archive of readouts, KOLVEX.ARC/yyyymmdd/hhnnss.DAT, as every program
// reads and writes it: which names count, and their order. Plain C++, no Qt,
// so the command-line tools share it.
//
// A day folder is named after a real date, eight digits (year 0001-9999); a
// readout is a regular file (a link to one counts) named after a real time, six
// digits, then ".dat" in any letter case, nothing else. Of names that differ
// only in letter case one readout is listed: the first in byte order
// ("064439.DAT" before "064439.dat"). Anything else in the archive is no readout.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::archive {

inline constexpr char kFolderName[] = "KOLVEX.ARC";

bool isDayName(std::string_view name);
bool isReadoutName(std::string_view name);

// The folder's entry named KOLVEX.ARC in any letter case: the exact spelling
// first, then the first other spelling in byte order; empty when there is none.
std::filesystem::path find(const std::filesystem::path& folder);

struct Readout {
    std::string day;  // yyyymmdd, as the file system lists it
    std::string file; // hhnnss.DAT, as the file system lists it
    std::filesystem::path path;
};

struct Listing {
    std::vector<Readout> readouts; // oldest first
    // The archive folder, or day folders, that are there but cannot be read
    // (no access, or a link that leads nowhere), in name order.
    std::vector<std::filesystem::path> unreadable;
};

// The readouts of an archive folder.
Listing list(const std::filesystem::path& archive);

// A readout of this time is in the day folder already, under any letter case
// of its name: a writer takes another name.
bool taken(const std::filesystem::path& dayFolder, std::string_view readoutName);

} // namespace kv::archive
