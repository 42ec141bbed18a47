// Makes a Kolvar archive of generated readouts for the sync tests and
// benchmarks: KOLVEX.ARC/yyyymmdd/hhnnss.DAT, one readout a day.
//   mkarchive FOLDER DAYS BYTES [--format panasonic|avaya|siemens|mixed]
//             [--seed N] [--first YYYYMMDD] [--cut]
// --cut splits one stream of records at odd places, so that records are cut
// in two between readouts, as when a readout comes in the middle of a print.
#include "callgen.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int addDays(int yyyymmdd, int days) {
    std::tm t{};
    t.tm_year = yyyymmdd / 10000 - 1900;
    t.tm_mon = yyyymmdd / 100 % 100 - 1;
    t.tm_mday = yyyymmdd % 100 + days;
    t.tm_hour = 12;
    std::mktime(&t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: mkarchive FOLDER DAYS BYTES [--format F] [--seed N] [--first YYYYMMDD] "
                   "[--cut]\n",
                   stderr);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "KOLVEX.ARC";
    const int days = std::atoi(argv[2]);
    const std::size_t bytes = std::strtoul(argv[3], nullptr, 10);
    callgen::Options o;
    o.bytes = bytes;
    int first = 20250101;
    bool cut = false;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--format" && i + 1 < argc) {
            const std::string f = argv[++i];
            o.format = f == "avaya"     ? callgen::Format::AvayaSmdr
                       : f == "siemens" ? callgen::Format::SiemensHiPath
                       : f == "mixed"   ? callgen::Format::Mixed
                                        : callgen::Format::PanasonicTda;
        } else if (a == "--seed" && i + 1 < argc) {
            o.seed = static_cast<std::uint32_t>(std::atol(argv[++i]));
        } else if (a == "--first" && i + 1 < argc) {
            first = std::atoi(argv[++i]);
        } else if (a == "--cut") {
            cut = true;
        }
    }
    std::string carry;
    long calls = 0;
    for (int d = 0; d < days; ++d) {
        const int day = addDays(first, d);
        callgen::Options od = o;
        od.lastDate = day;
        od.seed = o.seed * 1000 + static_cast<std::uint32_t>(d);
        callgen::Summary s;
        std::string data = callgen::generate(od, &s);
        calls += s.calls;
        if (cut) {
            // The start of this readout goes to the end of the one before.
            data = carry + data;
            const std::size_t keep = data.size() - (data.size() / 7 + 13 * (d % 5) + 1);
            carry = data.substr(keep);
            if (d + 1 < days)
                data.resize(keep);
        }
        char name[32];
        std::snprintf(name, sizeof name, "%08d", day);
        const fs::path dir = folder / name;
        fs::create_directories(dir);
        std::snprintf(name, sizeof name, "%02d%02d%02d.DAT", 6 + d % 12, (d * 7) % 60,
                      (d * 13) % 60);
        std::ofstream(dir / name, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::printf("%ld\n", calls);
    return 0;
}
