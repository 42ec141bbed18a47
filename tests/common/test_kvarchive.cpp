// Which names of the archive are day folders and readouts, and which spelling
// of the archive folder is taken.
#include "kvarchive.h"

#include <fstream>
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace fs = std::filesystem;

// Day names must be exactly eight digits forming a real date: 2024 and 2000 are leap years, while
// 1900 and 2026 are not. Year 0000 is refused and 0001 is accepted. Readout names need six digits
// as a valid hhmmss time with 00-23 hours and 00-59 minutes and seconds, then a DAT extension in
// any letter case, and nothing after it.
TEST(KvArchive, DayAndReadoutNames) {
    const struct {
        const char* name;
        bool day, readout;
    } cases[] = {
        {"20260105", true, false},        {"20240229", true, false},
        {"20000229", true, false},        {"19000229", false, false},
        {"20260229", false, false},       {"20261332", false, false},
        {"20260100", false, false},       {"00000101", false, false},
        {"00010101", true, false},        {"2026010", false, false},
        {"202601050", false, false},      {"2026-1-5", false, false},
        {"064439.DAT", false, true},      {"064439.dat", false, true},
        {"000000.Dat", false, true},      {"235959.DAT", false, true},
        {"240000.DAT", false, false},     {"126000.DAT", false, false},
        {"120060.DAT", false, false},     {"0644390.dat", false, false},
        {"06443.DAT", false, false},      {"064439 kopia.dat", false, false},
        {"064439.DAT.bak", false, false}, {"064439.DAX", false, false},
        {"06443a.DAT", false, false},     {"", false, false},
    };
    // Both predicates run on every name, so these cases also prove that no name counts as both a
    // day folder and a readout.
    for (const auto& c : cases) {
        EXPECT_EQ(kv::archive::isDayName(c.name), c.day) << c.name;
        EXPECT_EQ(kv::archive::isReadoutName(c.name), c.readout) << c.name;
    }
}

TEST(KvArchive, TheExactSpellingOfTheFolderWins) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    // With no archive folder present, find returns an empty path.
    EXPECT_TRUE(kv::archive::find(root).empty());
    fs::create_directory(root / "kolvex.arc");
    fs::create_directory(root / "Kolvex.Arc");
    // With only two mixed-case spellings present, the expected result is the Kolvex.Arc folder.
    EXPECT_EQ(kv::archive::find(root), root / "Kolvex.Arc");
    std::ofstream(root / "KOLVEX.ARC") << "";
    // The exact upper-case name is preferred even when it is a plain file rather than a folder.
    EXPECT_EQ(kv::archive::find(root), root / "KOLVEX.ARC");
    // An archive name that is a file lists nothing and is no failure.
    const kv::archive::Listing l = kv::archive::list(root / "KOLVEX.ARC");
    EXPECT_TRUE(l.readouts.empty() && l.unreadable.empty());
}
