// The filtered signal's level, followed over blocks of centres, and the Schmitt trigger's
// hysteresis set from it and from the kind of input.
#pragma once

#include "conditioner_kernels.h"
#include "input_front.h"

#include <cstddef>
#include <cstdint>

namespace orvane {

// Levels are in the filter's sums (x the filter's 2h + 1 samples). The mean |y| and the peak are
// taken per block of kInputBlock centres counted from the first, and followed: a rise at once, a
// fall over about eight blocks, so that the hysteresis is set by the signal, not by the quiet
// moments between its edges. They are followed at every block's end and after each part of a
// block, from the part of the block seen so far.
class FilteredLevel {
  public:
    // Centres still to come in the block being measured.
    std::size_t Room() const { return kInputBlock - count_; }
    // No centre of the block being measured has come yet (the filter's length may change).
    bool BlockStart() const { return count_ == 0; }

    // `n` centres (at most Room()) filtered to `level`; `verdict`: the input classifier's as it
    // stands.
    void Add(const ConditionerKernels::Level& level, std::size_t n, const InputVerdict& verdict);

    // The signal went on at a lower level (`meanAbs` and `peak`, of its last samples, counted as
    // the block's so far): followed from here at once.
    void FallTo(std::int64_t meanAbs, std::int64_t peak, const InputVerdict& verdict);

    std::int64_t MeanAbs() const { return meanAbs_; }
    std::int64_t PeakLevel() const { return peakLevel_; }
    std::int64_t Hysteresis() const { return hysteresis_; }

  private:
    void SetHysteresis(const InputVerdict& verdict);

    std::int64_t absSum_ = 0;  // of the block so far
    std::int64_t peak_ = 0;
    std::size_t count_ = 0;
    std::int64_t meanAbs_ = 0;  // followed
    std::int64_t peakLevel_ = 0;
    std::int64_t hysteresis_ = 0;
};

}  // namespace orvane
