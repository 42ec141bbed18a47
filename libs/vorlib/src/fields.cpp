// Typed fields of a report line: the numbers the filter and the totals use,
// and the text columns trimmed, for programs that keep the report elsewhere.
#include "engine.h"
#include "filter.h"
#include "totals.h"
#include "vorlib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorlib {

namespace {

bool blank(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

void copyTrimmed(char* out, const char* p, int n) {
    int b = 0, e = n;
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    std::memcpy(out, p + b, static_cast<std::size_t>(e - b));
    out[e - b] = '\0';
}

int digits2(const char* p) {
    const unsigned a = static_cast<unsigned char>(p[0]) - unsigned{'0'},
                   b = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    return a < 10 && b < 10 ? static_cast<int>(a * 10 + b) : -1;
}

// Data and Godz. of a record kept as text: dd-mm-yyyy and hh:mm[:ss].
std::int32_t textDate(const char* p) {
    const int d = digits2(p), m = digits2(p + 3), c = digits2(p + 6), y = digits2(p + 8);
    if (d < 0 || m < 0 || c < 0 || y < 0 || p[2] != '-' || p[5] != '-')
        return kNone;
    return (c * 100 + y) * 10000 + m * 100 + d;
}

std::int32_t textClock(const char* p) {
    const int h = digits2(p), m = digits2(p + 3);
    if (h < 0 || m < 0 || p[2] != ':')
        return kNone;
    const int s = p[5] == ':' ? digits2(p + 6) : 0;
    return s < 0 ? kNone : h * 3600 + m * 60 + s;
}

// Fills the text part from a report line of a call record.
void textColumns(const char* line, VRL_Fields& out) {
    const auto col = [&](Col c, char* to) {
        copyTrimmed(to, line + kGeometry.linePos[c], kColumns[c].width);
    };
    col(Wewn, out.extension);
    col(Linia, out.line);
    col(Kier, out.direction);
    col(Numer, out.number);
    col(Konto, out.account);
    col(Kod, out.code);
}

// A number longer than Numer whole where the field holds it; otherwise the
// field keeps the report's cut form with its mark.
// Where a Koszt field's cost came from: the mark, the exchange, or nowhere.
std::int32_t costSource(const char* koszt, std::int32_t cost) {
    if (koszt[0] == kComputedMark)
        return VRL_COST_COMPUTED;
    return cost != kNone || !blank(koszt, kColumns[Koszt].width) ? VRL_COST_PRINTED : VRL_COST_NONE;
}

void wholeInto(const std::string* whole, VRL_Fields& out) {
    if (whole && whole->size() < sizeof out.number) {
        std::memcpy(out.number, whole->data(), whole->size());
        out.number[whole->size()] = '\0';
    }
}

} // namespace

const std::string* Engine::wholeNumber(std::uint32_t code) const {
    if (!(code & kRef))
        return chunks_[code >> kChunkShift]->wholeNumber(
            static_cast<int>(code & (kRecordsPerChunk - 1)));
    const Ref& r = refs_[code & ~kRef];
    if (!(r.what & kEdge))
        return nullptr;
    const Slot& s = slots_[r.block];
    const Edge& e = (r.what & 1) ? s.last : s.first;
    return e.isRecord && !e.number.empty() ? &e.number : nullptr;
}

std::uint8_t Engine::number(std::int32_t index, char* buffer) const {
    if (!buffer || index < 0 || static_cast<std::size_t>(index) >= codes_.size()) {
        if (buffer)
            buffer[0] = '\0';
        return VRL_ERR_ARGUMENT;
    }
    if (const std::string* whole = wholeNumber(codes_[static_cast<std::size_t>(index)])) {
        const std::size_t n = std::min(whole->size(), std::size_t{VRL_LINE_SIZE - 1});
        std::memcpy(buffer, whole->data(), n);
        buffer[n] = '\0';
        return VRL_OK;
    }
    VRL_Fields f;
    const std::uint8_t status = fields(index, f);
    std::memcpy(buffer, f.number, sizeof f.number);
    return status;
}

std::uint8_t Engine::fields(std::int32_t index, VRL_Fields& out) const {
    std::memset(&out, 0, sizeof out);
    out.date = out.clock = out.ring = out.talk = out.cost = kNone;
    if (index < 0 || static_cast<std::size_t>(index) >= codes_.size())
        return VRL_ERR_ARGUMENT;
    std::uint8_t status = line(out.text, index);
    if (status != VRL_OK)
        return status;
    out.text[VRL_LINE_SIZE] = '\0';
    const std::uint32_t code = codes_[static_cast<std::size_t>(index)];
    if (!(code & kRef)) {
        // A stored record: the numbers the parser put beside its text.
        const std::uint32_t chunk = code >> kChunkShift;
        const Chunk& c = *chunks_[chunk];
        const int row = static_cast<int>(code & (kRecordsPerChunk - 1));
        out.block = static_cast<std::int32_t>(chunkBlocks_[chunk]);
        out.isCall = 1;
        out.date = c.side(SideDate, row);
        out.clock = c.side(SideClock, row);
        out.ring = c.side(SideRing, row);
        out.talk = c.side(SideDuration, row);
        out.cost = c.side(SideCost, row);
        out.costSource = costSource(c.field(Koszt, row), out.cost);
        textColumns(out.text, out);
        wholeInto(c.wholeNumber(row), out);
        return VRL_OK;
    }
    const Ref& r = refs_[code & ~kRef];
    out.block = static_cast<std::int32_t>(r.block);
    if (!(r.what & kEdge))
        return VRL_OK;
    out.edge = (r.what & 1) ? 2 : 1;
    const Slot& s = slots_[r.block];
    const Edge& e = (r.what & 1) ? s.last : s.first;
    if (!e.isRecord || e.text.size() != static_cast<std::size_t>(kGeometry.lineLength))
        return VRL_OK;
    // A record joined from two readouts, kept as text: read as the totals read it.
    const char* t = e.text.data();
    const CallValues v = textValues(t);
    out.isCall = 1;
    out.date = textDate(t + kGeometry.linePos[Data]);
    out.clock = textClock(t + kGeometry.linePos[Godz]);
    out.ring = blank(t + kGeometry.linePos[Dzw], kColumns[Dzw].width) ? kNone : v.ring;
    out.talk = blank(t + kGeometry.linePos[Czas], kColumns[Czas].width) ? kNone : v.talk;
    out.cost = v.hasCost ? v.cost : kNone;
    out.costSource = costSource(t + kGeometry.linePos[Koszt], out.cost);
    textColumns(out.text, out); // as shown: a long number with its mark
    wholeInto(e.number.empty() ? nullptr : &e.number, out);
    return VRL_OK;
}

std::uint8_t filterLines(const char* filter, const char* const* lines, const std::uint8_t* isCall,
                         std::int32_t count, std::uint8_t* match) {
    if (!filter || count < 0 || (count > 0 && (!lines || !isCall || !match)))
        return VRL_ERR_ARGUMENT;
    const Filter f(std::string_view(filter, strnlen(filter, kLineSize)));
    for (std::int32_t i = 0; i < count; ++i) {
        if (!lines[i])
            return VRL_ERR_ARGUMENT;
        // Blanks beyond the text, as the engine's own lines have.
        char buf[kLineSize];
        const std::size_t n = strnlen(lines[i], kLineSize);
        std::memcpy(buf, lines[i], n);
        std::memset(buf + n, ' ', sizeof buf - n);
        match[i] = f.matchLine(buf, static_cast<int>(n), isCall[i] != 0) ? 1 : 0;
    }
    return VRL_OK;
}

} // namespace vorlib
