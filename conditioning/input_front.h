// The conditioner's measures of its input, taken from the input alone: the DC followed per block
// and, per block, the level, peak and correlation of the input after DC removal and the input
// classifier's verdict. Nothing the conditioner decides later feeds back into them, so they can
// be taken ahead of the rest of the conditioning (by a file's reader thread) as well as in step
// with it (live capture); either way they come out the same.
#pragma once

#include "conditioner_kernels.h"
#include "input_classifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// Samples per block: the DC and the measures follow per block of this many samples, counted from
// the first sample of the input.
constexpr std::size_t kInputBlock = 256;
static_assert(kInputBlock <= ConditionerKernels::kMaxBlock);

// A float sample (1.0 = 16-bit full scale) as a wide one; the clamp keeps the filter's sums
// within 32 bits.
inline std::int32_t WideSample(float s) {
    const float x = std::isnan(s) ? 0.0f : std::clamp(s * 32768.0f, -1.0e6f, 1.0e6f);
    return static_cast<std::int32_t>(std::lrint(x));
}

// The block mean, followed with a time constant of eight blocks.
class DcFollower {
  public:
    std::int32_t Dc() const { return dc_; }
    // Samples of the block still to come.
    std::size_t Room() const { return kInputBlock - count_; }
    // `n` samples (at most Room()) summing to `sum` were taken; true when they ended a block.
    bool Add(std::int64_t sum, std::size_t n) {
        sum_ += sum;
        count_ += n;
        if (count_ < kInputBlock) {
            return false;
        }
        dc_ += static_cast<std::int32_t>((sum_ / static_cast<std::int64_t>(kInputBlock) - dc_) / 8);
        sum_ = 0;
        count_ = 0;
        return true;
    }

  private:
    std::int32_t dc_ = 0;
    std::int64_t sum_ = 0;
    std::size_t count_ = 0;
};

// The input classifier's verdict after a block (see InputClassifier).
struct InputVerdict {
    bool alternating = false;
    bool returnsToBaseline = false;
    bool impulseTrain = false;
};

// One block's measures of the input after DC removal.
struct InputBlockMeasures {
    std::int64_t absSum = 0;     // of |x|
    std::int32_t peak = 0;       // largest |x|
    std::int64_t lagSum = 0;     // of x[i] x[i - 1], the sample before the block's first included
    std::int64_t squareSum = 0;  // of x[i]^2
    InputVerdict verdict;        // the classifier's, the block included
};

class InputFront {
  public:
    explicit InputFront(const ConditionerKernels& kernels) : kernels_(kernels) {}

    // Takes the next `n` samples (16-bit full scale; floats: 1.0); the measures of each block
    // they complete are appended to `done`.
    void Take(const std::int16_t* in, std::size_t n, std::vector<InputBlockMeasures>& done);
    void Take(const float* in, std::size_t n, std::vector<InputBlockMeasures>& done);
    // The same for at most Room() samples, which are also written to `x` after DC removal (as a
    // conditioner that takes the measures in step wants them: one pass instead of two; x[-1] must
    // be writable); returns the sum of the samples taken.
    template <typename Sample>
    std::int64_t TakeInto(const Sample* in, std::size_t n, std::int32_t* x,
                          std::vector<InputBlockMeasures>& done);
    // Samples still to come in the block being taken.
    std::size_t Room() const { return dc_.Room(); }

  private:
    template <typename Sample>
    void TakeAll(const Sample* in, std::size_t n, std::vector<InputBlockMeasures>& done);

    const ConditionerKernels& kernels_;
    InputClassifier classifier_{kernels_};
    DcFollower dc_;
    InputBlockMeasures block_;  // the block being taken, so far
    std::int32_t last_ = 0;     // the last sample taken, after DC removal
    // Where Take puts the samples after DC removal, from x_[1] on (x_[0] for the loops' look back).
    std::array<std::int32_t, kInputBlock + 1> x_{};
};

}  // namespace orvane
