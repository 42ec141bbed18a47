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
    Mixed, // blocks of each, as several exchanges would give
};

// Print layouts of the KX-TDA family; Auto picks one from the seed.
enum class TdaLayout { Auto, Plain80, Cost80, Wide120 };
// Clock of the KX-TDA time column; Auto picks one from the seed.
enum class Clock { Auto, H24, H12 };
// HiPath output: long (blank-separated columns) or compressed (';' between fields).
enum class HiPathLayout { Auto, Long, Compressed };

struct Options {
    Format format = Format::PanasonicTda;
    std::size_t bytes = 64 * 1024; // stops at the last whole record that fits
    std::uint32_t seed = 1;
    int year = 2026, month = 1, day = 5; // date of the first call
    TdaLayout tdaLayout = TdaLayout::Auto;
    Clock clock = Clock::Auto;
    HiPathLayout hipathLayout = HiPathLayout::Auto;
    int pageLines = 60; // records per printed page (0: no page headers)
};

// Deterministic for equal options.
std::string generate(const Options& options);

} // namespace callgen
