#pragma once
// Generator of call records as the exchanges' manuals lay them out (CR LF):
// every print pattern and option of Panasonic, Avaya IP Office and
// Siemens/Unify HiPath/Hicom, with their page titles, notices and log-in
// lines. The emulator fills its memory with it and the engine's tests and
// benchmarks load what it makes, so both sides see the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace callgen {

enum class Format {
    PanasonicTda, // KX-TDA/TDE/NS and the older KX-TD/TA/TES
    AvayaSmdr,    // IP Office SMDR CSV
    SiemensHiPath,
    Mixed, // runs of each, as several exchanges would give
};

// Panasonic print layouts; Auto picks one from the seed.
enum class TdaLayout {
    Auto,
    Plain80, // pattern A: 80 columns, ring, no charge
    Cost80,  // pattern B: with charge, one separator left out
    Wide120, // pattern C: 120 columns
    KxTd,    // older KX-TD: end time, account code
    KxTa,    // older KX-TA/TES: start time, '*' for transferred, "< incoming >"
};
// Clock of the Panasonic time column; Auto picks one from the seed.
enum class Clock { Auto, H24, H12 };
// Panasonic date order nn/nn/nn; Auto picks one from the seed (one per readout).
enum class DateOrder { Auto, DMY, MDY, YMD, YDM };
// HiPath/Hicom output; Auto picks one from the seed.
enum class HiPathLayout {
    Auto,
    Long,         // blank-separated columns, page header and form feed
    Compressed,   // Hicom 150 E / HiPath 3000: 112 characters, no separators
    Compressed80, // Hicom 100 E: 80 characters
    GetAccount,   // 109 characters
};

struct Options {
    Format format = Format::PanasonicTda;
    std::size_t bytes = 64 * 1024; // stops at the last whole record that fits
    std::uint32_t seed = 1;
    // Date of the last call, yyyymmdd; 0: today (local time). The calls run
    // up to it, as in a readout taken that day.
    int lastDate = 0;
    TdaLayout tdaLayout = TdaLayout::Auto;
    Clock clock = Clock::Auto;
    DateOrder dateOrder = DateOrder::Auto;
    HiPathLayout hipathLayout = HiPathLayout::Auto;
    int pageLines = 60; // lines per printed page (0: no page titles)
    // Lines that are no calls: log-in/out and hotel lines, ringing notices,
    // clock-change marks.
    bool extras = true;
};

// What a generated readout holds.
struct Summary {
    long calls = 0;   // call records: each becomes a report line
    long others = 0;  // data lines that are no calls (kept as they came)
    int lastDate = 0; // yyyymmdd of the last record
};

// Deterministic for equal options (and, with lastDate 0, the same day).
std::string generate(const Options& options, Summary* summary = nullptr);

} // namespace callgen
