#pragma once
// What a call cost where the exchange does not say: a tariff of number
// prefixes, applied to each record as it is stored, so that every line,
// filter, total and field shows the same cost.

#include "layout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlib {

// The largest computed cost a Koszt field shows beside its mark, in grosze.
inline constexpr std::int32_t kMostComputed = 9999999;

class Tariff {
public:
    // Reads the tariff file's text (UTF-8, or Windows-1250 as a spreadsheet
    // saves it). False for a bad line, message (Windows-1250) naming it;
    // nothing of the text is kept then.
    bool read(std::string_view text, std::string& message);

    // every: price every outgoing call, a printed cost too.
    void priceEvery(bool every) { every_ = every; }

    // Prices a call record just parsed, its digits not yet hidden: an
    // outgoing call whose cost is missing or zero (any, with priceEvery)
    // gets the tariff's, marked. Other records stay as they are.
    void price(Record& rec) const;

    // The cost in grosze of a call to number (as printed: the access code
    // and other characters are dealt with here) of talk seconds; -1 when
    // no prefix of the tariff prices it.
    std::int64_t cost(std::string_view number, std::int32_t talk) const;

private:
    // Money in ten-thousandths of a zloty: prices per minute have more
    // places than the grosz.
    struct Rate {
        std::int64_t fee = 0, perMinute = 0;
        std::int32_t first = 1, next = 1; // seconds
    };
    // A cache line each: a node's number times 64 is its place.
    struct alignas(64) Node {
        std::int32_t child[10];
        std::int32_t rate = -1;
    };
    [[gnu::always_inline]] std::int32_t rateOf(std::string_view number) const;
    std::int64_t costOf(const Rate& r, std::int32_t talk) const;

    std::vector<Node> nodes_; // a digit trie; the root's rate is '*'
    std::vector<Rate> rates_;
    // An access code of up to 8 characters, as the low bytes of a word.
    struct Access {
        std::uint64_t word = 0, mask = 0;
        std::size_t size = 0;
    };
    std::vector<Access> access_;  // longest first
    std::int64_t unitPrice_ = -1; // of a charge unit; -1: none declared
    bool every_ = false;
};

// What is applied to records as they are stored: the tariff first (it needs
// the number's digits), then the digits hidden.
struct StoreRules {
    int hide = 0;
    const Tariff* tariff = nullptr;
};

} // namespace vorlib
