#include "totals.h"

#include "engine.h"

#include <algorithm>
#include <cstring>

namespace vorlib {

namespace {

inline int digit(char c) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    return d < 10 ? static_cast<int>(d) : -1;
}

// Two-digit fields with one separator between them (mm:ss, hh:mm:ss);
// anything else, a blank field among them, counts as no time.
template <int W> std::int32_t span(const char* p) {
    std::int32_t v = 0;
    bool ok = true;
    for (int i = 0; i < W; i += 3) {
        const int a = digit(p[i]), b = digit(p[i + 1]);
        ok &= (a | b) >= 0;
        v = v * 60 + a * 10 + b;
    }
    return ok ? v : 0;
}

// One field of a record: stored in a chunk, or kept as report text (a record
// cut in two between readouts). The one place where totals read the report.
struct StoredRow {
    const Chunk& chunk;
    int row;
    const char* field(Col c) const { return chunk.column(c) + row * kColumns[c].width; }
};
struct TextRow {
    const std::string& text;
    const char* field(Col c) const { return text.data() + kGeometry.linePos[c]; }
};

template <typename Row> CallValues valuesOf(const Row& r) {
    return callValues(r.field(Czas), r.field(Dzw), r.field(Koszt));
}

void add(Totals& t, const CallValues& v) {
    ++t.lines;
    ++t.calls;
    t.talkSeconds += v.talk;
    t.ringSeconds += v.ring;
    t.cost += v.cost;
    t.noCost += !v.hasCost;
}

// A group's key: the field's bytes, up to 16, as two words for hashing.
struct Key {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Key&) const = default;
};

struct KeySpec {
    Col column;
    int from, length; // bytes of the field that make the key
};
KeySpec keySpec(GroupBy by) {
    switch (by) {
    case GroupBy::Extension:
        return {Wewn, 0, kColumns[Wewn].width};
    case GroupBy::Line:
        return {Linia, 0, kColumns[Linia].width};
    case GroupBy::Day:
        return {Data, 0, kColumns[Data].width};
    case GroupBy::Month:
        return {Data, 3, kColumns[Data].width - 3};
    }
    return {Wewn, 0, 0};
}
static_assert(kColumns[Data].width <= 16 && kColumns[Wewn].width <= 16 &&
              kColumns[Linia].width <= 16);

// Open addressing over the keys seen, with the last key remembered: records
// of one day or one extension often follow each other.
class KeyTable {
public:
    KeyTable() : slots_(64, -1) {}

    // The group of the key; new groups are appended to `groups`.
    Group& find(const Key& k, const char* text, int length, std::vector<Group>& groups,
                std::vector<Key>& keys) {
        if (last_ >= 0 && keys[static_cast<std::size_t>(last_)] == k)
            return groups[static_cast<std::size_t>(last_)];
        std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(k) & mask;
        while (slots_[i] >= 0) {
            if (keys[static_cast<std::size_t>(slots_[i])] == k) {
                last_ = slots_[i];
                return groups[static_cast<std::size_t>(last_)];
            }
            i = (i + 1) & mask;
        }
        last_ = static_cast<std::int32_t>(groups.size());
        slots_[i] = last_;
        keys.push_back(k);
        Group g;
        g.key.assign(text, static_cast<std::size_t>(length));
        groups.push_back(std::move(g));
        if (groups.size() * 2 > slots_.size())
            grow(keys);
        return groups[static_cast<std::size_t>(last_)];
    }

private:
    static std::size_t hash(const Key& k) {
        std::uint64_t h = (k.a ^ (k.b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
    void grow(const std::vector<Key>& keys) {
        slots_.assign(slots_.size() * 2, -1);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t g = 0; g < keys.size(); ++g) {
            std::size_t i = hash(keys[g]) & mask;
            while (slots_[i] >= 0)
                i = (i + 1) & mask;
            slots_[i] = static_cast<std::int32_t>(g);
        }
    }
    std::vector<std::int32_t> slots_;
    std::int32_t last_ = -1;
};

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return digit(c) >= 0; });
}

// Order of the keys: dates in time order; numbers as numbers, before other
// text; text by its bytes. The empty key (no extension, no line) first.
std::string sortKey(GroupBy by, const std::string& key) {
    if (by == GroupBy::Day && key.size() == 10)
        return key.substr(6, 4) + key.substr(3, 2) + key.substr(0, 2) + '\0' + key;
    if (by == GroupBy::Month && key.size() == 7)
        return key.substr(3, 4) + key.substr(0, 2) + '\0' + key;
    if ((by == GroupBy::Extension || by == GroupBy::Line) && allDigits(key)) {
        const std::size_t nz = std::min(key.find_first_not_of('0'), key.size() - 1);
        // Length first, then the digits: numeric order; leading zeros break ties.
        return std::string(1, static_cast<char>('0' + (key.size() - nz))) + key.substr(nz) + key;
    }
    return key.empty() ? std::string() : "\xFF" + key;
}

} // namespace

CallValues callValues(const char* czas, const char* dzw, const char* koszt) {
    CallValues v;
    v.talk = span<kColumns[Czas].width>(czas);
    v.ring = span<kColumns[Dzw].width>(dzw);
    // Right-aligned: whole part, decimal comma, two decimals; blanks when the
    // exchange gave no cost.
    constexpr int w = kColumns[Koszt].width;
    const int c1 = digit(koszt[w - 2]), c2 = digit(koszt[w - 1]);
    if (koszt[w - 3] != ',' || (c1 | c2) < 0)
        return v;
    std::int32_t whole = 0, scale = 1;
    for (int i = w - 4; i >= 0 && digit(koszt[i]) >= 0; --i, scale *= 10)
        whole += digit(koszt[i]) * scale;
    v.cost = whole * 100 + c1 * 10 + c2;
    v.hasCost = true;
    return v;
}

template <typename Rec, typename Other>
void Engine::eachLine(std::size_t first, std::size_t last, const std::uint8_t* marks, Rec rec,
                      Other other) const {
    for (std::size_t i = first; i < last; ++i) {
        if (marks && !marks[i])
            continue;
        const std::uint32_t code = codes_[i];
        if (!(code & kRef)) {
            rec(StoredRow{*chunks_[code >> kChunkShift],
                          static_cast<int>(code & (kRecordsPerChunk - 1))});
            continue;
        }
        const Ref& r = refs_[code & ~kRef];
        if (r.what & kEdge) {
            const Slot& s = slots_[r.block];
            const Edge& e = (r.what & 1) ? s.last : s.first;
            if (e.isRecord && e.text.size() == static_cast<std::size_t>(kGeometry.lineLength)) {
                rec(TextRow{e.text});
                continue;
            }
        }
        other();
    }
}

std::uint8_t Engine::totals(std::int32_t first, std::int32_t count, Totals& out) const {
    out = Totals();
    if (first < 0 || count < 0 || static_cast<std::size_t>(first) > codes_.size() ||
        static_cast<std::size_t>(count) > codes_.size() - static_cast<std::size_t>(first))
        return 4;
    Totals t;
    eachLine(
        static_cast<std::size_t>(first), static_cast<std::size_t>(first + count), nullptr,
        [&](const auto& row) { add(t, valuesOf(row)); }, [&] { ++t.lines; });
    out = t;
    return 0;
}

std::uint8_t Engine::markedTotals(const std::uint8_t* marks, std::int32_t count,
                                  Totals& out) const {
    out = Totals();
    if (count < 0 || (!marks && count > 0))
        return 4;
    Totals t;
    eachLine(
        0, std::min(static_cast<std::size_t>(count), codes_.size()), marks,
        [&](const auto& row) { add(t, valuesOf(row)); }, [&] { ++t.lines; });
    out = t;
    return 0;
}

std::uint8_t Engine::group(std::int32_t by, std::int32_t* count) {
    if (count)
        *count = 0;
    if (!count || by < 0 || by > static_cast<std::int32_t>(GroupBy::Month))
        return 4;
    groups_.clear();
    const GroupBy g = static_cast<GroupBy>(by);
    const KeySpec spec = keySpec(g);
    std::vector<Group> groups;
    std::vector<Key> keys;
    KeyTable table;
    eachLine(
        0, codes_.size(), nullptr,
        [&](const auto& row) {
            const char* f = row.field(spec.column) + spec.from;
            char bytes[16] = {};
            std::memcpy(bytes, f, static_cast<std::size_t>(spec.length));
            Key k;
            std::memcpy(&k.a, bytes, 8);
            std::memcpy(&k.b, bytes + 8, 8);
            add(table.find(k, f, spec.length, groups, keys).totals, valuesOf(row));
        },
        [] {});
    std::vector<std::pair<std::string, std::size_t>> order(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].key = trimmed(groups[i].key);
        order[i] = {sortKey(g, groups[i].key), i};
    }
    std::sort(order.begin(), order.end());
    groups_.reserve(groups.size());
    for (const auto& o : order) {
        Group& from = groups[o.second];
        // Fields that differ only in blanks show the same key: one group.
        if (!groups_.empty() && groups_.back().key == from.key)
            groups_.back().totals += from.totals;
        else
            groups_.push_back(std::move(from));
    }
    *count = static_cast<std::int32_t>(groups_.size());
    return 0;
}

std::uint8_t Engine::groupAt(std::int32_t index, char* key, Totals& out) const {
    out = Totals();
    if (!key || index < 0 || static_cast<std::size_t>(index) >= groups_.size())
        return 4;
    const Group& g = groups_[static_cast<std::size_t>(index)];
    std::memcpy(key, g.key.c_str(), g.key.size() + 1); // at most 16 bytes and the NUL
    out = g.totals;
    return 0;
}

} // namespace vorlib
