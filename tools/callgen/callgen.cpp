#include "callgen.h"

#include <cstdio>
#include <random>

namespace callgen {

// First cut: Panasonic lines only; the other formats follow with the engine.
std::string generate(const Options& options) {
    std::mt19937 rng(options.seed);
    std::string out;
    int minute = 0;
    while (true) {
        char line[128];
        const int ext = 101 + static_cast<int>(rng() % 40);
        const int co = 1 + static_cast<int>(rng() % 8);
        const unsigned number = 100000000u + rng() % 800000000u;
        const int dur = static_cast<int>(rng() % 3600);
        minute = (minute + 1 + static_cast<int>(rng() % 5)) % (24 * 60);
        const int n = std::snprintf(line, sizeof line,
                                    "%02d/%02d/%02d %02d:%02d %-5d %02d %-26u  %02d:%02d'%02d\"\r\n",
                                    options.day, options.month, options.year % 100, minute / 60,
                                    minute % 60, ext, co, number, dur / 3600, dur / 60 % 60,
                                    dur % 60);
        if (out.size() + static_cast<std::size_t>(n) > options.bytes)
            break;
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

} // namespace callgen
