/*
 * Removes DC from the input and gathers sums, peak and classifier verdict per block, appending
 * each completed block's measures to done. A partly filled block stays in the members for later
 * calls to complete, so one call may append none or several.
 */
#include "input_front.h"

#include <type_traits>

namespace orvane {

void InputFront::Take(const std::int16_t* in, std::size_t n,
                      std::vector<InputBlockMeasures>& done) {
    TakeAll(in, n, done);
}

void InputFront::Take(const float* in, std::size_t n, std::vector<InputBlockMeasures>& done) {
    TakeAll(in, n, done);
}

template <typename Sample>
void InputFront::TakeAll(const Sample* in, std::size_t n, std::vector<InputBlockMeasures>& done) {
    while (n > 0) {
        const std::size_t k = std::min(n, dc_.Room());
        // Slot 0 holds the sample before the block; with 10 samples already taken, Room() is
        // kInputBlock - 10 and x points at slot 11.
        std::int32_t* x = x_.data() + 1 + (kInputBlock - dc_.Room());
        ConditionerKernels::Input input;
        if constexpr (std::is_same_v<Sample, std::int16_t>) {
            // The classifier's masks come from the same pass.
            ConditionerKernels::Bands* bands = classifier_.BandsToFill();
            input = kernels_.removeDc(in, k, dc_.Dc(), x, classifier_.BandThreshold(), bands);
            if (bands != nullptr) {
                classifier_.Count(k);
            }
        } else {
            input = RemoveDcOneByOne(in, k, dc_.Dc(), x, [](float s) { return WideSample(s); });
            classifier_.Measure(x, k);
        }
        block_.absSum += input.absSum;
        block_.peak = std::max(block_.peak, input.peak);
        block_.lagSum += input.lagSum;
        block_.squareSum += input.squareSum;
        if (dc_.Add(input.sum, k)) {
            // The classifier closes the block with the peak of all its runs before its verdict is
            // read.
            classifier_.EndBlock(block_.peak);
            block_.verdict = {classifier_.Alternating(), classifier_.ReturnsToBaseline(),
                              classifier_.ImpulseTrain()};
            done.push_back(block_);
            block_ = {};
            // The last sample of this block precedes the first of the next.
            x_[0] = x_[kInputBlock];
        }
        in += k;
        n -= k;
    }
}

}  // namespace orvane
