/*
 * Runs the conditioner's per-sample loops in two forms, plain C++ and AVX2 intrinsics, and hands
 * each form out as a table of function pointers. Best asks the processor once which table to use,
 * and callers then go through its pointers. The loops keep nothing between calls: the samples
 * around a block, such as x[-1], must already lie in the caller's buffer. The AVX2 loops take
 * eight samples at a time and finish the remainder one by one, and since the arithmetic is all
 * integer, the grouping does not change the totals.
 */
#include "conditioner_kernels.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The target attributes and __builtin_cpu_supports used below belong to GCC and Clang, hence the
// compiler test. The attribute enables AVX2 for single functions, so the rest of the file needs no
// AVX2 build flag.
#define ORVANE_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#endif

namespace orvane {

namespace {

// Declared ahead because PortableRemoveDc calls it before its definition.
void PortableBands(const std::int32_t* x, std::size_t n, std::int32_t t,
                   ConditionerKernels::Bands& bands);

ConditionerKernels::Input PortableRemoveDc(const std::int16_t* in, std::size_t n, std::int32_t dc,
                                           std::int32_t* x, std::int32_t t,
                                           ConditionerKernels::Bands* bands) {
    const ConditionerKernels::Input input =
        RemoveDcOneByOne(in, n, dc, x, [](std::int16_t s) { return std::int32_t{s}; });
    // The masks are read from x, so they can only be made after the loop above has filled it. A
    // null pointer skips them; Avx2RemoveDcOf uses that for its last samples.
    if (bands != nullptr) {
        PortableBands(x, n, t, *bands);
    }
    return input;
}

std::int64_t PortableSubtractDc(const std::int16_t* in, std::size_t n, std::int32_t dc,
                                std::int32_t* x) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += in[i];
        x[i] = in[i] - dc;
    }
    return sum;
}

ConditionerKernels::Level PortableMovingSum(const std::int32_t* x, int h, std::size_t n,
                                            std::int32_t* y) {
    // A running sum: one sample enters and one leaves per step.
    std::int32_t sum = 0;
    for (int k = -h; k <= h; ++k) {
        sum += x[k];
    }
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = sum;
        // Signed, because j - h is negative for the first h samples: with h = 3, the step from
        // y[0] to y[1] drops x[-3] and adds x[4].
        const auto j = static_cast<std::ptrdiff_t>(i);
        sum += x[j + h + 1] - x[j - h];
    }
    ConditionerKernels::Level level;
    // With |x| up to 1e6 and h up to 15, a sum reaches at most 31e6, so negating it cannot
    // overflow. Over 256 samples the absolute sum can pass 32 bits, so it is kept in 64.
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t a = y[i] < 0 ? -y[i] : y[i];
        level.absSum += a;
        level.peak = std::max(level.peak, a);
    }
    return level;
}

void PortableCrossings(const std::int32_t* y, std::size_t n, std::int32_t rise, std::int32_t fall,
                       std::uint64_t* above, std::uint64_t* below) {
    // All words are cleared first, both because the loop only ors bits in and because bits from n
    // up must read as clear.
    std::fill_n(above, ConditionerKernels::kMaskWords, 0);
    std::fill_n(below, ConditionerKernels::kMaskWords, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Sample 70 goes to word 1, bit 6. Both comparisons are strict, so a sample equal to a
        // threshold sets no bit for it.
        above[i / 64] |= std::uint64_t{y[i] > rise} << (i % 64);
        below[i / 64] |= std::uint64_t{y[i] < fall} << (i % 64);
    }
}

// The band masks' bits for samples [from, n), one at a time.
void BandBits(const std::int32_t* x, std::size_t from, std::size_t n, std::int32_t t,
              ConditionerKernels::Bands& bands) {
    // Bits are only or-ed in, so the words must already hold zeros or the bits of earlier samples.
    // With t = 101 the integer divisions give 50 and 25: a sample of 51 or -51 sets half, one of
    // 50 sets only quarter.
    for (std::size_t i = from; i < n; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        bands.pos[i / 64] |= x[i] > t ? bit : 0;
        bands.neg[i / 64] |= x[i] < -t ? bit : 0;
        bands.half[i / 64] |= x[i] > t / 2 || x[i] < -(t / 2) ? bit : 0;
        bands.quarter[i / 64] |= x[i] > t / 4 || x[i] < -(t / 4) ? bit : 0;
    }
}

void PortableBands(const std::int32_t* x, std::size_t n, std::int32_t t,
                   ConditionerKernels::Bands& bands) {
    bands = {};
    BandBits(x, 0, n, t, bands);
}

#ifdef ORVANE_HAVE_AVX2_KERNELS

// |v| summed and its largest value kept, eight lanes at a time.
struct Avx2Level {
    // Eight 32-bit totals. A block of 256 samples puts 32 values in each lane, at most 32 x 31e6 =
    // 992e6 for the moving sum, which fits. Start must run before the first Add, as the fields
    // have no initial values.
    __m256i absSum;
    __m256i peak;

    __attribute__((target("avx2"))) void Start() {
        absSum = _mm256_setzero_si256();
        peak = _mm256_setzero_si256();
    }
    // Returns |v|.
    __attribute__((target("avx2"))) __m256i Add(__m256i v) {
        const __m256i a = _mm256_abs_epi32(v);
        absSum = _mm256_add_epi32(absSum, a);
        peak = _mm256_max_epi32(peak, a);
        return a;
    }
    // Adds to what the arguments already hold, so a caller can pass totals that include samples
    // handled one by one.
    __attribute__((target("avx2"))) void AddTo(std::int64_t& sum, std::int32_t& largest) const {
        alignas(32) std::int32_t sums[8];
        alignas(32) std::int32_t peaks[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), absSum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(peaks), peak);
        for (int k = 0; k < 8; ++k) {
            sum += sums[k];
            largest = std::max(largest, peaks[k]);
        }
    }
};

// A comparison leaves each lane all ones or all zeros, and movemask collects the lanes' top bits,
// lane 0 into bit 0: lanes 0 and 3 true give 9.
__attribute__((target("avx2"))) inline std::uint64_t MaskBits(__m256i m) {
    return std::uint64_t{static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)))};
}

// The band masks for threshold t, eight samples at a time. Each 64-bit word is gathered in
// registers and stored once: or-ing each vector's bits into the mask in memory made a chain
// through the store of the word before, and cost more than the comparisons.
struct Avx2Bands {
    __m256i up;
    __m256i down;
    __m256i half;
    __m256i quarter;
    // The four words being gathered. Flush sets them back to zero, so each group of 64 samples
    // starts empty.
    std::uint64_t pos = 0;
    std::uint64_t neg = 0;
    std::uint64_t halfBits = 0;
    std::uint64_t quarterBits = 0;

    __attribute__((target("avx2"))) explicit Avx2Bands(std::int32_t t)
        : up(_mm256_set1_epi32(t)),
          down(_mm256_set1_epi32(-t)),
          half(_mm256_set1_epi32(t / 2)),
          quarter(_mm256_set1_epi32(t / 4)) {}
    // Samples i to i + 7 are v, |v| is a; i is a multiple of 8. The masks' words are written
    // whole as they fill; FlushBefore writes the last, partly filled one.
    __attribute__((target("avx2"))) void Add(std::size_t i, __m256i v, __m256i a,
                                             ConditionerKernels::Bands& bands) {
        // The position within the word, 0 to 56 in steps of 8: i = 72 puts its eight bits at 8 to
        // 15 of word 1.
        const unsigned shift = i % 64;
        pos |= MaskBits(_mm256_cmpgt_epi32(v, up)) << shift;
        // AVX2 compares signed lanes for greater or equal only, so v < -t is asked as -t > v.
        neg |= MaskBits(_mm256_cmpgt_epi32(down, v)) << shift;
        halfBits |= MaskBits(_mm256_cmpgt_epi32(a, half)) << shift;
        quarterBits |= MaskBits(_mm256_cmpgt_epi32(a, quarter)) << shift;
        // The vector at shift 56 fills bits 56 to 63, the last of the word.
        if (shift == 56) {
            Flush(i, bands);
        }
    }
    // After the vector at i - 8; nothing to write where that one completed its word.
    void FlushBefore(std::size_t i, ConditionerKernels::Bands& bands) {
        // After 40 samples word 0 holds 40 bits still to be stored. After 256 Add has stored all
        // four words, and a flush here would write past the end of the masks.
        if (i % 64 != 0) {
            Flush(i, bands);
        }
    }
    // Stores by plain assignment, replacing the whole word, so bits added singly by BandBits must
    // come after it. Add passes the start of its vector and FlushBefore the index just past it;
    // both fall in the word being filled.
    void Flush(std::size_t i, ConditionerKernels::Bands& bands) {
        bands.pos[i / 64] = pos;
        bands.neg[i / 64] = neg;
        bands.half[i / 64] = halfBits;
        bands.quarter[i / 64] = quarterBits;
        pos = neg = halfBits = quarterBits = 0;
    }
};

// With kBands false the mask work is left out at compile time and bands may be null; with it true
// bands must point to a Bands.
template <bool kBands>
__attribute__((target("avx2"))) ConditionerKernels::Input Avx2RemoveDcOf(
    const std::int16_t* in, std::size_t n, std::int32_t dc, std::int32_t* x, std::int32_t t,
    ConditionerKernels::Bands* bands) {
    // 32 samples of at most 65536 per lane: the lane sums stay within 32 bits.
    const __m256i offset = _mm256_set1_epi32(dc);
    __m256i sum = _mm256_setzero_si256();
    __m256i lagSum = _mm256_setzero_si256();  // four 64-bit lanes
    // Also 64-bit lanes: x can reach -65536, whose square, 2^32, does not fit in 32 bits.
    __m256i squareSum = _mm256_setzero_si256();
    Avx2Level level;
    level.Start();
    // The sample before each lane: the vector rotated up one lane, the last of the vector
    // before coming into lane 0.
    const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    // Lane 0 is the only one used: it stands for the sample before the block in the first product.
    __m256i carried = _mm256_set1_epi32(x[-1]);
    Avx2Bands masks(t);
    if constexpr (kBands) {
        *bands = {};
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        sum = _mm256_add_epi32(sum, v);
        const __m256i d = _mm256_sub_epi32(v, offset);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i), d);
        const __m256i a = level.Add(d);
        if constexpr (kBands) {
            masks.Add(i, d, a, *bands);
        }
        // For samples 8 to 15 this gives 15, 8, 9, ... 14. The blend then replaces lane 0 with the
        // carried sample 7, so that each lane of previous holds the sample one before that of d.
        const __m256i rotated = _mm256_permutevar8x32_epi32(d, rotate);
        const __m256i previous = _mm256_blend_epi32(rotated, carried, 0x01);
        carried = rotated;
        // 32 x 32 -> 64-bit products of the even lanes, then of the odd ones.
        lagSum = _mm256_add_epi64(lagSum, _mm256_mul_epi32(d, previous));
        // The multiply reads only the low half of each 64-bit lane, so the shift brings the odd
        // samples down there. The zeros it shifts into the upper half are ignored.
        lagSum = _mm256_add_epi64(
            lagSum, _mm256_mul_epi32(_mm256_srli_epi64(d, 32), _mm256_srli_epi64(previous, 32)));
        squareSum = _mm256_add_epi64(squareSum, _mm256_mul_epi32(d, d));
        const __m256i odd = _mm256_srli_epi64(d, 32);
        squareSum = _mm256_add_epi64(squareSum, _mm256_mul_epi32(odd, odd));
    }
    // The last samples of the block, one at a time.
    ConditionerKernels::Input input = PortableRemoveDc(in + i, n - i, dc, x + i, t, nullptr);
    // The flush must come first, since it overwrites a word that BandBits then adds to. For n =
    // 100 the vectors end at i = 96: the flush stores 32 bits of word 1, and samples 96 to 99 add
    // bits 32 to 35.
    if constexpr (kBands) {
        masks.FlushBefore(i, *bands);
        BandBits(x, i, n, t, *bands);
    }
    alignas(32) std::int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), sum);
    // input already holds the totals of the last samples, so the lanes are added to them rather
    // than assigned.
    for (const std::int32_t lane : sums) {
        input.sum += lane;
    }
    alignas(32) std::int64_t lags[4];
    alignas(32) std::int64_t squares[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lags), lagSum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(squares), squareSum);
    for (int k = 0; k < 4; ++k) {
        input.lagSum += lags[k];
        input.squareSum += squares[k];
    }
    level.AddTo(input.absSum, input.peak);
    return input;
}

__attribute__((target("avx2"))) std::int64_t Avx2SubtractDc(const std::int16_t* in, std::size_t n,
                                                            std::int32_t dc, std::int32_t* x) {
    // 32 samples of at most 32768 per lane: the lane sums stay within 32 bits.
    const __m256i offset = _mm256_set1_epi32(dc);
    __m256i sum = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        sum = _mm256_add_epi32(sum, v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i), _mm256_sub_epi32(v, offset));
    }
    // For n = 20 two vectors cover 16 samples and this call does the other four, its return value
    // starting the total.
    std::int64_t total = PortableSubtractDc(in + i, n - i, dc, x + i);
    alignas(32) std::int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), sum);
    for (const std::int32_t lane : sums) {
        total += lane;
    }
    return total;
}

// One vector of the moving sum: 2H + 1 shifted loads, no chain from one sample to the next
// (unlike the running sum). H known at compile time lets the loads and adds be laid out flat.
template <int H>
__attribute__((target("avx2"))) inline __m256i Avx2WindowSum(const std::int32_t* p) {
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - H));
    // Lane k ends up with p[k - H] to p[k + H]. For H = 0 the loop does not run and the sum is the
    // vector itself.
    for (int k = 1 - H; k <= H; ++k) {
        sum = _mm256_add_epi32(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)));
    }
    return sum;
}

// A vector at i reads x up to i + 7 + H, which the loop condition keeps at or below n - 1 + H. The
// last samples add up their windows afresh, as no running sum exists to carry on from.
template <int H>
__attribute__((target("avx2"))) ConditionerKernels::Level Avx2MovingSumOf(const std::int32_t* x,
                                                                          std::size_t n,
                                                                          std::int32_t* y) {
    Avx2Level level;
    level.Start();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sum = Avx2WindowSum<H>(x + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), sum);
        level.Add(sum);
    }
    ConditionerKernels::Level result;
    level.AddTo(result.absSum, result.peak);
    for (; i < n; ++i) {
        std::int32_t sum = 0;
        for (int k = -H; k <= H; ++k) {
            sum += x[static_cast<std::ptrdiff_t>(i) + k];
        }
        y[i] = sum;
        const std::int32_t a = sum < 0 ? -sum : sum;
        result.absSum += a;
        result.peak = std::max(result.peak, a);
    }
    return result;
}

template <int... H>
ConditionerKernels::Level Avx2MovingSumFor(std::integer_sequence<int, H...>, const std::int32_t* x,
                                           int h, std::size_t n, std::int32_t* y) {
    using Sum = ConditionerKernels::Level (*)(const std::int32_t*, std::size_t, std::int32_t*);
    // One instantiation per half width, in order from 0, so that h itself is the index.
    static constexpr Sum kSums[] = {Avx2MovingSumOf<H>...};
    return kSums[h](x, n, y);
}

ConditionerKernels::Level Avx2MovingSum(const std::int32_t* x, int h, std::size_t n,
                                        std::int32_t* y) {
    // The sequence 0 to 15 matches the bound h < 16; a larger h needs a longer sequence here, and
    // the 32-bit lane totals checked again.
    return Avx2MovingSumFor(std::make_integer_sequence<int, 16>(), x, h, n, y);
}

__attribute__((target("avx2"))) void Avx2Crossings(const std::int32_t* y, std::size_t n,
                                                   std::int32_t rise, std::int32_t fall,
                                                   std::uint64_t* above, std::uint64_t* below) {
    // Clears the words that the loops below do not reach, and gives the or-ing loops a zero word
    // to start from.
    std::fill_n(above, ConditionerKernels::kMaskWords, 0);
    std::fill_n(below, ConditionerKernels::kMaskWords, 0);
    const __m256i r = _mm256_set1_epi32(rise);
    const __m256i f = _mm256_set1_epi32(fall);
    std::size_t i = 0;
    // A word at a time, gathered in registers (see Avx2Bands).
    for (; i + 64 <= n; i += 64) {
        std::uint64_t up = 0;
        std::uint64_t down = 0;
        for (unsigned k = 0; k < 64; k += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i + k));
            up |= MaskBits(_mm256_cmpgt_epi32(v, r)) << k;
            down |= MaskBits(_mm256_cmpgt_epi32(f, v)) << k;
        }
        // A full word is assigned in one store; the loops after it or their bits in, because
        // several steps share one word. For n = 100 the first loop covers 64 samples, the second
        // 32 and the last 4.
        above[i / 64] = up;
        below[i / 64] = down;
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
        above[i / 64] |= MaskBits(_mm256_cmpgt_epi32(v, r)) << (i % 64);
        below[i / 64] |= MaskBits(_mm256_cmpgt_epi32(f, v)) << (i % 64);
    }
    for (; i < n; ++i) {
        above[i / 64] |= std::uint64_t{y[i] > rise} << (i % 64);
        below[i / 64] |= std::uint64_t{y[i] < fall} << (i % 64);
    }
}

ConditionerKernels::Input Avx2RemoveDc(const std::int16_t* in, std::size_t n, std::int32_t dc,
                                       std::int32_t* x, std::int32_t t,
                                       ConditionerKernels::Bands* bands) {
    // The null test is made once per block, not per vector.
    return bands != nullptr ? Avx2RemoveDcOf<true>(in, n, dc, x, t, bands)
                            : Avx2RemoveDcOf<false>(in, n, dc, x, t, bands);
}

__attribute__((target("avx2"))) void Avx2BandsOf(const std::int32_t* x, std::size_t n,
                                                 std::int32_t t, ConditionerKernels::Bands& bands) {
    // Clears the words beyond the last sample, which neither the flushes nor BandBits touch.
    bands = {};
    Avx2Bands masks(t);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        masks.Add(i, v, _mm256_abs_epi32(v), bands);
    }
    // The last samples of the block, one at a time.
    masks.FlushBefore(i, bands);
    BandBits(x, i, n, t, bands);
}

#endif

}  // namespace

// The pointers must follow the field order of ConditionerKernels: two kernels of the same
// signature swapped here would still compile.
const ConditionerKernels& ConditionerKernels::Portable() {
    static const ConditionerKernels kernels{PortableRemoveDc, PortableSubtractDc, PortableMovingSum,
                                            PortableCrossings, PortableBands};
    return kernels;
}

const ConditionerKernels& ConditionerKernels::Best() {
#ifdef ORVANE_HAVE_AVX2_KERNELS
    static const ConditionerKernels avx2{Avx2RemoveDc, Avx2SubtractDc, Avx2MovingSum, Avx2Crossings,
                                         Avx2BandsOf};
    // Decided on the first call and kept. AVX2 functions must not be called on a processor without
    // them, so the check comes before the table is handed out. Both tables are static, so the
    // reference stays valid.
    static const ConditionerKernels& best = __builtin_cpu_supports("avx2") ? avx2 : Portable();
    return best;
#else
    return Portable();
#endif
}

}  // namespace orvane
