// The filtered level and the trigger's hysteresis, on hand-built block levels.
#include "filtered_level.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A whole block whose |y| averages `mean` and peaks at `peak`.
void Block(FilteredLevel& f, std::int64_t mean, std::int32_t peak, const InputVerdict& v = {}) {
    f.Add({mean * static_cast<std::int64_t>(kInputBlock), peak}, kInputBlock, v);
}

// The hysteresis by the shape of the signal: a sixth of the mean level for a square wave, a
// quarter of the peak where the signal falls back between its edges, half the peak for an
// impulse train.
TEST(FilteredLevel, HysteresisFollowsTheKindOfSignal) {
    struct Case {
        const char* name;
        std::int64_t mean;
        std::int32_t peak;
        InputVerdict verdict;
        std::int64_t hysteresis;
    };
    const Case cases[] = {
        {"square wave", 6000, 7000, {}, 1000},
        {"spikes: peak over 2.5 times the mean", 6000, 16000, {}, 4000},
        {"peak at 2.5 times the mean", 6000, 15000, {}, 1000},
        {"falls back to its baseline", 6000, 7200, {true, true, false}, 1800},
        {"impulse train", 600, 16000, {true, true, true}, 8000},
    };
    for (const Case& c : cases) {
        FilteredLevel f;
        Block(f, c.mean, c.peak, c.verdict);
        EXPECT_EQ(f.MeanAbs(), c.mean) << c.name;
        EXPECT_EQ(f.PeakLevel(), c.peak) << c.name;
        EXPECT_EQ(f.Hysteresis(), c.hysteresis) << c.name;
    }
}

// A rise is followed at once, a fall over about eight blocks; a part of a block is followed from
// the part seen so far, and the filter's length may change only where a block starts.
TEST(FilteredLevel, RisesAtOnceFallsOverBlocksAndFollowsParts) {
    FilteredLevel f;
    EXPECT_TRUE(f.BlockStart());
    f.Add({8000 * 100, 9000}, 100, {});
    EXPECT_EQ(f.MeanAbs(), 8000);
    EXPECT_FALSE(f.BlockStart());
    EXPECT_EQ(f.Room(), kInputBlock - 100);
    f.Add({0, 0}, f.Room(), {});  // the rest of the block silent: the block's mean is 3125
    EXPECT_TRUE(f.BlockStart());
    EXPECT_EQ(f.MeanAbs(), 8000 + (3125 - 8000) / 8);
    EXPECT_EQ(f.PeakLevel(), 9000);
    std::int64_t mean = f.MeanAbs();
    for (int k = 0; k < 8; ++k) {
        Block(f, 0, 0);
        mean -= mean / 8;
        EXPECT_EQ(f.MeanAbs(), mean);
    }
    EXPECT_GT(f.MeanAbs(), 1000);  // a pause of eight blocks leaves a third of the level
    Block(f, 20000, 21000);
    EXPECT_EQ(f.MeanAbs(), 20000);
    EXPECT_EQ(f.PeakLevel(), 21000);
}

// A fall to a lower level (a dropout) takes the level there at once, the part of the block seen
// so far included: the rest of that block does not bring the louder part back.
TEST(FilteredLevel, FallsToADropoutAtOnce) {
    FilteredLevel f;
    Block(f, 60000, 70000);
    f.Add({60000 * 100, 70000}, 100, {});
    f.FallTo(6000, 7000, {});
    EXPECT_EQ(f.MeanAbs(), 6000);
    EXPECT_EQ(f.PeakLevel(), 7000);
    EXPECT_EQ(f.Hysteresis(), 1000);
    f.Add({6000 * 156, 7000}, 156, {});  // the block ends at the dropout's level
    EXPECT_EQ(f.MeanAbs(), 6000);
    EXPECT_EQ(f.Hysteresis(), 1000);
    // The hysteresis follows the kind of signal as ever: spikes keep a quarter of the peak.
    f.FallTo(6000, 16000, {});
    EXPECT_EQ(f.Hysteresis(), 4000);
}

}  // namespace
}  // namespace orvane::test
