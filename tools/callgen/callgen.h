#pragma once
// Generator of realistic call records as small exchanges print them (CR LF).
// The emulator fills its memory with it and the engine's tests and benchmarks
// load what it makes, so both sides see the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace callgen {

enum class Format {
    PanasonicTda, // KX-TDA/TDE/NS fixed columns
    AvayaSmdr,    // IP Office SMDR CSV
    SiemensHiPath,
    Mixed,        // blocks of each, as several exchanges would give
};

struct Options {
    Format format = Format::PanasonicTda;
    std::size_t bytes = 64 * 1024; // stops at the last whole record that fits
    std::uint32_t seed = 1;
    int year = 2026, month = 1, day = 5; // date of the first call
};

// Deterministic for equal options.
std::string generate(const Options& options);

} // namespace callgen
