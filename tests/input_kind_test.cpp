// The input's kind, decided from hand-built block measures.
#include "input_kind.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

constexpr std::int64_t kSize = 256;

// A block whose |x| averages `mean`, peaks at `crestTenths` / 10 times that, and correlates
// with itself one sample on by `correlation` hundredths; `baseline`: it rests on its baseline
// between edges.
InputBlockMeasures Block(std::int64_t mean, std::int64_t crestTenths, std::int64_t correlation,
                         bool alternating = false, bool baseline = true) {
    InputBlockMeasures m;
    m.absSum = mean * kSize;
    m.peak = static_cast<std::int32_t>(mean * crestTenths / 10);
    m.squareSum = 1'000'000'000;
    m.lagSum = m.squareSum / 100 * correlation;
    m.verdict.alternating = alternating;
    m.verdict.returnsToBaseline = baseline;
    return m;
}

TEST(InputKind, TellsHissImpulsesSquareWavesAndSpikesApart) {
    struct Case {
        const char* name;
        InputBlockMeasures block;
        bool filteredLow;
        bool white, shortImpulses, summing;
    };
    const Case cases[] = {
        {"hiss", Block(1000, 40, 2), true, true, true, false},
        {"hiss at the correlation's edge", Block(1000, 40, 14), true, true, true, false},
        {"impulses alternate in sign: not hiss", Block(1000, 90, 7, true), true, false, true,
         false},
        {"a square wave", Block(8000, 11, 95), false, false, false, false},
        {"a square wave under noise", Block(8000, 25, 45), false, false, false, false},
        {"spikes behind a high-pass", Block(1000, 50, 45), true, false, false, true},
        {"spikes whose filtered level is not a square wave's", Block(1000, 50, 45), false, false,
         false, false},
        {"spikes not correlated enough to be LTC's", Block(1000, 50, 25), true, false, true, false},
        {"a crest just under the start", Block(1000, 32, 45), true, false, false, false},
        {"a line in white noise at 0 dB: a spike's crest, never resting",
         Block(1000, 40, 45, false, false), true, false, false, false},
        {"correlated as no line in white noise is: summed without resting",
         Block(1000, 40, 70, false, false), true, false, false, true},
    };
    for (const Case& c : cases) {
        InputKind kind;
        // Twice, so that the correlation over two blocks is the block's own.
        kind.FollowBlock(c.block, kSize, c.filteredLow);
        kind.FollowBlock(c.block, kSize, c.filteredLow);
        EXPECT_EQ(kind.White(), c.white) << c.name;
        EXPECT_EQ(kind.ShortImpulses(), c.shortImpulses) << c.name;
        EXPECT_EQ(kind.Summing(), c.summing) << c.name;
    }
}

// Summing starts above a crest factor of 3.3 and goes on while the followed crest stays above
// 2.6 and no block falls below 2.2; silence forgets the crest.
TEST(InputKind, SummingHoldsBetweenItsThresholds) {
    InputKind kind;
    EXPECT_TRUE(kind.FollowBlock(Block(1000, 40, 45), kSize, true));
    EXPECT_TRUE(kind.Summing());
    for (int k = 0; k < 20; ++k) {  // the followed crest settles at 2.8
        EXPECT_FALSE(kind.FollowBlock(Block(1000, 28, 45), kSize, true)) << k;
    }
    EXPECT_TRUE(kind.Summing());
    EXPECT_TRUE(kind.FollowBlock(Block(1000, 21, 45), kSize, true));  // LTC after the spikes
    EXPECT_FALSE(kind.Summing());
    EXPECT_FALSE(kind.FollowBlock(Block(1000, 30, 45), kSize, true));  // not back under 3.3
    EXPECT_FALSE(kind.Summing());
    // Silence, then spikes: the crest is the new signal's at once.
    kind.FollowBlock(Block(2, 10, 0), kSize, true);
    EXPECT_TRUE(kind.FollowBlock(Block(1000, 34, 45), kSize, true));
}

// Summing starts only where the input rested on its baseline within the last 32 blocks (the
// blocks before the last with a filtered level not a square wave's: not yet spikes).
TEST(InputKind, SummingStartsOnlyOnAnInputThatRests) {
    for (const int since : {0, 30, 31, 40}) {
        InputKind kind;
        kind.FollowBlock(Block(1000, 40, 45, false, true), kSize, false);
        for (int i = 0; i < since; ++i) {
            kind.FollowBlock(Block(1000, 40, 45, false, false), kSize, false);
        }
        kind.FollowBlock(Block(1000, 40, 45, false, false), kSize, true);
        EXPECT_EQ(kind.Summing(), since < 31) << since << " blocks since it rested";
    }
}

}  // namespace
}  // namespace orvane::test
