#include "totals.h"

#include "engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vorlib {

namespace {

inline int digit(char c) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    return d < 10 ? static_cast<int>(d) : -1;
}

// A record cut in two between readouts is kept as report text only: its
// numbers are read from the fields, which hold no number when they are not
// all digits where the digits go ("**:**:**", blanks).
template <int W> std::int32_t span(const char* p) {
    std::int32_t v = 0;
    for (int i = 0; i < W; i += 3) {
        const int a = digit(p[i]), b = digit(p[i + 1]);
        if (a < 0 || b < 0)
            return 0;
        v = v * 60 + a * 10 + b;
    }
    return v;
}

// Right-aligned: whole part, decimal comma, two decimals; -1 for no cost.
std::int32_t grosze(const char* p) {
    constexpr int w = kColumns[Koszt].width;
    const int c1 = digit(p[w - 2]), c2 = digit(p[w - 1]);
    if (p[w - 3] != ',' || c1 < 0 || c2 < 0 || digit(p[w - 4]) < 0)
        return -1;
    std::int32_t whole = 0, scale = 1;
    for (int i = w - 4; i >= 0 && digit(p[i]) >= 0; --i, scale *= 10)
        whole += digit(p[i]) * scale;
    return whole * 100 + c1 * 10 + c2;
}

// One record: stored in a chunk, or kept as report text (a record cut in
// two between readouts), whose numbers are read from the text. The one
// place where totals read the report.
struct StoredRow {
    const Chunk* chunk;
    int row;
    // Followed by at least kChunkPadding readable bytes; not Numer.
    const char* field(Col c) const { return chunk->field(c, row); }
    std::int32_t side(Side s) const { return chunk->side(s, row); }
};
struct TextRow {
    const std::string& text;
    const char* field(Col c) const { return text.data() + kGeometry.linePos[c]; }
};
// Rows first .. first + n - 1 of one chunk, lines one after another; marks,
// if given, those of the run's lines (a zero mark leaves its line out).
struct StoredRun {
    const Chunk* chunk;
    int first, n;
    const std::uint8_t* marks;
};

// Runs are taken in pieces of this many rows, whose codes and side numbers
// stay in the first level cache.
constexpr int kPiece = 512;

// The codes of column f for rows first .. first + n - 1 (n <= kPiece).
void codesOf(const FieldCodes& f, int first, int n, std::uint16_t* out) {
    if (f.codeBytes == 1) {
        const std::uint8_t* c = f.codes + first;
        for (int k = 0; k < n; ++k)
            out[k] = c[k];
    } else {
        // Two-byte codes are little-endian words.
        std::memcpy(out, f.codes + 2 * static_cast<std::ptrdiff_t>(first),
                    2 * static_cast<std::size_t>(n));
    }
}

[[gnu::always_inline]] inline CallValues valuesOf(const StoredRow& r) {
    const std::int32_t talk = r.side(SideDuration), ring = r.side(SideRing),
                       cost = r.side(SideCost);
    CallValues v;
    v.talk = talk == kNone ? 0 : talk;
    v.ring = ring == kNone ? 0 : ring;
    v.hasCost = cost != kNone;
    v.cost = v.hasCost ? cost : 0;
    return v;
}
[[gnu::always_inline]] inline CallValues valuesOf(const TextRow& r) {
    const std::int32_t cost = grosze(r.field(Koszt));
    CallValues v;
    v.talk = span<kColumns[Czas].width>(r.field(Czas));
    v.ring = span<kColumns[Dzw].width>(r.field(Dzw));
    v.hasCost = cost >= 0;
    v.cost = v.hasCost ? cost : 0;
    return v;
}

// When a record was made: yyyymmdd and seconds since midnight, kNone where
// the report shows none.
[[gnu::always_inline]] inline std::pair<std::int32_t, std::int32_t> whenOf(const StoredRow& r) {
    return {r.side(SideDate), r.side(SideClock)};
}
inline std::pair<std::int32_t, std::int32_t> whenOf(const TextRow& r) {
    const char* d = r.field(Data); // dd-mm-yyyy
    const char* c = r.field(Godz); // hh:mm
    std::int32_t date = 0, clock = 0;
    for (const int at : {6, 7, 8, 9, 3, 4, 0, 1}) {
        if (digit(d[at]) < 0) {
            date = kNone;
            break;
        }
        date = date * 10 + digit(d[at]);
    }
    if (d[2] != '-' || d[5] != '-')
        date = kNone;
    if (digit(c[0]) < 0 || digit(c[1]) < 0 || c[2] != ':' || digit(c[3]) < 0 || digit(c[4]) < 0)
        clock = kNone;
    else
        clock = ((digit(c[0]) * 10 + digit(c[1])) * 60 + digit(c[3]) * 10 + digit(c[4])) * 60;
    return {date, clock};
}

// Monday 0 .. Sunday 6 of yyyymmdd (the proleptic Gregorian calendar); -1
// for no date.
int weekday(std::int32_t ymd) {
    if (ymd <= 0) // kNone too
        return -1;
    int y = ymd / 10000;
    const int m = ymd / 100 % 100, d = ymd % 100;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return -1;
    // Days since 1970-01-01 (a Thursday), counted from March as year start.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

[[gnu::always_inline]] inline void add(Totals& t, const CallValues& v) {
    ++t.lines;
    ++t.calls;
    t.talkSeconds += v.talk;
    t.ringSeconds += v.ring;
    t.cost += v.cost;
    t.noCost += !v.hasCost;
}

// A chunk's side numbers for sums: 0 for kNone, and which are kNone, by
// code; made once for the chunk's runs, so that a row's number is one look-up.
class SumTables {
public:
    void use(const Chunk* c) {
        if (c == chunk_)
            return;
        chunk_ = c;
        for (int i = 0; i < 3; ++i) {
            const FieldCodes& f = c->fields[static_cast<std::size_t>(kSideColumn[kSides[i]])];
            values_[i].resize(static_cast<std::size_t>(f.count));
            for (int k = 0; k < f.count; ++k)
                values_[i][static_cast<std::size_t>(k)] = f.sides[k] == kNone ? 0 : f.sides[k];
        }
        const FieldCodes& f = c->fields[Koszt];
        noCost_.resize(static_cast<std::size_t>(f.count));
        for (int k = 0; k < f.count; ++k)
            noCost_[static_cast<std::size_t>(k)] = f.sides[k] == kNone;
    }
    // By code: talk and ring seconds, cost, 1 for no cost.
    const std::int32_t* talk() const { return values_[0].data(); }
    const std::int32_t* ring() const { return values_[1].data(); }
    const std::int32_t* cost() const { return values_[2].data(); }
    const std::uint8_t* noCost() const { return noCost_.data(); }
    // The sums of a run of the chunk in use, a column at a time.
    void add(Totals& t, const StoredRun& run) const { addRun(t, run); }

private:
    static constexpr std::array<Side, 3> kSides = {SideDuration, SideRing, SideCost};
    static_assert(kSideColumn[SideDuration] == Czas && kSideColumn[SideRing] == Dzw &&
                  kSideColumn[SideCost] == Koszt);

    // Code of row k of a column of codes of type Code.
    template <typename Code> static Code codeAt(const std::uint8_t* codes, int k) {
        Code c;
        std::memcpy(&c, codes + sizeof c * static_cast<std::size_t>(k), sizeof c);
        return c;
    }
    template <typename F> static void withCode(const FieldCodes& f, F fn) {
        if (f.codeBytes == 1)
            fn(std::uint8_t{});
        else
            fn(std::uint16_t{});
    }
    const std::uint8_t* codes(const StoredRun& run, Col c) const {
        const FieldCodes& f = run.chunk->fields[c];
        return f.codes + static_cast<std::ptrdiff_t>(f.codeBytes) * run.first;
    }
    // Without marks a column at a time: a short loop of two loads a row.
    template <typename Code, typename T>
    static std::int64_t sum(const std::uint8_t* codes, const T* table, int n) {
        std::int64_t s = 0;
        for (int k = 0; k < n; ++k)
            s += table[codeAt<Code>(codes, k)];
        return s;
    }
    template <typename T> std::int64_t sum(const StoredRun& run, Col c, const T* table) const {
        std::int64_t s = 0;
        withCode(run.chunk->fields[c],
                 [&]<typename Code>(Code) { s = sum<Code>(codes(run, c), table, run.n); });
        return s;
    }
    // With marks the rows at once, each mark read once; marks mostly come
    // in stretches (lines picked by hand), so a branch skips the unmarked.
    template <typename A, typename B, typename C>
    void addMarked(Totals& t, const StoredRun& run) const {
        const std::uint8_t *talkCodes = codes(run, Czas), *ringCodes = codes(run, Dzw),
                           *costCodes = codes(run, Koszt);
        const std::int32_t *talk = values_[0].data(), *ring = values_[1].data(),
                           *cost = values_[2].data();
        const std::uint8_t* noCost = noCost_.data();
        std::int64_t lines = 0, talkSum = 0, ringSum = 0, costSum = 0, noCostSum = 0;
        for (int k = 0; k < run.n; ++k) {
            if (!run.marks[k])
                continue;
            const C cc = codeAt<C>(costCodes, k);
            ++lines;
            talkSum += talk[codeAt<A>(talkCodes, k)];
            ringSum += ring[codeAt<B>(ringCodes, k)];
            costSum += cost[cc];
            noCostSum += noCost[cc];
        }
        t.lines += lines;
        t.calls += lines;
        t.talkSeconds += talkSum;
        t.ringSeconds += ringSum;
        t.cost += costSum;
        t.noCost += noCostSum;
    }
    void addRun(Totals& t, const StoredRun& run) const {
        const Chunk& c = *run.chunk;
        if (run.marks) {
            withCode(c.fields[Czas], [&]<typename A>(A) {
                withCode(c.fields[Dzw], [&]<typename B>(B) {
                    withCode(c.fields[Koszt], [&]<typename C>(C) { addMarked<A, B, C>(t, run); });
                });
            });
            return;
        }
        t.lines += run.n;
        t.calls += run.n;
        t.talkSeconds += sum(run, Czas, values_[0].data());
        t.ringSeconds += sum(run, Dzw, values_[1].data());
        t.cost += sum(run, Koszt, values_[2].data());
        t.noCost += sum(run, Koszt, noCost_.data());
    }

    const Chunk* chunk_ = nullptr;
    std::array<std::vector<std::int32_t>, 3> values_;
    std::vector<std::uint8_t> noCost_;
};

void addLine(Totals& t, SumTables& tables, const StoredRun& run) {
    tables.use(run.chunk);
    tables.add(t, run);
}
void addLine(Totals& t, SumTables&, const TextRow& row) {
    add(t, valuesOf(row));
}

// Keys are the low bytes of little-endian words.
static_assert(std::endian::native == std::endian::little);
inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A group's key: the field's bytes, up to 16, as two words for hashing.
struct Key {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Key&) const = default;
};

// Key to group index: open addressing with the key kept in its slot, so a
// look-up that finds its group reads one slot.
class KeyTable {
public:
    // The sums of the key's group; groups are numbered as first seen, their
    // text is the field's bytes. The reference lasts until the next find.
    [[gnu::always_inline]] Totals& find(const Key& k, const char* text, int length) {
        return sums[static_cast<std::size_t>(index(k, text, length))];
    }
    // The number of the key's group.
    [[gnu::always_inline]] std::int32_t index(const Key& k, const char* text, int length) {
        const Slot* const slots = slots_.data();
        const std::size_t mask = mask_;
        std::size_t i = slotOf(k, shift_);
        for (;;) {
            const Slot& s = slots[i];
            if (s.group >= 0 && s.key == k)
                return s.group;
            if (s.group < 0)
                return add(i, k, text, length);
            i = (i + 1) & mask;
        }
    }

    std::vector<Totals> sums;
    std::vector<std::string> texts;

private:
    struct Slot {
        Key key;
        std::int32_t group = -1;
    };
    std::int32_t add(std::size_t i, const Key& k, const char* text, int length) {
        const auto g = static_cast<std::int32_t>(sums.size());
        slots_[i] = Slot{k, g};
        sums.emplace_back();
        texts.emplace_back(text, static_cast<std::size_t>(length));
        if (sums.size() * 4 > slots_.size())
            grow();
        return g;
    }
    // Multiplicative hashing: the product's top bits pick the slot.
    static std::size_t slotOf(const Key& k, int shift) {
        const std::uint64_t h = (k.a ^ std::rotl(k.b, 29)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> shift);
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        --shift_;
        for (const Slot& s : old) {
            if (s.group < 0)
                continue;
            std::size_t i = slotOf(s.key, shift_);
            while (slots_[i].group >= 0)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_ = std::vector<Slot>(256);
    std::size_t mask_ = 255;
    int shift_ = 64 - 8;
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

CallValues textValues(const char* line) {
    const std::string text(line, static_cast<std::size_t>(kGeometry.lineLength));
    return valuesOf(TextRow{text});
}

template <typename Rec, typename Other>
void Engine::eachLine(std::size_t first, std::size_t last, const std::uint8_t* marks, Rec rec,
                      Other other) const {
    for (std::size_t i = first; i < last; ++i) {
        if (marks && !marks[i])
            continue;
        const std::uint32_t code = codes_[i];
        if (!(code & kRef)) {
            // Lines of one chunk's rows one after another: one run (an
            // unfiltered report is all runs).
            const Chunk* c = chunks_[code >> kChunkShift];
            const int row = static_cast<int>(code & (kRecordsPerChunk - 1));
            const std::size_t end = std::min(last, i + static_cast<std::size_t>(c->n - row));
            std::size_t j = i + 1;
            while (j < end && codes_[j] == code + (j - i))
                ++j;
            rec(StoredRun{c, row, static_cast<int>(j - i), marks ? marks + i : nullptr});
            i = j - 1;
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
    SumTables tables;
    eachLine(
        static_cast<std::size_t>(first),
        static_cast<std::size_t>(first) + static_cast<std::size_t>(count), nullptr,
        [&](const auto& row) { addLine(t, tables, row); }, [&] { ++t.lines; });
    out = t;
    return 0;
}

std::uint8_t Engine::markedTotals(const std::uint8_t* marks, std::int32_t count,
                                  Totals& out) const {
    out = Totals();
    if (count < 0 || (!marks && count > 0))
        return 4;
    Totals t;
    SumTables tables;
    eachLine(
        0, std::min(static_cast<std::size_t>(count), codes_.size()), marks,
        [&](const auto& row) { addLine(t, tables, row); }, [&] { ++t.lines; });
    out = t;
    return 0;
}

std::uint8_t Engine::group(std::int32_t by, std::int32_t* count) {
    if (count)
        *count = 0;
    if (!count || by < 0 || by > static_cast<std::int32_t>(GroupBy::WeekHour))
        return 4;
    groups_.clear();
    const GroupBy g = static_cast<GroupBy>(by);
    if (g == GroupBy::WeekHour) {
        // 168 cells, and calls without a date or time apart; records of one
        // day follow each other, so the weekday is worked out once a day.
        std::array<Totals, 7 * 24> cells{};
        Totals none;
        std::int32_t lastDate = kNone;
        int day = -1;
        eachLine(
            0, codes_.size(), nullptr,
            [&](const auto& line) {
                const auto one = [&](const auto& row) {
                    const auto [date, clock] = whenOf(row);
                    if (date != lastDate) {
                        lastDate = date;
                        day = weekday(date);
                    }
                    const bool known = day >= 0 && clock >= 0 && clock < 86400; // kNone is negative
                    add(known ? cells[static_cast<std::size_t>(day) * 24 +
                                      static_cast<std::size_t>(clock / 3600)]
                              : none,
                        valuesOf(row));
                };
                if constexpr (std::is_same_v<std::decay_t<decltype(line)>, StoredRun>) {
                    for (int r = line.first; r < line.first + line.n; ++r)
                        one(StoredRow{line.chunk, r});
                } else {
                    one(line);
                }
            },
            [] {});
        if (none.calls)
            groups_.push_back({std::string(), none});
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!cells[i].calls)
                continue;
            const int day = static_cast<int>(i / 24), hour = static_cast<int>(i % 24);
            const char key[] = {static_cast<char>('1' + day), ' ',
                                static_cast<char>('0' + hour / 10),
                                static_cast<char>('0' + hour % 10), '\0'};
            groups_.push_back({key, cells[i]});
        }
        *count = static_cast<std::int32_t>(groups_.size());
        return 0;
    }
    KeyTable table;
    // The key's place is a constant for each way of grouping: masked loads.
    // Up to 16 bytes from the field's start: a chunk's distinct fields are
    // padded, and a report line goes on beyond Data, Wewn. and Linia.
    const auto collect = [&]<Col column, int from, int length>() {
        static_assert(length <= 16);
        const auto keyOf = [](const char* f) {
            Key k;
            k.a = load8(f) & (length >= 8 ? ~0ull : (1ull << (8 * length)) - 1);
            if constexpr (length > 8)
                k.b = load8(f + 8) & ((1ull << (8 * (length - 8))) - 1);
            return k;
        };
        // The group of each of a chunk's distinct fields, -1 until seen:
        // a run's rows find their group without hashing.
        const Chunk* chunk = nullptr;
        std::vector<std::int32_t> groupOf;
        std::uint16_t codes[kPiece], talkCodes[kPiece], ringCodes[kPiece], costCodes[kPiece];
        SumTables sums;
        eachLine(
            0, codes_.size(), nullptr,
            [&](const auto& line) {
                if constexpr (std::is_same_v<std::decay_t<decltype(line)>, StoredRun>) {
                    const FieldCodes& f = line.chunk->fields[column];
                    if (line.chunk != chunk) {
                        chunk = line.chunk;
                        groupOf.assign(static_cast<std::size_t>(f.count), -1);
                        sums.use(chunk);
                    }
                    const std::int32_t *talk = sums.talk(), *ring = sums.ring(),
                                       *cost = sums.cost();
                    const std::uint8_t* noCost = sums.noCost();
                    for (int at = 0; at < line.n; at += kPiece) {
                        const int n = std::min(kPiece, line.n - at), first = line.first + at;
                        codesOf(f, first, n, codes);
                        codesOf(chunk->fields[Czas], first, n, talkCodes);
                        codesOf(chunk->fields[Dzw], first, n, ringCodes);
                        codesOf(chunk->fields[Koszt], first, n, costCodes);
                        // Records of one day follow each other: their sums
                        // are kept at hand until the day changes. Extensions
                        // and lines take turns: their sums go straight to the
                        // group.
                        Totals day;
                        std::int32_t dayGroup = -1;
                        for (int k = 0; k < n; ++k) {
                            std::int32_t& g = groupOf[codes[k]];
                            if (g < 0) {
                                const char* text = chunk->field(column, first + k) + from;
                                g = table.index(keyOf(text), text, length);
                            }
                            Totals* to = &table.sums[static_cast<std::size_t>(g)];
                            if constexpr (column == Data) {
                                if (g != dayGroup) {
                                    if (dayGroup >= 0)
                                        table.sums[static_cast<std::size_t>(dayGroup)] += day;
                                    day = Totals();
                                    dayGroup = g;
                                }
                                to = &day;
                            }
                            ++to->lines;
                            ++to->calls;
                            to->talkSeconds += talk[talkCodes[k]];
                            to->ringSeconds += ring[ringCodes[k]];
                            to->cost += cost[costCodes[k]];
                            to->noCost += noCost[costCodes[k]];
                        }
                        if (dayGroup >= 0)
                            table.sums[static_cast<std::size_t>(dayGroup)] += day;
                    }
                } else {
                    const char* text = line.field(column) + from;
                    add(table.find(keyOf(text), text, length), valuesOf(line));
                }
            },
            [] {});
    };
    switch (g) {
    case GroupBy::Extension:
        collect.template operator()<Wewn, 0, kColumns[Wewn].width>();
        break;
    case GroupBy::Line:
        collect.template operator()<Linia, 0, kColumns[Linia].width>();
        break;
    case GroupBy::Day:
        collect.template operator()<Data, 0, kColumns[Data].width>();
        break;
    case GroupBy::Month: // mm-yyyy of dd-mm-yyyy
        collect.template operator()<Data, 3, kColumns[Data].width - 3>();
        break;
    case GroupBy::WeekHour:
        break;
    }
    std::vector<Group> groups(table.sums.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].key = std::move(table.texts[i]);
        groups[i].totals = table.sums[i];
    }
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
