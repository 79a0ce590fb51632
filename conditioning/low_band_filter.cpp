#include "low_band_filter.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <numbers>

namespace orvane {

namespace {

constexpr int kWindowBlocks = 8;
constexpr int kOnAfter = 6;
constexpr int kOffAfter = 16;
constexpr double kOnShare = 0.05;
constexpr double kOffShare = 0.01;

// The audio cookbook's two-pole Butterworth sections (Q 1/sqrt 2) at `w` radians per sample.
struct Biquad {
    double b0, b1, a1, a2;  // b2 is b0
};
Biquad LowPass(double w) {
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, -2 * c / a0, (1 - alpha) / a0};
}
Biquad HighPass(double w) {
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The sum of kChunk samples (at most 32 x 1e6 in magnitude: within 32 bits), four lanes at a
// time where the processor has them (every x86-64 does).
std::int64_t ChunkSum(const std::int32_t* x) {
#if defined(__x86_64__) || defined(_M_X64)
    __m128i acc = _mm_setzero_si128();
    for (std::size_t k = 0; k < LowBandFilter::kChunk; k += 4) {
        acc = _mm_add_epi32(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k)));
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
    return _mm_cvtsi128_si32(acc);
#else
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < LowBandFilter::kChunk; ++k) {
        sum += x[k];
    }
    return sum;
#endif
}

}  // namespace

void LowBandFilter::SetCell(double cellSamples) {
    if (cellSamples == cell_ || cellSamples <= 2) {
        return;
    }
    cell_ = cellSamples;
    // A sixteenth of the bit rate, at the chunks' rate: 2 pi kChunk / (16 cell).
    const Biquad lp = LowPass(2 * std::numbers::pi * kChunk / (16 * cell_));
    lb0_ = lp.b0;
    lb1_ = lp.b1;
    la1_ = lp.a1;
    la2_ = lp.a2;
    const Biquad hp = HighPass(2 * std::numbers::pi / (8 * cell_));
    hb0_ = hp.b0;
    hb1_ = hp.b1;
    ha1_ = hp.a1;
    ha2_ = hp.a2;
}

void LowBandFilter::Run(std::int32_t* x, std::size_t n) {
    if (n == 0 || cell_ == 0) {
        return;
    }
    Measure(x, n);
    if (on_) {
        Filter(x, n);
    }
    last_ = x[n - 1];
}

void LowBandFilter::Measure(const std::int32_t* x, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t take = std::min(kChunk - inChunk_, n - i);
        std::int64_t sum = 0;
        if (take == kChunk) {
            sum = ChunkSum(x + i);
        } else {
            for (std::size_t k = 0; k < take; ++k) {
                sum += x[i + k];
            }
        }
        chunkSum_ += sum;
        inChunk_ += take;
        i += take;
        if (inChunk_ == kChunk) {
            const auto v = static_cast<double>(chunkSum_);
            const double y = lb0_ * v + lb1_ * lx1_ + lb0_ * lx2_ - la1_ * ly1_ - la2_ * ly2_;
            lx2_ = lx1_;
            lx1_ = v;
            ly2_ = ly1_;
            ly1_ = y;
            // The chunk's mean under the band, over its samples.
            const double mean = y / kChunk;
            low_ += mean * mean * kChunk;
            chunkSum_ = 0;
            inChunk_ = 0;
        }
    }
}

void LowBandFilter::Filter(std::int32_t* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<double>(x[i]);
        const double y = hb0_ * v + hb1_ * hx1_ + hb0_ * hx2_ - ha1_ * hy1_ - ha2_ * hy2_;
        hx2_ = hx1_;
        hx1_ = v;
        hy2_ = hy1_;
        hy1_ = y;
        x[i] = static_cast<std::int32_t>(std::lround(y));
    }
}

void LowBandFilter::EndBlock(std::int64_t squareSum) {
    total_ += static_cast<double>(squareSum);
    if (++blocks_ < kWindowBlocks) {
        return;
    }
    const double share = total_ > 0 ? low_ / total_ : 0;
    above_ = share > kOnShare ? above_ + 1 : 0;
    below_ = share < kOffShare ? below_ + 1 : 0;
    if (!on_ && above_ >= kOnAfter) {
        on_ = true;
        // As if the input had stayed at its last value: the filter starts at rest.
        hx1_ = hx2_ = last_;
        hy1_ = hy2_ = 0;
    } else if (on_ && below_ >= kOffAfter) {
        on_ = false;
    }
    low_ = 0;
    total_ = 0;
    blocks_ = 0;
}

}  // namespace orvane
