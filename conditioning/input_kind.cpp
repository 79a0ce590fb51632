#include "input_kind.h"

#include <algorithm>

namespace orvane {

bool InputKind::FollowBlock(const InputBlockMeasures& block, std::int64_t blockSize,
                            bool filteredLow) {
    // The correlation is taken over this block and the one before: over 256 samples its spread
    // for hiss (about 0.06) put one block in a hundred above 0.15, and the conditioner let
    // 70 to 100 bursts of hiss a minute through to the slicer; over 512 (0.044) one to three.
    // A signal starting does not wait for it: its own block outweighs the hiss before it.
    const std::int64_t lag = block.lagSum + lagBefore_;
    const std::int64_t square = block.squareSum + squareBefore_;
    white_ = lag * 100 < square * kWhiteCorrelation && !block.verdict.alternating;
    // Spikes that decay over samples (a high-pass's, correlation 0.43 and more) are summed back
    // into steps instead, and go to the impulse clock only if they are band-limited impulses
    // (see ImpulseClock::Search).
    shortImpulses_ = lag * 100 < square * kSpikyCorrelation;
    lagBefore_ = block.lagSum;
    squareBefore_ = block.squareSum;
    const std::int64_t mean = block.absSum / blockSize;
    if (mean < 4) {
        crestKnown_ = false;  // silence: the next signal sets the crest factor afresh
        return false;
    }
    const std::int64_t crest = std::int64_t{block.peak} * 16 / mean;  // sixteenths
    crest_ = crestKnown_ ? crest_ + (crest - crest_) / 8 : crest;
    crestKnown_ = true;
    const bool correlated = block.lagSum * 100 > block.squareSum * kSpikyCorrelation;
    blocksOffBaseline_ =
        block.verdict.returnsToBaseline ? 0 : std::min(blocksOffBaseline_ + 1, 1000);
    // crest_ and crest are in sixteenths, the thresholds in tenths.
    // Summing starts only on an input that has rested on its baseline within the last 32
    // blocks, as spikes do between them (in 49 to 100 % of their blocks, noise at 10 dB over
    // them included), or that correlates as no line in white noise does: a line in white noise
    // at 0 dB (0.42 to 0.44), which never rests, passed the crest factor now and then (its own
    // is about 3.3), and was summed for up to ten frames at a time. (Under pink noise at 0.6 dB,
    // 0.7 and more, summing spells read a fifth more frames.)
    const bool spiky =
        filteredLow && correlated &&
        (summing_ ? crest_ * 10 > 16 * kSpikesUntil && crest * 10 > 16 * kSpikesEndBlock
                  : crest_ * 10 > 16 * kSpikesFrom && crest * 10 > 16 * kSpikesFrom &&
                        (blocksOffBaseline_ < 32 || lag * 100 > square * kLineCorrelation));
    if (spiky == summing_) {
        return false;
    }
    summing_ = spiky;
    return true;
}

}  // namespace orvane
