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

// The audio cookbook's two-pole Butterworth sections (Q 1/sqrt 2) at `w` radians per sample:
// b0, b1, a1, a2 (b2 is b0).
struct Coefficients {
    double b0, b1, a1, a2;
};
Coefficients Butterworth(double w, bool highPass) {
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    return highPass ? Coefficients{(1 + c) / 2 / a0, -(1 + c) / a0, -2 * c / a0, (1 - alpha) / a0}
                    : Coefficients{(1 - c) / 2 / a0, (1 - c) / a0, -2 * c / a0, (1 - alpha) / a0};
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
    const auto set = [](Biquad& section, const Coefficients& k) {
        section.b0 = k.b0;
        section.b1 = k.b1;
        section.a1 = k.a1;
        section.a2 = k.a2;
    };
    // A sixteenth of the bit rate, at the chunks' rate: 2 pi kChunk / (16 cell).
    set(lowPass_, Butterworth(2 * std::numbers::pi * kChunk / (16 * cell_), false));
    set(highPass_, Butterworth(2 * std::numbers::pi / (8 * cell_), true));
}

void LowBandFilter::Process(std::int32_t* x, std::size_t n) {
    if (n == 0 || cell_ == 0) {
        return;
    }
    Measure(x, n);
    hum_.Cancel(x, n);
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
            const double y = lowPass_.Step(static_cast<double>(chunkSum_));
            // The chunk's mean under the band, over its samples.
            const double mean = y / kChunk;
            low_ += mean * mean * kChunk;
            if (hum_.Watching()) {
                hum_.Watch(static_cast<double>(chunkSum_) / kChunk);
            }
            ++chunks_;
            chunkSum_ = 0;
            inChunk_ = 0;
        }
    }
}

void LowBandFilter::Filter(std::int32_t* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<std::int32_t>(std::lround(highPass_.Step(static_cast<double>(x[i]))));
    }
}

void LowBandFilter::EndBlock(std::int64_t squareSum) {
    total_ += static_cast<double>(squareSum);
    if (++blocks_ < kWindowBlocks) {
        return;
    }
    const double share = total_ > 0 ? low_ / total_ : 0;
    lastShare_ = share;
    hum_.EndWindow(chunks_ > 0 ? total_ / (chunks_ * kChunk) : 0, share);
    chunks_ = 0;
    above_ = share > kOnShare ? above_ + 1 : 0;
    below_ = share < kOffShare ? below_ + 1 : 0;
    if (!on_ && above_ >= kOnAfter) {
        on_ = true;
        // As if the input had stayed at its last value: the filter starts at rest.
        highPass_.x1 = highPass_.x2 = last_;
        highPass_.y1 = highPass_.y2 = 0;
    } else if (on_ && below_ >= kOffAfter) {
        on_ = false;
    }
    low_ = 0;
    total_ = 0;
    blocks_ = 0;
}

}  // namespace orvane
