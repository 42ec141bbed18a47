// Records are stored in compact codes; everything read from them must be
// what the record's own text gives. Two references that do not go through
// the store: a line loaded as a readout's first line (made straight from the
// parsed record), and the filter run over report lines as text.
#include "callgen.h"
#include "report_fixture.h"

#include <algorithm>

namespace {

using callgen::Format, callgen::TdaLayout, callgen::Clock, callgen::HiPathLayout,
    callgen::DateOrder;

struct Variant {
    const char* name;
    callgen::Options options;
};

std::vector<Variant> variants() {
    std::vector<Variant> out;
    const auto panasonic = [](TdaLayout l, Clock c) {
        callgen::Options o;
        o.tdaLayout = l;
        o.clock = c;
        o.dateOrder = DateOrder::DMY; // a readout's first line alone is read day first
        return o;
    };
    out.push_back({"Panasonic A", panasonic(TdaLayout::Plain80, Clock::H24)});
    out.push_back({"Panasonic B 12h", panasonic(TdaLayout::Cost80, Clock::H12)});
    out.push_back({"Panasonic C", panasonic(TdaLayout::Wide120, Clock::H24)});
    out.push_back({"KX-TD", panasonic(TdaLayout::KxTd, Clock::H12)});
    out.push_back({"KX-TA", panasonic(TdaLayout::KxTa, Clock::H24)});
    for (HiPathLayout h : {HiPathLayout::Long, HiPathLayout::Compressed, HiPathLayout::Compressed80,
                           HiPathLayout::GetAccount}) {
        callgen::Options o;
        o.format = Format::SiemensHiPath;
        o.hipathLayout = h;
        out.push_back({"HiPath", o});
    }
    callgen::Options ipo;
    ipo.format = Format::AvayaSmdr;
    out.push_back({"IP Office", ipo});
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        out.push_back(text.substr(at, end + 1 - at));
    }
    return out;
}

// Every line of a generated readout, loaded as one block, reads as the same
// line loaded as the first line of a block of its own; with digits of
// numbers hidden too.
TEST_F(ReportTest, StoredRecordsReadAsTheirLinesAlone) {
    for (int hide : {0, 4})
        for (const Variant& v : variants()) {
            SCOPED_TRACE(std::string(v.name) + " hide " + std::to_string(hide));
            ASSERT_EQ(VRL_HideDigits(handle, hide), VRL_OK);
            callgen::Options o = v.options;
            o.bytes = 30000;
            o.seed = 5;
            o.lastDate = 20260301;
            const std::string readout = callgen::generate(o);
            const std::string folder = "20260301";
            ASSERT_EQ(insert(readout, 0, folder), VRL_OK);
            const auto whole = lines();
            ASSERT_GT(whole.size(), 200u);
            ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);

            std::vector<std::string> paths;
            for (const std::string& l : splitLines(readout))
                paths.push_back(file(l, folder));
            std::vector<char*> ptrs;
            for (std::string& p : paths)
                ptrs.push_back(p.data());
            // Some lines are page headers only: no data, no line.
            VRL_InsertDataBlocks(handle, ptrs.data(), static_cast<int32_t>(ptrs.size()), 0,
                                 nullptr);
            EXPECT_EQ(lines(), whole);
            for (std::size_t i = 0; i < ptrs.size(); ++i)
                ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
        }
}

// Every kind of filter run on every column, over generated readouts of each
// exchange family, passes the lines the same filter passes over the report
// as text, in order; with digits of numbers hidden too.
TEST_F(ReportTest, FiltersOnStoredRecordsMatchFiltersOverTheirText) {
    const int columns[] = {col::Data, col::Godz, col::Wewn,  col::Linia, col::Kier, col::Numer,
                           col::Dzw,  col::Czas, col::Koszt, col::Konto, col::Kod};
    const char* runs[] = {"1",    "0",      "2?",        "?5",          "A",     "!1",
                          "!0?",  ">1",     "<5",        ">100",        "<A",    "!>3",
                          "!<20", ">12:00", "<00:01:00", ">15-02-2026", ">0,50", "<1,00",
                          ">-1",  "-",      ":",         ">A",          "*",     "!*"};
    std::vector<std::string> filters;
    for (int c : columns)
        for (const char* r : runs) {
            filters.push_back(at(c, r));
            filters.push_back(at(c + 2, r)); // inside the column
        }
    filters.push_back(at(col::Wewn, "1", at(col::Czas, ">00:01:00")));
    filters.push_back(at(col::Numer, "0", at(col::Data, "0?")));
    filters.push_back(at(col::Kod - 3, "? ?")); // over the blank between columns
    filters.push_back(at(110, "X"));            // past the line
    filters.push_back(at(0, "!>01-01-2000"));

    std::vector<Variant> all = variants();
    callgen::Options mixed;
    mixed.format = Format::Mixed;
    all.push_back({"Mixed", mixed});
    for (int hide : {0, 4})
        for (const Variant& v : all) {
            SCOPED_TRACE(std::string(v.name) + " hide " + std::to_string(hide));
            ASSERT_EQ(VRL_HideDigits(handle, hide), VRL_OK);
            callgen::Options o = v.options;
            o.bytes = 200000;
            o.seed = 9;
            o.lastDate = 20260301;
            ASSERT_EQ(insert(callgen::generate(o), 0, "20260301"), VRL_OK);
            const auto report = lines();
            std::vector<const char*> text;
            std::vector<uint8_t> isCall;
            for (std::size_t i = 0; i < report.size(); ++i) {
                text.push_back(report[i].c_str());
                VRL_Fields f{};
                ASSERT_EQ(VRL_GetFields(handle, static_cast<int32_t>(i), &f), VRL_OK);
                isCall.push_back(static_cast<uint8_t>(f.isCall));
            }
            for (const std::string& f : filters) {
                std::vector<uint8_t> match(report.size());
                ASSERT_EQ(VRL_FilterLines(f.c_str(), text.data(), isCall.data(),
                                          static_cast<int32_t>(report.size()), match.data()),
                          VRL_OK);
                std::vector<std::string> expected;
                for (std::size_t i = 0; i < report.size(); ++i)
                    if (match[i])
                        expected.push_back(report[i]);
                EXPECT_EQ(lines(f), expected) << "[" << f << "]";
            }
            ASSERT_EQ(VRL_RemoveDataBlock(handle, 0), VRL_OK);
        }
}

} // namespace
