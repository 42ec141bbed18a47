#pragma once
// One report: the ordered list of data blocks and the lines that pass the
// current filter.

#include "block.h"
#include "filter.h"
#include "totals.h"
#include "vorlib.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlib {

class Engine {
public:
    std::uint8_t insert(const char* path, std::int32_t position);
    // count files as the blocks at position, position + 1, ..., read side by
    // side; the same blocks and statuses as count inserts one after another.
    std::uint8_t insertMany(const char* const* paths, std::int32_t count, std::int32_t position,
                            std::uint8_t* statuses);
    std::uint8_t remove(std::int32_t position);
    // The last digits of external numbers shown as X, set before any block.
    std::uint8_t hideDigits(std::int32_t digits);
    // The tariff's text (nullptr: none), set before any block; message gets
    // what is wrong with it.
    std::uint8_t setTariff(const char* text, std::size_t size, bool every, std::string& message);
    std::uint8_t setTariffFile(const char* path, bool every, std::string& message);
    std::uint8_t filter(const char* text, std::int32_t* count);
    std::uint8_t line(char* buffer, std::int32_t index) const;

    // Sums and groups of the filter result (totals.cpp).
    std::uint8_t totals(std::int32_t first, std::int32_t count, Totals& out) const;
    std::uint8_t markedTotals(const std::uint8_t* marks, std::int32_t count, Totals& out) const;
    std::uint8_t group(std::int32_t by, std::int32_t* count);
    std::uint8_t groupAt(std::int32_t index, char* key, Totals& out) const;

    // Typed fields of a line of the filter result (fields.cpp).
    std::uint8_t fields(std::int32_t index, VRL_Fields& out) const;
    // The whole Numer of a line of the filter result (fields.cpp).
    std::uint8_t number(std::int32_t index, char* buffer) const;

private:
    // A line made of a block's first or last line, or of a record cut in two
    // between a block and the next one.
    struct Edge {
        bool present = false, isRecord = false;
        std::string text;
        std::string number; // a record's number longer than Numer
    };
    // The whole number of a stored or edge record longer than Numer; nullptr otherwise.
    const std::string* wholeNumber(std::uint32_t code) const;
    struct Slot {
        std::unique_ptr<Block> block;
        Edge first, last;
    };

    void relink();
    void matchBlock(std::uint32_t b, const Filter& f, RecordColumns& columns);
    void clearLines();

    std::vector<Slot> slots_;
    int hide_ = 0;
    std::unique_ptr<Tariff> tariff_;
    StoreRules rules() const { return {hide_, tariff_.get()}; }
    // Lines passing the filter, in report order, each a code that leads to its
    // text in constant time: a record is its chunk's number in chunks_ and its
    // row (kChunkShift bits); kRef | i is refs_[i], an other or edge line.
    static constexpr std::uint32_t kRef = 0x80000000u;
    static constexpr int kChunkShift = 16;
    static_assert(kRecordsPerChunk == 1 << kChunkShift);
    static constexpr std::uint32_t kMaxChunks = (kRef >> kChunkShift) - 1;
    struct Ref {
        std::uint32_t block;
        std::uint32_t what; // other line, or kEdge | 0 first / 1 last
    };
    static constexpr std::uint32_t kEdge = 0x80000000u;
    std::vector<std::uint32_t> codes_;
    std::vector<const Chunk*> chunks_;       // every block's chunks, in report order
    std::vector<std::uint32_t> chunkBlocks_; // the block of each of chunks_
    std::vector<Ref> refs_;
    std::vector<std::uint8_t> mask_;

    template <typename Rec, typename Other>
    void eachLine(std::size_t first, std::size_t last, const std::uint8_t* marks, Rec rec,
                  Other other) const;
    std::vector<Group> groups_; // of the last group(), until the lines change
};

// VRL_FilterLines (fields.cpp).
std::uint8_t filterLines(const char* filter, const char* const* lines, const std::uint8_t* isCall,
                         std::int32_t count, std::uint8_t* match);

} // namespace vorlib
