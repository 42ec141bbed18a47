#pragma once
// The emulator's control lines, read from standard input (or given by a test):
// one command a line, one answer line starting with "OK" or "ERR". The list is
// in kolvar-sim --help (usage.cpp).

#include <string>

#include "callgen.h"
#include "device.h"

namespace kolvarsim {

// Runs one control line; sets quit for "quit".
std::string execute(Device& device, const std::string& line, bool& quit);

// "panasonic", "avaya", "siemens", "mixed"; false for anything else.
bool parseFormat(const std::string& name, callgen::Format& format);

// Reads a whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string& bytes);

std::string settingsLine(const Device& device);

} // namespace kolvarsim
