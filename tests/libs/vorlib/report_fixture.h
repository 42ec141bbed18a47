#pragma once
// An engine handle with readout files written from inline text.

#include "vorlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle = VRL_Open();
        ASSERT_NE(handle, 0);
        dir = std::filesystem::temp_directory_path() /
              ("vorlib_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        VRL_Close(handle);
        std::filesystem::remove_all(dir);
    }

    // A readout file, in the subfolder (an archive day folder yyyymmdd) if given.
    std::string file(const std::string& bytes, const std::string& folder = "") {
        const auto where = folder.empty() ? dir : dir / folder;
        std::filesystem::create_directories(where);
        const auto path = (where / ("r" + std::to_string(files++) + ".dat")).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A readout file outside the archive, last changed at noon of the day yyyymmdd.
    std::string fileChangedOn(const std::string& bytes, int yyyymmdd) {
        std::string path = file(bytes);
        std::tm t{};
        t.tm_year = yyyymmdd / 10000 - 1900;
        t.tm_mon = yyyymmdd / 100 % 100 - 1;
        t.tm_mday = yyyymmdd % 100;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        const struct utimbuf times { when, when };
        EXPECT_EQ(::utime(path.c_str(), &times), 0);
        return path;
    }
    uint8_t insert(const std::string& bytes, int32_t position, const std::string& folder = "") {
        std::string path = file(bytes, folder);
        return VRL_InsertDataBlock(handle, path.data(), position);
    }
    int32_t filter(std::string text) {
        text.resize(256, ' '); // as the viewer passes it
        int32_t count = -1;
        EXPECT_EQ(VRL_Filter(handle, text.data(), &count), VRL_OK);
        return count;
    }
    std::string line(int32_t index) {
        char buf[VRL_LINE_SIZE + 1] = {};
        if (VRL_GetReportLine(handle, buf, index) != VRL_OK)
            return "<none>";
        return std::string(buf, strnlen(buf, VRL_LINE_SIZE));
    }
    std::vector<std::string> lines(const std::string& text = "") {
        std::vector<std::string> out;
        const int32_t n = filter(text);
        for (int32_t i = 0; i < n; ++i)
            out.push_back(line(i));
        return out;
    }
    // Filter text with `run` starting at column `at`.
    static std::string at(int column, const std::string& run, std::string base = "") {
        if (base.size() < static_cast<std::size_t>(column))
            base.resize(static_cast<std::size_t>(column), ' ');
        base.replace(static_cast<std::size_t>(column), run.size(), run);
        return base;
    }

    int32_t handle = 0;
    std::filesystem::path dir;
    int files = 0;
};

// Report columns, as the headings line gives them.
namespace col {
constexpr int Data = 0, Godz = 11, Wewn = 20, Linia = 27, Kier = 33, Numer = 39, Dzw = 66,
              Czas = 72, Koszt = 81, Konto = 91, Kod = 102;
}

// A report line from its eleven fields, Data to Kod (cost right-aligned).
inline std::string row(std::vector<std::string> f) {
    static const int widths[] = {10, 8, 6, 5, 5, 26, 5, 8, 9, 10, 3};
    std::string out;
    for (std::size_t i = 0; i < 11; ++i) {
        std::string v = i < f.size() ? f[i] : "";
        const std::size_t w = static_cast<std::size_t>(widths[i]);
        v = i == 8 ? std::string(w - v.size(), ' ') + v : v + std::string(w - v.size(), ' ');
        out += (i ? " " : "") + v;
    }
    return out;
}
