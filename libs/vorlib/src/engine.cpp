/*
 * Keeps a report as an ordered list of slots, each owning a loaded Block plus the two edge lines
 * built from its head and tail. insert, insertMany and remove change the slots and then call
 * relink, which rebuilds every edge and clears the last filter result, so filter must run again
 * before line or the totals read it. filter sends each slot through matchBlock, which appends one
 * uint32 code per passing line to codes_ in report order, and line turns a code back into text.
 * hideDigits and setTariff are refused once any slot exists.
 */
#include "engine.h"

#include "parse.h"
#include "vorlib.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>

namespace vorlib {

std::uint8_t Engine::insert(const char* path, std::int32_t position) {
    // position may equal slots_.size(), which appends after the last block.
    if (!path || position < 0 || static_cast<std::size_t>(position) > slots_.size())
        return VRL_ERR_ARGUMENT;
    Slot slot;
    slot.block = std::make_unique<Block>();
    // A single file is loaded with 0 as the third argument, as insertMany does when it loads only
    // one.
    const std::uint8_t status = loadBlock(path, *slot.block, 0, rules());
    releaseLoadScratch();
    // A readout that failed to load still takes its place, empty, so that
    // the caller's positions stay those of the engine.
    slots_.insert(slots_.begin() + position, std::move(slot));
    relink();
    return status;
}

// Every path is checked before any load, so a null entry returns VRL_ERR_ARGUMENT with nothing
// inserted.
std::uint8_t Engine::insertMany(const char* const* paths, std::int32_t count, std::int32_t position,
                                std::uint8_t* statuses) {
    if (!paths || count < 0 || position < 0 || static_cast<std::size_t>(position) > slots_.size())
        return VRL_ERR_ARGUMENT;
    for (std::int32_t i = 0; i < count; ++i)
        if (!paths[i])
            return VRL_ERR_ARGUMENT;
    const auto n = static_cast<std::size_t>(count);
    std::vector<Slot> loaded(n);
    for (Slot& s : loaded)
        s.block = std::make_unique<Block>();
    std::vector<std::uint8_t> status(n, VRL_OK);
    // A file to a thread at a time, each read whole by its thread: a readout
    // of a day is too small to be split, and its pages are all fresh either way.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each thread claims the next index with fetch_add, so every file is loaded by exactly one
        // thread and no two threads touch the same status or block.
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            try {
                // An exception leaves that file's block empty and its status VRL_ERR_MEMORY; the
                // other files still load.
                status[i] = loadBlock(paths[i], *loaded[i].block, n > 1 ? 1 : 0, rules());
            } catch (...) {
                *loaded[i].block = Block();
                status[i] = VRL_ERR_MEMORY;
            }
        }
    };
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread is itself a worker, so only workers - 1 threads are started. Example: 3
    // files on 8 CPUs give 3 workers, that is 2 new threads plus this one.
    const std::size_t workers = std::min<std::size_t>({n, cpus, 16});
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads: the rest is read here
        }
    }
    work();
    releaseLoadScratch();
    for (std::thread& t : threads)
        t.join();
    // Slots are inserted only after every thread has joined, so no worker is still writing to
    // loaded.
    slots_.insert(slots_.begin() + position, std::make_move_iterator(loaded.begin()),
                  std::make_move_iterator(loaded.end()));
    relink();
    // first keeps the first status that is not VRL_OK, in file order: statuses {OK, OPEN, DISK}
    // return OPEN.
    std::uint8_t first = VRL_OK;
    for (std::size_t i = 0; i < n; ++i) {
        if (statuses)
            statuses[i] = status[i];
        if (first == VRL_OK)
            first = status[i];
    }
    return first;
}

std::uint8_t Engine::hideDigits(std::int32_t digits) {
    // Blocks loaded before would keep their digits: one report, one rule.
    if (!slots_.empty() || digits < 0 || digits > VRL_MOST_HIDDEN)
        return VRL_ERR_ARGUMENT;
    hide_ = digits;
    return VRL_OK;
}

std::uint8_t Engine::setTariff(const char* text, std::size_t size, bool every,
                               std::string& message) {
    if (!slots_.empty()) {
        message = "Taryf\xEA ustawia si\xEA przed wczytaniem odczyt\xF3w.";
        return VRL_ERR_ARGUMENT;
    }
    if (!text) {
        tariff_.reset();
        message.clear();
        return VRL_OK;
    }
    auto t = std::make_unique<Tariff>();
    t->priceEvery(every);
    // On a failed read t is dropped, so the tariff set before stays in force; message holds what
    // read reported.
    if (!t->read(std::string_view(text, size), message))
        return VRL_ERR_TARIFF;
    tariff_ = std::move(t);
    return VRL_OK;
}

std::uint8_t Engine::setTariffFile(const char* path, bool every, std::string& message) {
    // A null or empty path removes the tariff; setTariff still refuses this once blocks are
    // loaded.
    if (!path || !*path)
        return setTariff(nullptr, 0, every, message);
    if (!slots_.empty())
        return setTariff("", 0, every, message);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        message = "Nie mo\xBFna otworzy\xE6 pliku taryfy.";
        return VRL_ERR_OPEN;
    }
    // A tariff is a few hundred lines; more than this is no tariff.
    constexpr std::size_t kMost = 4u << 20;
    std::string text;
    char buf[65536];
    std::size_t got;
    // Reading stops once text has grown past kMost, at most one buffer beyond it. A file of
    // exactly kMost bytes ends with size equal to kMost and is accepted.
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMost)
        text.append(buf, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        message = "B\xB3\xB9\x64 odczytu pliku taryfy.";
        return VRL_ERR_DISK;
    }
    if (text.size() > kMost) {
        message = "Plik taryfy jest za du\xBFy.";
        return VRL_ERR_TARIFF;
    }
    return setTariff(text.data(), text.size(), every, message);
}

std::uint8_t Engine::remove(std::int32_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= slots_.size())
        return VRL_ERR_ARGUMENT;
    // Blocks after position shift down by one, as the caller's positions do.
    slots_.erase(slots_.begin() + position);
    relink();
    return VRL_OK;
}

// Rebuilds first and last of every slot from the head and tail of its block. Where a block has a
// tail and the next has a head that together make one record, the joined line becomes the next
// slot's first. The last slot's tail has no next block and is handled after the loop.
void Engine::relink() {
    // Lines address the old blocks: they are gone until the next filter.
    clearLines();
    // Releases the capacity left by the previous filter result.
    codes_.shrink_to_fit();
    for (Slot& s : slots_)
        s.first = s.last = Edge();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        const Block& b = *s.block;
        bool headUsed = false;
        if (i > 0) {
            Slot& prev = slots_[i - 1];
            const Block& p = *prev.block;
            if (p.hasTail) {
                // A record cut in two: the end of one readout, the start of the next.
                Record rec;
                // The join is tried only when the tail alone does not parse as a record.
                if (b.hasHead && parseLine(p.tail, rec, p.dateOrder) != LineKind::Record) {
                    // Joined they make a record, or a page header cut in two
                    // (then neither piece is shown). The record began in the
                    // earlier readout: its dates are read in that one's order.
                    Edge joined;
                    joined.present = lineFor(p.tail + b.head, joined.text, joined.isRecord,
                                             p.dateOrder, p.dateLimit, rules(), &joined.number);
                    // When joined gives no line, headUsed still keeps both pieces out: prev.last
                    // stays as reset above and the head is not shown by itself.
                    if (!joined.present || joined.isRecord) {
                        s.first = std::move(joined);
                        headUsed = true;
                    }
                }
                // No join was used, so the earlier block's tail is shown as its own last line.
                if (!headUsed)
                    prev.last.present =
                        lineFor(p.tail, prev.last.text, prev.last.isRecord, p.dateOrder,
                                p.dateLimit, rules(), &prev.last.number);
            }
        }
        if (b.hasHead && !headUsed)
            s.first.present = lineFor(b.head, s.first.text, s.first.isRecord, b.dateOrder,
                                      b.dateLimit, rules(), &s.first.number);
    }
    if (!slots_.empty() && slots_.back().block->hasTail) {
        Slot& last = slots_.back();
        last.last.present =
            lineFor(last.block->tail, last.last.text, last.last.isRecord, last.block->dateOrder,
                    last.block->dateLimit, rules(), &last.last.number);
    }
}

void Engine::clearLines() {
    codes_.clear();
    chunks_.clear();
    chunkBlocks_.clear();
    refs_.clear();
    groups_.clear();
}

namespace {

// A chunk's columns as text for the filter, each made on first use; the
// buffers serve chunk after chunk of one filter.
class ChunkColumns final : public RecordColumns {
public:
    // Clears the made flags so each column of the new chunk is built lazily, while the buffers
    // keep their capacity from earlier chunks.
    void use(const Chunk& c) {
        chunk_ = &c;
        madeText_.fill(false);
        madeSide_.fill(false);
    }
    const char* text(int column) override {
        auto& buf = text_[static_cast<std::size_t>(column)];
        if (!madeText_[static_cast<std::size_t>(column)]) {
            // Room for n fields of the column's fixed width, plus kChunkPadding bytes.
            buf.resize(
                static_cast<std::size_t>(chunk_->n) *
                    static_cast<std::size_t>(kColumns[static_cast<std::size_t>(column)].width) +
                kChunkPadding);
            chunk_->columnText(column, buf.data());
            madeText_[static_cast<std::size_t>(column)] = true;
        }
        return buf.data();
    }
    const std::int32_t* side(int s) override {
        auto& buf = side_[static_cast<std::size_t>(s)];
        if (!madeSide_[static_cast<std::size_t>(s)]) {
            buf.resize(static_cast<std::size_t>(chunk_->n));
            chunk_->sideColumn(static_cast<Side>(s), buf.data());
            madeSide_[static_cast<std::size_t>(s)] = true;
        }
        return buf.data();
    }

    bool distinct(int column, DistinctFields& out) override {
        // Numer and Godz expose no distinct-value table here; the other columns lend the chunk's
        // FieldCodes pointers without copying.
        if (column == Numer || column == Godz)
            return false;
        const FieldCodes& f = chunk_->fields[static_cast<std::size_t>(column)];
        out.values = f.values.get();
        out.count = f.count;
        out.sides = f.sides.get();
        out.codes = f.codes;
        out.codeBytes = f.codeBytes;
        return true;
    }
    const std::uint64_t* packedNumbers() override {
        // Reads the chunk's bytes at numberOffset as an array of 64-bit words.
        return reinterpret_cast<const std::uint64_t*>(chunk_->data.get() + chunk_->numberOffset);
    }
    void numberAt(int r, char* field) override { chunk_->number(r, field); }

private:
    const Chunk* chunk_ = nullptr;
    std::array<std::vector<char>, ColumnCount> text_;
    std::array<std::vector<std::int32_t>, SideCount> side_;
    std::array<bool, ColumnCount> madeText_{};
    std::array<bool, SideCount> madeSide_{};
};

} // namespace

// Appends the codes of one block in report order: its first edge, then records with other lines
// placed between them, then any remaining other lines, then its last edge. When the filter passes
// everything and the block has no other lines, every row is taken without matching.
void Engine::matchBlock(std::uint32_t index, const Filter& f, RecordColumns& columns) {
    const Slot& s = slots_[index];
    const Block& b = *s.block;
    auto ref = [&](std::uint32_t what) {
        codes_.push_back(kRef | static_cast<std::uint32_t>(refs_.size()));
        refs_.push_back({index, what});
    };
    auto edge = [&](const Edge& e, std::uint32_t code) {
        if (e.present && f.matchLine(e.text.data(), static_cast<int>(e.text.size()), e.isRecord))
            ref(kEdge | code);
    };
    edge(s.first, 0);
    std::size_t other = 0;
    // Other lines come before the record that follows them in the block.
    auto othersUpTo = [&](std::uint32_t record) {
        while (other < b.others.size() && b.others[other].line <= record + other) {
            const OtherLine& o = b.others[other];
            if (f.matchLine(b.otherText.at(o.offset), o.length, false))
                ref(static_cast<std::uint32_t>(other));
            ++other;
        }
    };
    std::uint32_t record = 0;
    for (const Chunk& c : b.chunks) {
        // A code holds the chunk's ordinal in chunks_ above kChunkShift and the row below it;
        // kMaxChunks keeps the ordinal clear of the kRef bit.
        const std::uint32_t base = static_cast<std::uint32_t>(chunks_.size()) << kChunkShift;
        chunks_.push_back(&c);
        chunkBlocks_.push_back(index);
        const std::size_t at = codes_.size();
        if (f.passesAll() && b.others.empty()) {
            codes_.resize(at + static_cast<std::size_t>(c.n));
            for (int r = 0; r < c.n; ++r)
                codes_[at + static_cast<std::size_t>(r)] = base + static_cast<std::uint32_t>(r);
            record += static_cast<std::uint32_t>(c.n);
            continue;
        }
        static_cast<ChunkColumns&>(columns).use(c);
        mask_.resize(static_cast<std::size_t>(c.n));
        f.matchRecords(columns, c.n, c.textCodes.data(), mask_.data());
        if (b.others.empty()) {
            // Capacity for every line was reserved: no reallocation here.
            codes_.resize(at + static_cast<std::size_t>(c.n));
            std::uint32_t* out = codes_.data() + at;
            // Every row's code is written, but out advances only by the mask byte, so a row with
            // mask 1 keeps its code and one with 0 is overwritten by the next.
            for (int r = 0; r < c.n; ++r) {
                *out = base + static_cast<std::uint32_t>(r);
                out += mask_[static_cast<std::size_t>(r)];
            }
            codes_.resize(static_cast<std::size_t>(out - codes_.data()));
            record += static_cast<std::uint32_t>(c.n);
            continue;
        }
        for (int r = 0; r < c.n; ++r, ++record) {
            othersUpTo(record);
            if (mask_[static_cast<std::size_t>(r)])
                codes_.push_back(base + static_cast<std::uint32_t>(r));
        }
    }
    // This bound keeps record + other at or below 0xFFFFFFFF for every other < size, so all
    // remaining others pass the test without wrapping.
    othersUpTo(0xFFFFFFFFu - static_cast<std::uint32_t>(b.others.size()));
    edge(s.last, 1);
}

std::uint8_t Engine::filter(const char* text, std::int32_t* count) {
    // count is zeroed first, so every error reports an empty result.
    if (count)
        *count = 0;
    if (!text || !count)
        return VRL_ERR_ARGUMENT;
    const Filter f(std::string_view(text, strnlen(text, kLineSize)));
    std::size_t total = 0, chunks = 0;
    for (const Slot& s : slots_) {
        // Lines plus two edges per block is the most codes a filter can add, so reserving it keeps
        // matchBlock from reallocating.
        total += s.block->lines + 2;
        chunks += s.block->chunks.size();
    }
    // Cleared before the limit check: a refused filter leaves no lines.
    clearLines();
    if (total > 0x7FFFFFFFu || chunks > kMaxChunks)
        return VRL_ERR_MEMORY;
    codes_.reserve(total);
    chunks_.reserve(chunks);
    chunkBlocks_.reserve(chunks);
    ChunkColumns columns;
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        matchBlock(i, f, columns);
    mask_.clear();
    mask_.shrink_to_fit();
    *count = static_cast<std::int32_t>(codes_.size());
    return VRL_OK;
}

// index -1 gives the column headings. The buffer needs kLineSize bytes, and a line of exactly
// kLineSize bytes is not terminated.
std::uint8_t Engine::line(char* buffer, std::int32_t index) const {
    if (!buffer)
        return VRL_ERR_ARGUMENT;
    char out[kLineSize];
    int len = 0;
    if (index == -1) {
        len = formatHeadings(out);
    } else {
        if (index < 0 || static_cast<std::size_t>(index) >= codes_.size())
            return VRL_ERR_ARGUMENT;
        const std::uint32_t code = codes_[static_cast<std::size_t>(index)];
        if (code & kRef) {
            const Ref& r = refs_[code & ~kRef];
            const Slot& s = slots_[r.block];
            if (r.what & kEdge) {
                const Edge& e = (r.what & 1) ? s.last : s.first;
                len = static_cast<int>(e.text.size());
                std::memcpy(out, e.text.data(), e.text.size());
                // An edge record whose number is longer than Numer is marked with markCut.
                if (e.isRecord && !e.number.empty())
                    markCut(out);
            } else {
                const OtherLine& o = s.block->others[r.what];
                len = o.length;
                std::memcpy(out, s.block->otherText.at(o.offset), o.length);
            }
        } else {
            // A record's line is made in place: it cannot fail half way.
            const Chunk& c = *chunks_[code >> kChunkShift];
            // The low kChunkShift bits give the row: code 0x00030005 is row 5 of the chunk at
            // chunks_[3].
            len = c.formatRow(static_cast<int>(code & (kRecordsPerChunk - 1)), buffer);
            buffer[len] = '\0';
            return VRL_OK;
        }
    }
    std::memcpy(buffer, out, static_cast<std::size_t>(len));
    if (len < kLineSize)
        buffer[len] = '\0';
    return VRL_OK;
}

} // namespace vorlib
