// The conditioner's per-sample loops, over one block of at most kMaxBlock samples: the moving
// sum and the level statistics, then the hysteresis crossings as bit masks. A portable version,
// and on x86-64 processors that have them, one on 256-bit integer vectors (eight samples at a
// time); both give the same results to the bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace orvane {

struct ConditionerKernels {
    static constexpr std::size_t kMaxBlock = 256;
    static constexpr std::size_t kMaskWords = kMaxBlock / 64;

    struct Level {
        std::int64_t absSum = 0;  // of |y| over the block
        std::int32_t peak = 0;    // largest |y|
    };
    struct Input {
        std::int64_t sum = 0;        // of in
        std::int64_t absSum = 0;     // of |x|
        std::int32_t peak = 0;       // largest |x|
        std::int64_t lagSum = 0;     // of x[i] x[i - 1]
        std::int64_t squareSum = 0;  // of x[i]^2
    };
    // The input classifier's masks: bit i of pos (neg) is set when x[i] > t (x[i] < -t), of half
    // (quarter) when |x[i]| > t / 2 (t / 4); bits from n up are clear.
    struct Bands {
        std::uint64_t pos[kMaskWords];
        std::uint64_t neg[kMaskWords];
        std::uint64_t half[kMaskWords];
        std::uint64_t quarter[kMaskWords];
    };
    // x[i] = in[i] - dc for i in [0, n), n <= kMaxBlock, |dc| <= 32768; x[-1] holds the sample
    // before the block. With `bands`, also x's band masks for threshold t >= 0, in the same pass.
    Input (*removeDc)(const std::int16_t* in, std::size_t n, std::int32_t dc, std::int32_t* x,
                      std::int32_t t, Bands* bands);
    // x[i] = in[i] - dc for i in [0, n), n <= kMaxBlock, |dc| <= 32768; returns the sum of in.
    std::int64_t (*subtractDc)(const std::int16_t* in, std::size_t n, std::int32_t dc,
                               std::int32_t* x);
    // y[i] = x[i - h] + ... + x[i + h] for i in [0, n); x is readable from x[-h] to x[n - 1 + h].
    // |x| <= 1e6, h < 16, n <= kMaxBlock, so every sum and the absolute sum of one vector lane
    // stay within 32 bits.
    Level (*movingSum)(const std::int32_t* x, int h, std::size_t n, std::int32_t* y);
    // Bit i of `above` (of `below`) is set when y[i] > rise (y[i] < fall); bits from n up are
    // clear in all kMaskWords words.
    void (*crossings)(const std::int32_t* y, std::size_t n, std::int32_t rise, std::int32_t fall,
                      std::uint64_t* above, std::uint64_t* below);

    // The band masks of x alone (t >= 0).
    void (*bands)(const std::int32_t* x, std::size_t n, std::int32_t t, Bands& bands);

    // The fastest set this processor runs, and the portable one (for the tests that compare).
    static const ConditionerKernels& Best();
    static const ConditionerKernels& Portable();
};

// removeDc's portable loop for any sample type, `widen` bringing a sample to 16-bit full scale.
template <typename Sample, typename Widen>
ConditionerKernels::Input RemoveDcOneByOne(const Sample* in, std::size_t n, std::int32_t dc,
                                           std::int32_t* x, Widen widen) {
    ConditionerKernels::Input input;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = widen(in[i]);
        input.sum += v;
        x[i] = v - dc;
        const std::int32_t a = x[i] < 0 ? -x[i] : x[i];
        input.absSum += a;
        input.peak = a > input.peak ? a : input.peak;
        const auto j = static_cast<std::ptrdiff_t>(i);
        input.lagSum += std::int64_t{x[j]} * x[j - 1];
        input.squareSum += std::int64_t{x[j]} * x[j];
    }
    return input;
}

// The first set bit at or after `from` in a mask of `n` bits, or n.
inline std::size_t NextSetBit(const std::uint64_t* mask, std::size_t from, std::size_t n) {
    std::size_t word = from / 64;
    const std::size_t words = (n + 63) / 64;
    if (word >= words) {
        return n;
    }
    std::uint64_t bits = mask[word] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
        if (++word >= words) {
            return n;
        }
        bits = mask[word];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

}  // namespace orvane
