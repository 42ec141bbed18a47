#pragma once
// kolvar-sim's command line: options, start-up, the loop.

namespace kolvarsim {

int runEmulator(int argc, char** argv);

} // namespace kolvarsim
