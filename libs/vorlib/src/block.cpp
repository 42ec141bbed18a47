#include "block.h"

#include "bytemask.h"
#include "parse.h"
#include "vorlib.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>

namespace vorlib {

namespace {

constexpr std::size_t kMaxLine = 4096; // longer lines are cut: none is a call record

// Bytes the exchange or the line sends that are not text: NUL padding,
// XON/XOFF and form feeds.
constexpr std::array<std::uint8_t, 256> makeClass() {
    std::array<std::uint8_t, 256> t{};
    t[0] = t[0x11] = t[0x13] = t[0x0C] = 1; // dropped
    t['\r'] = 2;
    t['\n'] = 3;
    return t;
}
constexpr std::array<std::uint8_t, 256> kClass = makeClass();

// The first byte of [p, end) that kClass marks, sixteen bytes at a time.
const char* findSpecial(const char* p, const char* end) {
    while (static_cast<std::size_t>(end - p) >= kMaskBytes) {
        for (unsigned m = maskLow(p); m; m &= m - 1) {
            const char* q = p + lowestBit(m);
            if (kClass[static_cast<unsigned char>(*q)])
                return q;
        }
        p += kMaskBytes;
    }
    while (p < end && !kClass[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// Control characters of an other line become '.', tabs blanks; at most a report line.
std::size_t printable(const char* text, std::size_t n, char* out) {
    n = n < static_cast<std::size_t>(kLineSize) ? n : static_cast<std::size_t>(kLineSize);
    // Mostly there is nothing to change: a test sixteen bytes at a time, then a copy.
    bool plain = true;
    std::size_t i = 0;
    for (; i + kMaskBytes <= n && plain; i += kMaskBytes)
        plain = maskControl(text + i) == 0;
    for (; i < n && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c >= 0x20 && c != 0x7F;
    }
    if (plain) {
        std::memcpy(out, text, n);
        return n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c == '\t' ? ' ' : (c < 0x20 || c == 0x7F) ? '.' : static_cast<char>(c);
    }
    return n;
}

// The bytes of a chunk laid out for n records that hold no field: between
// the text and the side numbers, and the padding. A filter's word may read them.
void clearGaps(char* data, int n) {
    const std::size_t text = static_cast<std::size_t>(n) * kRecordSize;
    std::memset(data + text, 0, Chunk::sideOffset(n, 0) - text);
    std::memset(data + Chunk::bytesFor(n), 0, kChunkPadding);
}

// Records are parsed into a small staging area that stays in the first-level
// cache, then moved column by column into the chunk being filled.
class Loader {
public:
    // fileBytes: the file's size, to size the first chunk of a small file.
    // readout: the readout's date (yyyymmdd, 0 unknown), for the date order.
    Loader(Block& b, std::size_t fileBytes, std::int32_t readout) : b_(b), readout_(readout) {
        // No record is shorter than 16 bytes.
        const std::size_t most = fileBytes / 16 + kStage;
        cap_ = most < static_cast<std::size_t>(kRecordsPerChunk)
                   ? static_cast<int>(most / kStage * kStage)
                   : kRecordsPerChunk;
    }

    void line(const char* p, std::size_t n) {
        n = n < kMaxLine ? n : kMaxLine;
        if (!b_.hasHead) {
            b_.hasHead = true;
            b_.head.assign(p, n);
            return;
        }
        Record& rec = stage_[staged_];
        switch (parseLine(std::string_view(p, n), rec, tokens_, DateOrder::Pending)) {
        case LineKind::Skip:
            return;
        case LineKind::Record:
            if (isPendingDate(rec.field(Data)))
                votes_.add(rec.field(Data));
            if (++staged_ == kStage)
                unstage();
            break;
        case LineKind::Other: {
            std::uint32_t at = 0;
            char* text = b_.otherText.append(n < kLineSize ? n : kLineSize, at);
            const std::size_t len = printable(p, n, text);
            b_.others.push_back({b_.lines, at, static_cast<std::uint16_t>(len)});
            break;
        }
        }
        if (++b_.lines >= 0x3FFFFFFFu)
            throw std::bad_alloc(); // beyond the line numbers of a report
    }

    // The last chunk, which may be short: its columns move together. Then
    // the dates kept as printed are written in the order the block shows.
    void flush() {
        unstage();
        if (filled_ > 0) {
            Chunk c;
            c.n = filled_;
            const std::size_t bytes = Chunk::bytesFor(filled_);
            c.data.reset(new char[bytes + kChunkPadding]);
            populate(c.data.get(), bytes);
            clearGaps(c.data.get(), filled_);
            for (int k = 0; k < ColumnCount; ++k)
                std::memcpy(
                    c.data.get() + static_cast<std::ptrdiff_t>(filled_) * kGeometry.recordPos[k],
                    fill_.get() + static_cast<std::ptrdiff_t>(cap_) * kGeometry.recordPos[k],
                    static_cast<std::size_t>(filled_ * kColumns[k].width));
            for (int k = 0; k < SideCount; ++k)
                std::memcpy(c.data.get() + Chunk::sideOffset(filled_, k),
                            fill_.get() + Chunk::sideOffset(cap_, k),
                            static_cast<std::size_t>(filled_) * sizeof(std::int32_t));
            push(std::move(c));
        }
        b_.dateOrder = votes_.decide(readout_);
        if (votes_.dates == 0)
            return;
        // Records of a day follow one another: the last date written is kept.
        constexpr int w = kColumns[Data].width;
        std::uint64_t printed = 0;
        char written[w];
        std::int32_t writtenSide = kNone;
        bool have = false;
        for (Chunk& c : b_.chunks) {
            char* date =
                c.data.get() + static_cast<std::ptrdiff_t>(c.n) * kGeometry.recordPos[Data];
            std::int32_t* side = c.side(SideDate);
            for (int r = 0; r < c.n; ++r, date += w) {
                if (!isPendingDate(date))
                    continue;
                std::uint64_t key;
                std::memcpy(&key, date, sizeof key);
                if (have && key == printed) {
                    std::memcpy(date, written, w);
                    side[r] = writtenSide;
                    continue;
                }
                settleDate(date, side[r], b_.dateOrder);
                printed = key;
                std::memcpy(written, date, w);
                writtenSide = side[r];
                have = true;
            }
        }
    }

private:
    static constexpr int kStage = 64;
    static_assert(kRecordsPerChunk % kStage == 0);

    void unstage() {
        if (staged_ == 0)
            return;
        if (!fill_) {
            const std::size_t bytes = Chunk::bytesFor(cap_);
            fill_.reset(new char[bytes + kChunkPadding]);
            populate(fill_.get(), bytes);
            clearGaps(fill_.get(), cap_);
        }
        transpose(std::make_index_sequence<ColumnCount>());
        for (int k = 0; k < SideCount; ++k) {
            std::int32_t* out =
                reinterpret_cast<std::int32_t*>(fill_.get() + Chunk::sideOffset(cap_, k)) + filled_;
            for (int r = 0; r < staged_; ++r)
                out[r] = stage_[r].side[k];
        }
        filled_ += staged_;
        staged_ = 0;
        if (filled_ == cap_) { // laid out as a chunk of cap_ records
            Chunk c;
            c.n = filled_;
            c.data = std::move(fill_);
            push(std::move(c));
        }
    }

    void push(Chunk&& c) {
        b_.chunks.push_back(std::move(c));
        b_.records += static_cast<std::uint32_t>(filled_);
        filled_ = 0;
    }

    // Each column's fields one after another, at their place in the chunk
    // being filled; the widths are constants here, so the copies are plain moves.
    template <std::size_t... C> void transpose(std::index_sequence<C...>) {
        (column<C>(fill_.get() + static_cast<std::ptrdiff_t>(cap_) * kGeometry.recordPos[C]), ...);
    }
    // A field is moved in one word or two, rounded up; the bytes past it land
    // where the next row's field goes, written right after. The last row is
    // moved exactly, so nothing spills beyond the batch.
    template <std::size_t C> void column(char* out) {
        constexpr std::size_t w = static_cast<std::size_t>(kColumns[C].width);
        constexpr std::size_t wide = w <= 4 ? 4 : w <= 8 ? 8 : w <= 16 ? 16 : 32;
        static_assert(w <= 32 && wide - w <= w); // spills into the next row only
        out += static_cast<std::size_t>(filled_) * w;
        const char* in = stage_[0].field(static_cast<Col>(C));
        for (int r = 0; r + 1 < staged_; ++r, out += w, in += sizeof(Record))
            std::memcpy(out, in, wide); // stays inside stage_: a later record follows
        std::memcpy(out, in, w);
    }

    Block& b_;
    Record stage_[kStage];
    int staged_ = 0;
    std::unique_ptr<char[]> fill_; // the chunk being filled, laid out for cap_ records
    int cap_ = kRecordsPerChunk;
    int filled_ = 0;
    Tokens tokens_;
    std::int32_t readout_;
    DateVotes votes_;
};

} // namespace

// Large pages give fewer faults, and fewer address translations when lines
// are read; where the system cannot, the faults do it.
void populate(char* p, std::size_t n) {
    const auto range = [&](std::uintptr_t page, auto advise) {
        const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
        const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
        if (e > b)
            advise(reinterpret_cast<void*>(b), e - b);
    };
#ifdef MADV_HUGEPAGE
    range(2u << 20, [](void* a, std::size_t len) { madvise(a, len, MADV_HUGEPAGE); });
#endif
#ifdef MADV_POPULATE_WRITE
    range(4096, [](void* a, std::size_t len) { madvise(a, len, MADV_POPULATE_WRITE); });
#endif
    (void)range;
}

std::int32_t readoutDate(const char* path) {
    // The last folder of the path: yyyymmdd, a possible date.
    const char* end = path + std::strlen(path);
    const char* file = end;
    while (file > path && file[-1] != '/' && file[-1] != '\\')
        --file;
    if (file - path < 9)
        return 0;
    const char* day = file - 9;
    if (day > path && day[-1] != '/' && day[-1] != '\\')
        return 0;
    std::int32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        if (day[i] < '0' || day[i] > '9')
            return 0;
        v = v * 10 + (day[i] - '0');
    }
    const int m = v / 100 % 100, d = v % 100;
    return m >= 1 && m <= 12 && d >= 1 && d <= 31 && v / 10000 >= 1970 ? v : 0;
}

bool lineFor(const std::string& text, std::string& out, bool& isRecord, DateOrder order) {
    Record rec;
    switch (parseLine(text, rec, order)) {
    case LineKind::Skip:
        return false;
    case LineKind::Record: {
        const char* fields[ColumnCount];
        for (int c = 0; c < ColumnCount; ++c)
            fields[c] = rec.field(static_cast<Col>(c));
        char buf[kLineSize];
        out.assign(buf, static_cast<std::size_t>(formatRecord(fields, buf)));
        isRecord = true;
        return true;
    }
    case LineKind::Other:
        break;
    }
    char buf[kLineSize];
    out.assign(buf, printable(text.data(), text.size(), buf));
    isRecord = false;
    return true;
}

std::uint8_t loadBlock(const char* path, Block& block) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return VRL_ERR_OPEN;
    std::uint8_t status = VRL_OK;
    try {
        struct stat st {};
        const bool sized = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
        std::int32_t readout = readoutDate(path);
        std::tm changed{};
        if (readout == 0 && sized && localtime_r(&st.st_mtime, &changed))
            readout =
                (changed.tm_year + 1900) * 10000 + (changed.tm_mon + 1) * 100 + changed.tm_mday;
        Loader loader(block, sized ? static_cast<std::size_t>(st.st_size) : SIZE_MAX, readout);
        std::unique_ptr<char[]> buf(new char[1 << 20]);
        std::string carry; // a line not finished in the buffer
        bool lineOpen = false, afterCr = false;
        std::size_t got;
        while ((got = std::fread(buf.get(), 1, 1 << 20, f)) > 0) {
            const char* p = buf.get();
            const char* end = p + got;
            while (p < end) {
                // The text up to the next special byte.
                const char* q = findSpecial(p, end);
                if (q > p) {
                    afterCr = false;
                    lineOpen = true;
                    if (q < end && kClass[static_cast<unsigned char>(*q)] >= 2 && carry.empty()) {
                        loader.line(p, static_cast<std::size_t>(q - p)); // whole line in the buffer
                        lineOpen = false;
                        afterCr = *q == '\r';
                        p = q + 1;
                        if (afterCr && p < end && *p == '\n') { // its LF: nothing more
                            afterCr = false;
                            ++p;
                        }
                        continue;
                    }
                    const std::size_t room = kMaxLine > carry.size() ? kMaxLine - carry.size() : 0;
                    carry.append(p, std::min(room, static_cast<std::size_t>(q - p)));
                }
                if (q == end)
                    break;
                const std::uint8_t k = kClass[static_cast<unsigned char>(*q)];
                if (k >= 2 && !(k == 3 && afterCr && !lineOpen)) {
                    loader.line(carry.data(), carry.size());
                    carry.clear();
                    lineOpen = false;
                }
                if (k >= 2)
                    afterCr = k == 2;
                p = q + 1;
            }
        }
        if (std::ferror(f))
            status = VRL_ERR_DISK;
        if (lineOpen && status == VRL_OK) {
            block.hasTail = true;
            block.tail = carry;
        }
        loader.flush();
    } catch (const std::bad_alloc&) {
        status = VRL_ERR_MEMORY;
    }
    std::fclose(f);
    if (status != VRL_OK) {
        block = Block();
        return status;
    }
    std::string out;
    bool isRecord;
    const DateOrder order = block.dateOrder;
    const bool empty = block.lines == 0 &&
                       !(block.hasHead && lineFor(block.head, out, isRecord, order)) &&
                       !(block.hasTail && lineFor(block.tail, out, isRecord, order));
    return empty ? VRL_ERR_NO_DATA : VRL_OK;
}

} // namespace vorlib
