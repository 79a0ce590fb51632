/*
 * Cuts the input at block ends, removes the DC and gathers each block's sums and peak together
 * with the classifier's verdict. Both Take overloads go through TakeAll, which hands TakeInto one
 * piece at a time. The DC, the last sample and the open block carry over between calls, so how the
 * caller splits the input does not move the block ends.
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
        // With 100 samples already in the block, 600 more go as 156, 256 and 188, so each piece
        // has a single DC value and fits x_.
        const std::size_t k = std::min(n, dc_.Room());
        TakeInto(in, k, x_.data() + 1, done);
        in += k;
        n -= k;
    }
}

template <typename Sample>
std::int64_t InputFront::TakeInto(const Sample* in, std::size_t n, std::int32_t* x,
                                  std::vector<InputBlockMeasures>& done) {
    // The loops read the sample before the first from x[-1]: the input's, whatever the caller
    // keeps there (a conditioner may have summed it into a step since).
    const std::int32_t kept = x[-1];
    x[-1] = last_;
    ConditionerKernels::Input input;
    if constexpr (std::is_same_v<Sample, std::int16_t>) {
        // The classifier's masks come from the same pass.
        ConditionerKernels::Bands* bands = classifier_.BandsToFill();
        input = kernels_.removeDc(in, n, dc_.Dc(), x, classifier_.BandThreshold(), bands);
        if (bands != nullptr) {
            classifier_.Count(n);
        }
    } else {
        input = RemoveDcOneByOne(in, n, dc_.Dc(), x, [](float s) { return WideSample(s); });
        classifier_.Measure(x, n);
    }
    x[-1] = kept;
    // Needs n of at least 1: with 0 this would read the caller's x[-1].
    last_ = x[n - 1];
    block_.absSum += input.absSum;
    block_.peak = std::max(block_.peak, input.peak);
    block_.lagSum += input.lagSum;
    block_.squareSum += input.squareSum;
    if (dc_.Add(input.sum, n)) {
        // Must come before the verdict, which reads the followed sums this call updates.
        classifier_.EndBlock(block_.peak);
        block_.verdict = {classifier_.Alternating(), classifier_.ReturnsToBaseline(),
                          classifier_.ImpulseTrain()};
        done.push_back(block_);
        block_ = {};
    }
    return input.sum;
}

// The template's body is in this source file, so callers elsewhere link against these two
// instantiations.
template std::int64_t InputFront::TakeInto(const std::int16_t*, std::size_t, std::int32_t*,
                                           std::vector<InputBlockMeasures>&);
template std::int64_t InputFront::TakeInto(const float*, std::size_t, std::int32_t*,
                                           std::vector<InputBlockMeasures>&);

}  // namespace orvane
