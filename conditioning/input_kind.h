// What the conditioner does with its input, decided block by block from the input's measures
// (before the filter) and the filtered level:
//  - its correlation with itself one sample on: about 0 for white noise (the hiss of an idle
//    input), 0.45 and more for LTC down to 0 dB SNR (a square wave's is near 1). Below 0.15
//    the input is noise, and the output silence: noise must not teach the slicer a threshold
//    before the signal starts (at 6 dB SNR a second of such noise cost up to eight frames).
//    Impulses (a camera adapter's, one per level change, a sample or two wide) are as little
//    correlated as hiss, but their excursions alternate in sign (the input classifier's
//    verdict): they are not noise;
//  - its crest factor (peak over mean level, per block, followed over about eight blocks),
//    which tells a square wave (1, about 2.5 with noise at 6 dB SNR) from the spikes of LTC
//    behind a strong high-pass (3.4 to 8 for time constants of a quarter to a twentieth of a
//    cell, with or without ringing). Above 3.3 the spikes are summed back into steps; below
//    2.6, or from a block below 2.2 (LTC starting after them), no longer. Noise has a crest
//    factor of 3.5 to 5 too, before the filter and after it, but no correlation; a spike
//    train's crest factor falls to about 2 in the filter (its filtered peak stays under three
//    times its filtered mean), and the steps summed from it are a square wave's.
#pragma once

#include "input_front.h"

#include <cstdint>

namespace orvane {

class InputKind {
  public:
    static constexpr std::int64_t kWhiteCorrelation = 15;  // hundredths: below it, hiss
    static constexpr std::int64_t kSpikyCorrelation = 30;  // hundredths: above it, LTC's spikes
    // Hundredths: above it, the input may be summed without resting on its baseline (a line
    // under white noise stays below it down to 3 dB SNR).
    static constexpr std::int64_t kLineCorrelation = 60;
    static constexpr std::int64_t kSpikesFrom = 33;      // tenths of crest factor: summing starts
    static constexpr std::int64_t kSpikesUntil = 26;     // followed crest below it: summing ends
    static constexpr std::int64_t kSpikesEndBlock = 22;  // one block's crest below it: ends too

    // A block of `blockSize` samples ended with these measures; `filteredLow`: the filtered
    // peak level is under three times the filtered mean level. Returns whether summing started
    // or ended.
    bool FollowBlock(const InputBlockMeasures& block, std::int64_t blockSize, bool filteredLow);

    // The input is known to be no spikes or impulses (a low-passed line being undone); returns
    // whether summing ended.
    bool NotSpikes() {
        const bool was = summing_;
        summing_ = false;
        shortImpulses_ = false;
        return was;
    }

    // The input is white noise: the output is silence.
    bool White() const { return white_; }
    // Too little correlated for spikes that decay over samples: impulses a sample or two wide.
    bool ShortImpulses() const { return shortImpulses_; }
    // Spikes: the input is summed back into steps.
    bool Summing() const { return summing_; }

  private:
    std::int64_t crest_ = 16;  // followed, in sixteenths
    bool crestKnown_ = false;  // crest_ follows a signal (not silence)
    bool white_ = false;
    std::int64_t lagBefore_ = 0;  // the block before's correlation sums
    std::int64_t squareBefore_ = 0;
    bool summing_ = false;
    bool shortImpulses_ = false;
    int blocksOffBaseline_ = 1000;  // blocks since the input last rested on its baseline
};

}  // namespace orvane
