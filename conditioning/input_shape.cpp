#include "input_shape.h"

namespace orvane {

bool InputShape::Add(const InputBlockMeasures& block, int blockSize) {
    absSum_ += static_cast<double>(block.absSum);
    squareSum_ += static_cast<double>(block.squareSum);
    samples_ += blockSize;
    if (samples_ < quarter_) {
        return false;
    }
    // (mean |x|)^2 / mean x^2 >= kTwoLevels / 100, without a division by zero for silence.
    twoLevels_ =
        absSum_ * absSum_ * 100 >= static_cast<double>(kTwoLevels) * squareSum_ * samples_ &&
        squareSum_ > 0;
    samples_ = 0;
    absSum_ = 0;
    squareSum_ = 0;
    return true;
}

void InputShape::Reset() {
    samples_ = 0;
    absSum_ = 0;
    squareSum_ = 0;
    twoLevels_ = false;
}

}  // namespace orvane
