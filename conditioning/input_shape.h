// Whether the input itself is a signal of two levels, judged over each quarter second of signal
// from the block measures: the square of its mean magnitude over its mean power (the form
// factor's inverse square) is 1 for a square wave, 0.81 for a sine, 0.64 for Gaussian noise and
// 0.5 for two square waves of one level added (a second LTC played over the first).
//
// The equaliser and a low-pass inverse are there for inputs that are not two levels (noise, a
// filtered line); an input that is needs neither, and whatever they were fitted to or picked for
// has gone. Measured over a quarter second: clean lines 0.99 to 1.00, also at 16000 Hz and at
// three times the speed; lines the equaliser runs on at most 0.90 (pink noise at 9 dB; white
// noise at 0 dB 0.80, lines low-passed near the bit rate 0.64 to 0.84); two LTC signals together
// 0.48 to 0.55.
#pragma once

#include "input_front.h"

#include <cstdint>

namespace orvane {

class InputShape {
  public:
    // Hundredths: at or above it, a quarter second of input is two levels.
    static constexpr std::int64_t kTwoLevels = 95;

    explicit InputShape(int samplingRate) : quarter_(samplingRate / 4) {}

    // A block of `blockSize` samples of signal ended with these measures. Returns true when it
    // completed a quarter second, which TwoLevels() then judges.
    bool Add(const InputBlockMeasures& block, int blockSize);
    // The input stopped being a signal (silence): the quarter starts afresh.
    void Reset();
    // The last quarter second completed was two levels.
    bool TwoLevels() const { return twoLevels_; }

  private:
    int quarter_;
    int samples_ = 0;
    double absSum_ = 0;
    double squareSum_ = 0;
    bool twoLevels_ = false;
};

}  // namespace orvane
