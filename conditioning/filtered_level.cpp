#include "filtered_level.h"

#include <algorithm>

namespace orvane {

void FilteredLevel::Add(const ConditionerKernels::Level& level, std::size_t n,
                        const InputVerdict& verdict) {
    absSum_ += level.absSum;
    peak_ = std::max<std::int64_t>(peak_, level.peak);
    count_ += n;
    const std::int64_t meanAbs =
        absSum_ / static_cast<std::int64_t>(std::max<std::size_t>(count_, 1));
    meanAbs_ = meanAbs > meanAbs_ ? meanAbs : meanAbs_ + (meanAbs - meanAbs_) / 8;
    peakLevel_ = peak_ > peakLevel_ ? peak_ : peakLevel_ + (peak_ - peakLevel_) / 8;
    SetHysteresis(verdict);
    if (count_ == kInputBlock) {
        absSum_ = 0;
        peak_ = 0;
        count_ = 0;
    }
}

void FilteredLevel::FallTo(std::int64_t meanAbs, std::int64_t peak, const InputVerdict& verdict) {
    meanAbs_ = meanAbs;
    peakLevel_ = peak;
    absSum_ = meanAbs * static_cast<std::int64_t>(count_);
    peak_ = peak;
    SetHysteresis(verdict);
}

void FilteredLevel::SetHysteresis(const InputVerdict& verdict) {
    // A sixth of the mean level: a square wave with noise sits at its level most of the time,
    // and the glitches a low hysteresis lets through are dropped by the edge regularizer (and
    // the edges pulled to the cell clock); a quarter loses a few frames more at 0 dB. A spiky
    // signal (an edge that decays back, as from a camera's input) spends most of its time near
    // zero, so there a quarter of the peak decides.
    hysteresis_ = meanAbs_ / 6;
    if (peakLevel_ * 2 > meanAbs_ * 5 || verdict.returnsToBaseline) {
        hysteresis_ = std::max(hysteresis_, peakLevel_ / 4);
    }
    // One impulse per level change, the noise between them filtered over the window too: at a
    // quarter of the peak, noise at a camera's line level (the impulse 15 times its sigma after
    // the filter) still crossed about twice a second and flipped the level half a cell early;
    // half the peak leaves the impulses a margin of two.
    if (verdict.impulseTrain) {
        hysteresis_ = std::max(hysteresis_, peakLevel_ / 2);
    }
}

}  // namespace orvane
