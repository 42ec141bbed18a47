#pragma once
// The readout files a command-line argument names: a file itself, or every
// readout of an archive folder (KOLVEX.ARC/yyyymmdd/hhnnss.DAT), oldest first.

#include <string>
#include <vector>

namespace vrlreport {

// Appends the files of path; false with a message when it cannot be read.
// A folder that holds KOLVEX.ARC (any letter case) stands for that archive;
// which entries are readouts, and their order, is the archive's own rule
// (kvarchive.h). A folder of the archive that cannot be read fails the whole.
bool expand(const std::string& path, std::vector<std::string>& files, std::string& error);

} // namespace vrlreport
