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

// maskOf over [p, p + n) for any n up to 16, reading no byte past the end;
// bits from n on are clear.
inline unsigned maskOfTail(const char* p, std::size_t n, char a, char b) {
    if (n >= kMaskBytes)
        return maskOf(p, a, b);
    char tmp[kMaskBytes] = {};
    std::memcpy(tmp, p, n);
    return maskOf(tmp, a, b) & ((1u << n) - 1);
}

inline int lowestBit(unsigned m) {
    return __builtin_ctz(m);
}

} // namespace vorlib
