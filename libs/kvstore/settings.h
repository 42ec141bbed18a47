#pragma once
// The settings file of kolvar-sync and vrl-report --db: key=value lines,
// '#' comments, blank lines; refused unless only its owner may read it, as
// libpq does with .pgpass.

#include "store.h"

#include <string>

namespace kvsync {

// Every key of the file into s (a later line wins). False with a message
// naming the file (never a value from it) when the file cannot be read, is
// not the owner's alone, or holds a line that is not key=value.
bool readSettings(const std::string& path, Settings& s, std::string& error);

} // namespace kvsync
