// The hiss over a line, from the input's second differences: a two-level signal leaves them at
// zero but at its edges, and a low-passed line, hum or a tilt from a high-pass keep them small,
// while white noise of RMS s gives them an RMS of s * sqrt(6). The smaller ones are counted in a
// histogram (edges only add large ones), and the noise is read from a low quantile of it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace orvane {

// Second differences counted by size, and the power of the samples they came from. Counts of
// one stretch of input add to and subtract from those of another.
struct NoiseCounts {
    // Sizes 0 to 7 have a bin each; from 8 on, four bins an octave, up to 2^24 (16-bit input
    // reaches 2^17; a float input, clamped to +/-1e6 before DC removal, 2^23), larger ones in
    // the last.
    static constexpr int kBins = 92;

    std::array<std::int64_t, kBins> bins{};
    double energy = 0;  // of the samples, summed

    static int Bin(std::uint32_t v) {
        const int b = std::bit_width(v | 8);
        return v < 8 ? static_cast<int>(v)
                     : std::min(4 * (b - 2) + static_cast<int>((v >> (b - 3)) & 3), kBins - 1);
    }
    static double BinStart(int i) {
        if (i < 8) {
            return i;
        }
        const int b = i / 4 + 2;
        return std::ldexp(1.0 + (i % 4) / 4.0, b - 1);
    }
    std::int64_t Count() const {
        std::int64_t n = 0;
        for (const std::int64_t c : bins) {
            n += c;
        }
        return n;
    }
    void Add(const NoiseCounts& o) {
        for (int i = 0; i < kBins; ++i) {
            bins[static_cast<std::size_t>(i)] += o.bins[static_cast<std::size_t>(i)];
        }
        energy += o.energy;
    }
    void Subtract(const NoiseCounts& o) {
        for (int i = 0; i < kBins; ++i) {
            bins[static_cast<std::size_t>(i)] -= o.bins[static_cast<std::size_t>(i)];
        }
        energy -= o.energy;
    }

    // The signal's RMS against the noise's, in dB (the signal: what the samples' power holds
    // beyond the noise's); none (a large figure) for too few samples or a clean line.
    double SnrDb() const {
        constexpr double kNone = 200;
        const std::int64_t n = Count();
        if (n < 1024) {
            return kNone;
        }
        // The fifth of the differences lying lowest. Of Gaussian noise, |d| falls under
        // 0.2533 of its RMS for a fifth; a clean line's edges take about a sixth of the
        // differences at 48000 Hz and 25 fps, all among the largest, which moves the fifth to
        // 0.30 (as measured on lines in white noise from 0 to 20 dB).
        const double wanted = 0.2 * static_cast<double>(n);
        double below = 0;
        double q = 0;
        for (int i = 0; i < kBins; ++i) {
            const auto c = static_cast<double>(bins[static_cast<std::size_t>(i)]);
            if (below + c >= wanted) {
                const double start = BinStart(i);
                const double end = i + 1 < kBins ? BinStart(i + 1) : 2 * start;
                q = start + (end - start) * (wanted - below) / std::max(c, 1.0);
                break;
            }
            below += c;
        }
        const double noiseRms = q / (0.30 * std::sqrt(6.0));
        const double noisePower = noiseRms * noiseRms;
        const double power = energy / static_cast<double>(n);
        if (noisePower < 1) {
            return kNone;  // under a 16-bit step: quantisation, not noise
        }
        return 10 * std::log10(std::max(power - noisePower, 1e-3 * noisePower) / noisePower);
    }
};

// Counts the second differences of one block of input in 64 (the noise holds still for far
// longer; counting one in four cost a tenth of the decoding, one in sixteen a fortieth).
class NoiseMeter {
  public:
    static constexpr std::int64_t kEvery = 64;

    // Takes the next `n` samples of the block under way (DC removed; x[-1] need not exist).
    void Run(const std::int32_t* x, std::size_t n) {
        if (block_ % kEvery != 0) {
            return;
        }
        std::size_t i = 0;
        for (; i < n && have_ < 2; ++i, ++have_) {
            p1_ = p0_;
            p0_ = x[i];
        }
        std::int32_t a = p1_;
        std::int32_t b = p0_;
        std::int64_t energy = 0;
        for (; i < n; ++i) {
            const std::int32_t c = x[i];
            ++counts_.bins[static_cast<std::size_t>(
                NoiseCounts::Bin(static_cast<std::uint32_t>(std::abs(a - 2 * b + c))))];
            energy += std::int64_t{b} * b;
            a = b;
            b = c;
        }
        p1_ = a;
        p0_ = b;
        counts_.energy += static_cast<double>(energy);
    }
    // The block ended: its counts (none for the blocks not counted), then the next block begins.
    const NoiseCounts* Block() const { return block_ % kEvery == 0 ? &counts_ : nullptr; }
    void NextBlock() {
        if (block_ % kEvery == 0) {
            counts_ = {};
            have_ = 0;
        }
        ++block_;
    }

  private:
    NoiseCounts counts_;
    std::int64_t block_ = 0;
    std::int32_t p1_ = 0;  // the two samples before the next
    std::int32_t p0_ = 0;
    int have_ = 0;
};

}  // namespace orvane
