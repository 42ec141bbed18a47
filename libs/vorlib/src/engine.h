#pragma once
// One report: the ordered list of data blocks and the lines that pass the
// current filter.

#include "block.h"
#include "filter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlib {

class Engine {
public:
    std::uint8_t insert(const char* path, std::int32_t position);
    std::uint8_t remove(std::int32_t position);
    std::uint8_t filter(const char* text, std::int32_t* count);
    std::uint8_t line(char* buffer, std::int32_t index) const;

    std::size_t blockCount() const { return slots_.size(); }

private:
    // A line made of a block's first or last line, or of a record cut in two
    // between a block and the next one.
    struct Edge {
        bool present = false, isRecord = false;
        std::string text;
    };
    struct Slot {
        std::unique_ptr<Block> block;
        Edge first, last;
    };

    void relink();
    void matchBlock(std::uint32_t b, const Filter& f);

    std::vector<Slot> slots_;
    // Lines passing the filter: per block, a code each (record number, or
    // kOther | other line, or kEdge | 0 first / 1 last), in report order.
    static constexpr std::uint32_t kOther = 0x80000000u, kEdge = 0x40000000u;
    std::vector<std::uint32_t> codes_;
    std::vector<std::uint32_t> blockStart_; // first code of each block, and the end
    std::vector<std::uint8_t> mask_;
};

} // namespace vorlib
