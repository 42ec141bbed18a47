#pragma once
// Bit masks over 16 bytes at a time, for the scans of the loader: one compare
// finds every separator or blank of a stretch instead of a call per field.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlib {

inline constexpr std::size_t kMaskBytes = 16;

// Bit i set where p[i] is a or b, for the 16 bytes at p.
inline unsigned maskOf(const char* p, char a, char b) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
#else
    unsigned m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i)
        m |= static_cast<unsigned>(p[i] == a || p[i] == b) << i;
    return m;
#endif
}

// Bit i set where p[i] is below 0x14 as an unsigned byte (every control byte
// the loader treats specially is).
inline unsigned maskLow(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x13)), v)));
#else
    unsigned m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i)
        m |= static_cast<unsigned>(static_cast<unsigned char>(p[i]) < 0x14) << i;
    return m;
#endif
}

// Bit i set where p[i] is a control byte (below 0x20, or 0x7F).
inline unsigned maskControl(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)))));
#else
    unsigned m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        m |= static_cast<unsigned>(c < 0x20 || c == 0x7F) << i;
    }
    return m;
#endif
}

// maskOf over [p, end) of the text that starts at begin, reading no byte
// outside the text; bits from end - p on are clear.
inline unsigned maskOfRange(const char* begin, const char* p, const char* end, char a, char b) {
    const auto left = static_cast<std::size_t>(end - p);
    if (left >= kMaskBytes)
        return maskOf(p, a, b);
    if (static_cast<std::size_t>(end - begin) >= kMaskBytes) // the last 16 bytes of the text
        return maskOf(end - kMaskBytes, a, b) >> (kMaskBytes - left);
    char tmp[kMaskBytes] = {};
    std::memcpy(tmp, p, left);
    return maskOf(tmp, a, b) & ((1u << left) - 1);
}

inline int lowestBit(std::uint64_t m) {
    return __builtin_ctzll(m);
}

} // namespace vorlib
