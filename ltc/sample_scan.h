// Finding where a run of samples ends, sixteen samples at a time where the processor allows.
// Runs of LTC are 8 to 50 samples long, so most of the slicer's work is this scan.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::scan {

// First index from `i` on (below `n`) whose sample is at or below `limit`; `n` when none.
inline std::size_t FirstAtOrBelow(const std::uint8_t* p, std::size_t i, std::size_t n,
                                  std::uint8_t limit) {
#if defined(__SSE2__)
    const __m128i above = _mm_set1_epi8(static_cast<char>(limit + 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // x >= limit + 1 exactly where max(x, limit + 1) == x.
        const int keep = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, above), x));
        if (keep != 0xFFFF) {
            return i + static_cast<std::size_t>(__builtin_ctz(~keep & 0xFFFF));
        }
    }
#endif
    while (i < n && p[i] > limit) {
        ++i;
    }
    return i;
}

// First index from `i` on (below `n`) whose sample is at or above `limit`; `n` when none.
inline std::size_t FirstAtOrAbove(const std::uint8_t* p, std::size_t i, std::size_t n,
                                  std::uint8_t limit) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(static_cast<char>(limit - 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int keep = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, below), x));
        if (keep != 0xFFFF) {
            return i + static_cast<std::size_t>(__builtin_ctz(~keep & 0xFFFF));
        }
    }
#endif
    while (i < n && p[i] < limit) {
        ++i;
    }
    return i;
}

// First index from `i` on (below `n`) whose sample lies outside [low, high]; `n` when none.
inline std::size_t FirstOutside(const std::uint8_t* p, std::size_t i, std::size_t n,
                                std::uint8_t low, std::uint8_t high) {
#if defined(__SSE2__)
    const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
    const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i inside = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, lo), x),
                                             _mm_cmpeq_epi8(_mm_min_epu8(x, hi), x));
        const int keep = _mm_movemask_epi8(inside);
        if (keep != 0xFFFF) {
            return i + static_cast<std::size_t>(__builtin_ctz(~keep & 0xFFFF));
        }
    }
#endif
    while (i < n && p[i] >= low && p[i] <= high) {
        ++i;
    }
    return i;
}

}  // namespace orvane::scan
