#include "block.h"

#include "bytemask.h"
#include "parse.h"
#include "vorlib.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The lines ended in [p, end): LF, or CR where the exchange ends lines with CR only.
std::size_t lineEnds(const char* p, const char* end) {
    std::size_t lf = 0, cr = 0;
    for (const char* q = p;
         (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q))));
         ++q)
        ++lf;
    if (lf == 0)
        for (const char* q = p; (q = static_cast<const char*>(
                                     std::memchr(q, '\r', static_cast<std::size_t>(end - q))));
             ++q)
            ++cr;
    return lf + cr;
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
    // bytes: the bytes to load, to size the chunks of a small file or of a
    // file's end. first: the text starts the file, so its first line is the
    // block's head.
    Loader(Block& b, std::size_t bytes, bool first, std::int32_t limit, int hide)
        : b_(b), left_(bytes), headTaken_(!first), hide_(hide), votes_(limit) {}

    void line(const char* p, std::size_t n) {
        left_ -= std::min(left_, n + 1);
        n = n < kMaxLine ? n : kMaxLine;
        if (!headTaken_) {
            headTaken_ = b_.hasHead = true;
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
            if (!rec.whole.empty()) // a stage never spans two chunks
                longNumbers_.push_back({filled_ + staged_, std::string(rec.whole)});
            if (hide_ > 0)
                hideDigits(rec, hide_, rec.whole.empty() ? nullptr : &longNumbers_.back().text);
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

    // The last chunk, which may be short. Mostly the chunk being filled was
    // sized for the records that came and stays as it is; where much of it
    // is left over, its columns move together into one of the right size.
    void finish() {
        unstage();
        if (filled_ > 0 && filled_ >= cap_ - cap_ / 4) {
            // The rows left over hold no record: cleared, as a filter's word
            // may read into them.
            for (int k = 0; k < ColumnCount; ++k)
                std::memset(fill_.get() +
                                static_cast<std::ptrdiff_t>(cap_) * kGeometry.recordPos[k] +
                                static_cast<std::ptrdiff_t>(filled_) * kColumns[k].width,
                            ' ',
                            static_cast<std::size_t>(cap_ - filled_) *
                                static_cast<std::size_t>(kColumns[k].width));
            Chunk c;
            c.n = filled_;
            c.stride = cap_;
            c.data = std::move(fill_);
            push(std::move(c));
        } else if (filled_ > 0) {
            Chunk c;
            c.n = c.stride = filled_;
            const std::size_t bytes = Chunk::bytesFor(filled_);
            c.data.reset(new char[bytes + kChunkPadding]);
            populate(c.data.get(), bytes);
            clearGaps(c.data.get(), filled_);
            for (int k = 0; k < ColumnCount; ++k)
                std::memcpy(
                    c.data.get() + static_cast<std::ptrdiff_t>(filled_) * kGeometry.recordPos[k],
                    fill_.get() + static_cast<std::ptrdiff_t>(cap_) * kGeometry.recordPos[k],
                    static_cast<std::size_t>(filled_) *
                        static_cast<std::size_t>(kColumns[k].width));
            for (int k = 0; k < SideCount; ++k)
                std::memcpy(c.data.get() + Chunk::sideOffset(filled_, k),
                            fill_.get() + Chunk::sideOffset(cap_, k),
                            static_cast<std::size_t>(filled_) * sizeof(std::int32_t));
            push(std::move(c));
        }
        fill_.reset();
        b_.otherText.trim();
    }

    // Lines in bytes read, for the size of the chunk to fill.
    void sample(std::size_t lines, std::size_t bytes) {
        sampledLines_ += lines;
        sampledBytes_ += bytes;
    }

    // The pending dates of the records seen.
    const DateVotes& votes() const { return votes_; }

private:
    static constexpr int kStage = 64;
    static_assert(kRecordsPerChunk % kStage == 0);

    void unstage() {
        if (staged_ == 0)
            return;
        if (!fill_) {
            // Room for the lines the bytes left hold, at the lines per byte
            // of what was read (more than the records, by the other lines),
            // and an eighth more: fresh memory costs its zeroing, and a chunk
            // much larger than its records is copied at the end. More
            // records fill it and another follows.
            const std::size_t expect = sampledBytes_ == 0 || left_ >= SIZE_MAX / 64
                                           ? left_ / 16 // a stream: no end known
                                           : left_ * sampledLines_ / sampledBytes_;
            const std::size_t most = expect + expect / 8 + 2 * kStage;
            cap_ = most < static_cast<std::size_t>(kRecordsPerChunk)
                       ? static_cast<int>(most / kStage * kStage)
                       : kRecordsPerChunk;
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
            c.n = c.stride = filled_;
            c.data = std::move(fill_);
            push(std::move(c));
        }
    }

    void push(Chunk&& c) {
        c.longNumbers = std::move(longNumbers_);
        longNumbers_.clear();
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
    std::size_t left_;                                // bytes not yet seen, about
    std::size_t sampledLines_ = 0, sampledBytes_ = 0; // see sample()
    Tokens tokens_;
    bool headTaken_;
    int hide_; // digits of external numbers shown as X
    DateVotes votes_;
    std::vector<LongNumber> longNumbers_; // of the chunk being filled
};

// The dates kept as printed, written in the order the block shows.
void settleDates(Block& b, const DateVotes& votes) {
    b.dateOrder = votes.decide();
    if (votes.dates == 0)
        return;
    // Records of a day follow one another: the last date written is kept.
    constexpr int w = kColumns[Data].width;
    std::uint64_t printed = 0;
    char written[w];
    std::int32_t writtenSide = kNone;
    bool have = false;
    for (Chunk& c : b.chunks) {
        char* date =
            c.data.get() + static_cast<std::ptrdiff_t>(c.stride) * kGeometry.recordPos[Data];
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
            settleDate(date, side[r], b.dateOrder, b.dateLimit);
            printed = key;
            std::memcpy(written, date, w);
            writtenSide = side[r];
            have = true;
        }
    }
}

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

bool lineFor(const std::string& text, std::string& out, bool& isRecord, DateOrder order,
             std::int32_t limit, int hide, std::string* whole) {
    if (whole)
        whole->clear();
    Record rec;
    switch (parseLine(text, rec, DateOrder::Pending)) {
    case LineKind::Skip:
        return false;
    case LineKind::Record: {
        if (isPendingDate(rec.field(Data)))
            settleDate(rec.field(Data), rec.side[SideDate], order, limit);
        std::string number(rec.whole);
        if (hide > 0)
            hideDigits(rec, hide, number.empty() ? nullptr : &number);
        const char* fields[ColumnCount];
        for (int c = 0; c < ColumnCount; ++c)
            fields[c] = rec.field(static_cast<Col>(c));
        char buf[kLineSize];
        const int len = formatRecord(fields, buf);
        if (whole)
            *whole = std::move(number);
        out.assign(buf, static_cast<std::size_t>(len));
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

namespace {

// Reads [at, end) of the file, or a stream to its end (at = -1).
class Source {
public:
    Source(int fd, off_t at, off_t end) : fd_(fd), at_(at), end_(end) {}
    // Bytes read into buf (0 at the end); -1 for a read error.
    ssize_t read(char* buf, std::size_t cap) {
        if (at_ >= 0 && end_ >= 0)
            cap = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(cap), end_ - at_));
        if (cap == 0)
            return 0;
        for (;;) {
            const ssize_t got = at_ < 0 ? ::read(fd_, buf, cap) : ::pread(fd_, buf, cap, at_);
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0 && at_ >= 0)
                at_ += got;
            return got;
        }
    }

private:
    int fd_;
    off_t at_, end_; // end_ -1: to the end of the file
};

// One stretch of the file read into its own block. A stretch other than the
// last ends just after a line end, so each starts as a line starts.
struct Stretch {
    Stretch(std::int32_t limit, int hide) : votes(limit), hide(hide) {}
    Block block;
    DateVotes votes;
    int hide;
    std::uint8_t status = VRL_OK;
};

void readStretch(Source src, std::size_t bytes, bool first, Stretch& out) {
    try {
        Loader loader(out.block, bytes, first, out.votes.limit, out.hide);
        // Fresh pages cost a fault each: no more buffer than the stretch needs.
        constexpr std::size_t kMostBuffer = std::size_t{1} << 20;
        const std::size_t bufBytes = bytes < kMostBuffer ? bytes + 1 : kMostBuffer;
        std::unique_ptr<char[]> buf(new char[bufBytes]);
        std::string carry; // a line not finished in the buffer
        bool lineOpen = false, afterCr = false;
        ssize_t got;
        while ((got = src.read(buf.get(), bufBytes)) > 0) {
            const char* p = buf.get();
            const char* end = p + got;
            loader.sample(lineEnds(p, end), static_cast<std::size_t>(got));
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
        if (got < 0) {
            out.status = VRL_ERR_DISK;
            return;
        }
        if (lineOpen) {
            out.block.hasTail = true;
            out.block.tail = carry;
        }
        loader.finish();
        out.votes = loader.votes();
    } catch (const std::bad_alloc&) {
        out.status = VRL_ERR_MEMORY;
    }
}

// A stretch below this is not worth a thread of its own.
constexpr off_t kStretchBytes = 512 << 10;
constexpr unsigned kMostStretches = 16;

// How many stretches to read side by side: one per processor, for a large
// file. VORLIB_THREADS=n sets it (1: one at a time), whatever the size.
unsigned stretchesFor(off_t size) {
    if (const char* set = std::getenv("VORLIB_THREADS"); set && *set) {
        const long n = std::strtol(set, nullptr, 10);
        return n < 1                                   ? 1u
               : n > static_cast<long>(kMostStretches) ? kMostStretches
                                                       : static_cast<unsigned>(n);
    }
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    const off_t fit = size / kStretchBytes;
    return static_cast<unsigned>(std::clamp<off_t>(fit, 1, std::min(cpus, kMostStretches)));
}

// Where a stretch may start at or after from: just after a CR or LF. A LF
// or dropped bytes that follow a CR and would have joined its line end then
// make at most an empty line, and empty lines are left out anyway. -1 when
// there is none within reach of from.
off_t lineStartFrom(int fd, off_t from, off_t size) {
    constexpr std::size_t kWindow = 4096;
    constexpr off_t kReach = 1 << 20;
    char buf[kWindow];
    for (off_t at = from; at < size && at < from + kReach; at += kWindow) {
        ssize_t got;
        do
            got =
                ::pread(fd, buf, static_cast<std::size_t>(std::min<off_t>(kWindow, size - at)), at);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return -1;
        for (ssize_t i = 0; i < got; ++i)
            if (buf[i] == '\r' || buf[i] == '\n')
                return at + i + 1;
    }
    return -1;
}

// The stretches' blocks, in file order, as one.
void join(Block& into, DateVotes& votes, std::vector<Stretch>& parts) {
    into = std::move(parts[0].block);
    votes = parts[0].votes;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Block& b = parts[i].block;
        const std::uint32_t textBase = into.otherText.adopt(std::move(b.otherText));
        for (std::size_t k = 0; k < b.others.size(); ++k) {
            OtherLine o = b.others[k];
            o.line += into.lines;
            o.offset += textBase;
            into.others.push_back(o);
        }
        for (Chunk& c : b.chunks)
            into.chunks.push_back(std::move(c));
        into.records += b.records;
        into.lines += b.lines;
        if (into.lines >= 0x3FFFFFFFu)
            throw std::bad_alloc(); // beyond the line numbers of a report
        into.hasTail = b.hasTail;
        into.tail = std::move(b.tail);
        votes.merge(parts[i].votes);
        b = Block();
    }
}

} // namespace

std::uint8_t loadBlock(const char* path, Block& block, unsigned threads, int hide) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return VRL_ERR_OPEN;
    std::uint8_t status = VRL_OK;
    try {
        struct stat st {};
        const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        std::int32_t readout = readoutDate(path);
        std::tm changed{};
        if (readout == 0 && sized && localtime_r(&st.st_mtime, &changed))
            readout =
                (changed.tm_year + 1900) * 10000 + (changed.tm_mon + 1) * 100 + changed.tm_mday;
        // Stretches of a regular file are read side by side; the last one
        // reads on to the end, should the file have grown.
        std::vector<off_t> starts{0};
        if (sized) {
            const unsigned n = threads == 1 ? 1u : stretchesFor(st.st_size);
            for (unsigned i = 1; i < n; ++i) {
                const off_t from = std::max(st.st_size / n * i, starts.back());
                const off_t at = lineStartFrom(fd, from, st.st_size);
                if (at > starts.back() && at < st.st_size)
                    starts.push_back(at);
            }
        }
        const std::int32_t limit = readoutLimit(readout);
        std::vector<Stretch> parts;
        parts.reserve(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i)
            parts.emplace_back(limit, hide);
        const auto read = [&](std::size_t i) {
            const bool last = i + 1 == starts.size();
            const off_t end = last ? -1 : starts[i + 1];
            const std::size_t bytes = !sized ? SIZE_MAX
                                      : last ? static_cast<std::size_t>(st.st_size - starts[i])
                                             : static_cast<std::size_t>(end - starts[i]);
            readStretch(Source(fd, sized ? starts[i] : -1, end), bytes, i == 0, parts[i]);
        };
        std::vector<std::thread> threads;
        std::vector<std::size_t> here{0};
        for (std::size_t i = 1; i < parts.size(); ++i) {
            try {
                threads.emplace_back(read, i);
            } catch (const std::system_error&) {
                here.push_back(i); // no thread to be had: read it here
            }
        }
        for (std::size_t i : here)
            read(i);
        for (std::thread& t : threads)
            t.join();
        for (const Stretch& s : parts)
            if (s.status != VRL_OK && status == VRL_OK)
                status = s.status;
        if (status == VRL_OK) {
            DateVotes votes(limit);
            join(block, votes, parts);
            block.dateLimit = limit;
            settleDates(block, votes);
        }
    } catch (const std::bad_alloc&) {
        status = VRL_ERR_MEMORY;
    }
    ::close(fd);
    if (status != VRL_OK) {
        block = Block();
        return status;
    }
    std::string out;
    bool isRecord;
    const DateOrder order = block.dateOrder;
    const std::int32_t limit = block.dateLimit;
    const bool empty = block.lines == 0 &&
                       !(block.hasHead && lineFor(block.head, out, isRecord, order, limit, 0)) &&
                       !(block.hasTail && lineFor(block.tail, out, isRecord, order, limit, 0));
    return empty ? VRL_ERR_NO_DATA : VRL_OK;
}

} // namespace vorlib
