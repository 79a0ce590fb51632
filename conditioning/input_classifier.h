// Tells what kind of input the conditioner is given, from shapes every LTC signal has whatever
// equipment it came through, so that each kind is conditioned as it needs.
//
// Biphase-mark code changes level at every cell boundary, so its large excursions (beyond half
// the peak) alternate in sign, one per level change, whether they are a square wave's runs,
// spikes behind a high-pass or a camera adapter's impulses. Noise riding on a square wave
// makes several excursions of one sign per run, hiss makes excursions of random sign:
//   share of successive excursions that alternate, per block (median; 10th-90th percentile):
//   LTC of every shape in the test panel 1.00 (0.79-1.00), noise at 0-10 dB SNR 0.22-0.30
//   (0.18-0.37), white noise about 0.5.
// Between level changes a square wave stays at its level, while spikes and impulses fall back
// to the baseline and rest there:
//   share of samples within a quarter of the peak of the baseline: square waves 0.00 (up to
//   0.02 at 192000 Hz), band-limited lines 0.02-0.24, overdriven AC-coupled captures 0.30-0.52
//   (0.25-0.58), spikes behind a high-pass 0.48-0.82, impulses 0.81-0.91 (0.76-0.93), white
//   noise about 0.52;
//   share of samples that rest there, within an eighth of the peak with the sample before:
//   square waves and noisy ones at most 0.02, band-limited lines (they pass zero on a slow
//   flank, not resting) at most 0.04 (0.05), overdriven AC-coupled captures 0.12-0.32
//   (0.07-0.39), spikes 0.22-0.71, impulses 0.29-0.77.
// The figures are followed over about eight blocks.
#pragma once

#include "conditioner_kernels.h"

#include <cstddef>
#include <cstdint>

namespace orvane {

class InputClassifier {
  public:
    explicit InputClassifier(const ConditionerKernels& kernels) : kernels_(kernels) {}

    // Input after DC removal, a block or part of one (n <= kMaxBlock), in order.
    void Measure(const std::int32_t* x, std::size_t n);
    // The same in two steps, for a caller whose own pass over the input takes the band masks:
    // the masks to fill for BandThreshold() (none before the first block's peak sets it: the
    // input is not measured), then Count once they are filled.
    ConditionerKernels::Bands* BandsToFill() { return threshold_ > 0 ? &bands_ : nullptr; }
    std::int32_t BandThreshold() const { return threshold_; }
    void Count(std::size_t n);
    // The block ended; `peak` is its largest |x|, which sets the next block's thresholds.
    void EndBlock(std::int32_t peak);

    // The excursions alternate in sign: LTC, not noise.
    bool Alternating() const;
    // Alternating, and the input falls back near its baseline between level changes.
    bool ReturnsToBaseline() const;
    // Alternating, and the input sits near its baseline most of the time: one impulse per level
    // change.
    bool ImpulseTrain() const;

    // Shares at which the kinds are told apart, in hundredths.
    static constexpr int kAlternatingShare = 70;  // noise at most 0.37, LTC at least 0.79
    // Band-limited lines at most 0.04, captures that fall back at least 0.12.
    static constexpr int kRestingShare = 8;
    // Hiss about 0.52 and AC-coupled captures at most 0.58, impulses at least 0.76.
    static constexpr int kImpulseShare = 66;

  private:
    const ConditionerKernels& kernels_;
    std::int32_t threshold_ = 0;  // half the last block's peak; 0 before any
    int lastSign_ = 0;            // of the last excursion
    bool inPositive_ = false;     // the last sample measured was beyond +threshold_
    bool inNegative_ = false;
    // This block's counts, and the followed sums (each block adds its count, 1/8 decays).
    std::int64_t excursions_ = 0;
    std::int64_t alternations_ = 0;
    std::int64_t near_ = 0;
    std::int64_t resting_ = 0;
    std::int64_t samples_ = 0;
    bool lastClose_ = false;  // the last sample measured was within an eighth of the peak
    std::int64_t excursionSum_ = 0;
    std::int64_t alternationSum_ = 0;
    std::int64_t nearSum_ = 0;
    std::int64_t restingSum_ = 0;
    std::int64_t sampleSum_ = 0;
    ConditionerKernels::Bands bands_{};
};

}  // namespace orvane
