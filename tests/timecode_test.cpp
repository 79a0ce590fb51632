// The timecode value's arithmetic, one line per case: drop-frame labels at the minute and
// ten-minute boundaries, midnight both ways, the pulled-down rates against the whole ones.
#include "timecode.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Checks the label arithmetic mostly with tables of cases, each table run through the functions
// under test in one loop. Tc builds the labels, non-drop unless its last argument says otherwise.
// Step is tried across chosen boundaries, while FromFrameOfDay and FrameOfDay are run as inverses
// over a whole drop-frame day. The remaining tests cover the frame rates and the text form, which
// the step cases also lean on to compare results.
Timecode Tc(int h, int m, int s, int f, bool df = false) {
    return {h, m, s, f, df};
}

TEST(Timecode, StepsRoundMinutesAndMidnight) {
    struct Case {
        const char* name;
        Timecode from;
        int fps;
        int frames;
        Timecode to;
    };
    // Negative counts step back: four back from 11:01:00;04 passes 03, 02 and 11:00:59;29 to reach
    // 28. Ten drop-frame minutes are 10 x 60 x 30 = 18000 labels less two in nine of the minutes,
    // 17982.
    const Case cases[] = {
        {"drop-frame: minute 1 starts at 02", Tc(0, 0, 59, 29, true), 30, 1, Tc(0, 1, 0, 2, true)},
        {"drop-frame: back over it", Tc(0, 1, 0, 2, true), 30, -1, Tc(0, 0, 59, 29, true)},
        {"drop-frame: the 9th to the 10th minute keeps 00", Tc(0, 9, 59, 29, true), 30, 1,
         Tc(0, 10, 0, 0, true)},
        {"drop-frame: the 10th to the 11th drops again", Tc(0, 10, 59, 29, true), 30, 1,
         Tc(0, 11, 0, 2, true)},
        {"drop-frame: back from the 10th minute", Tc(0, 10, 0, 0, true), 30, -1,
         Tc(0, 9, 59, 29, true)},
        {"drop-frame: four back across a minute", Tc(11, 1, 0, 4, true), 30, -4,
         Tc(11, 0, 59, 28, true)},
        {"non-drop at 30 keeps 00", Tc(0, 0, 59, 29), 30, 1, Tc(0, 1, 0, 0)},
        {"25: midnight forward", Tc(23, 59, 59, 24), 25, 1, Tc(0, 0, 0, 0)},
        {"25: midnight back", Tc(0, 0, 0, 0), 25, -1, Tc(23, 59, 59, 24)},
        {"drop-frame: midnight forward", Tc(23, 59, 59, 29, true), 30, 1, Tc(0, 0, 0, 0, true)},
        {"drop-frame: midnight back", Tc(0, 0, 0, 0, true), 30, -1, Tc(23, 59, 59, 29, true)},
        {"24: a day on is the same time", Tc(10, 0, 0, 5), 24, 24 * 86400, Tc(10, 0, 0, 5)},
        {"drop-frame: ten minutes are 17982 frames", Tc(1, 0, 0, 0, true), 30, 17982,
         Tc(1, 10, 0, 0, true)},
    };
    for (const Case& c : cases) {
        // Comparing texts also compares the drop-frame flag, which shows as ; or : before the
        // frames, and a failure prints readable labels.
        EXPECT_EQ(Text(Step(c.from, c.fps, c.frames)), Text(c.to)) << c.name;
    }
}

// Every frame number of a drop-frame day names a label that exists, and comes back from it.
TEST(Timecode, DropFrameDayRoundTrips) {
    const std::int64_t day = FramesPerDay(30, true);
    EXPECT_EQ(day, 2589408);  // 24 hours x 6 x 17982
    // Frame 1799 is 00:00:59;29 and 1800 is 00:01:00;02. The ASSERTs stop at the first bad number
    // instead of reporting up to 2.5 million of them.
    for (std::int64_t n = 0; n < day; ++n) {
        const Timecode t = FromFrameOfDay(n, 30, true);
        ASSERT_TRUE(IsValid(t, 30)) << n << " " << Text(t);
        ASSERT_EQ(FrameOfDay(t, 30), n) << Text(t);
    }
    // The loop meets only labels made from frame numbers, so the dropped ones are tried by hand:
    // 00 and 01 do not exist in minute 1, but 00 does in minute 10 and without the flag.
    EXPECT_FALSE(IsValid(Tc(0, 1, 0, 0, true), 30));
    EXPECT_FALSE(IsValid(Tc(0, 1, 0, 1, true), 30));
    EXPECT_TRUE(IsValid(Tc(0, 10, 0, 0, true), 30));
    EXPECT_TRUE(IsValid(Tc(0, 1, 0, 0, false), 30));
}

// 23.976 counts as 24 and 29.97 as 30; their exact rates and texts tell them apart.
TEST(Timecode, PulledDownRatesCountAsTheWholeOnes) {
    struct Case {
        FrameRate rate;
        int fps;
        RateFraction exact;
        const char* text;
        bool dropFrames;
    };
    const Case cases[] = {
        {FrameRate::k23_976, 24, {24000, 1001}, "23.976fps", false},
        {FrameRate::k24, 24, {24, 1}, "24fps", false},
        {FrameRate::k25, 25, {25, 1}, "25fps", false},
        {FrameRate::k29_97, 30, {30000, 1001}, "29.97fps", true},
        {FrameRate::k30, 30, {30, 1}, "30fps", true},
    };
    // Exact rates are compared as whole numerators and denominators, so no rounding of 30000/1001
    // comes in.
    for (const Case& c : cases) {
        EXPECT_EQ(FramesPerSecond(c.rate), c.fps) << c.text;
        EXPECT_EQ(ExactRate(c.rate).numerator, c.exact.numerator) << c.text;
        EXPECT_EQ(ExactRate(c.rate).denominator, c.exact.denominator) << c.text;
        EXPECT_EQ(RateText(c.rate), c.text);
        EXPECT_EQ(CanDropFrames(c.rate), c.dropFrames) << c.text;
    }
}

TEST(Timecode, TextAndBack) {
    struct Case {
        const char* text;
        std::optional<Timecode> parsed;
    };
    // The first no-signal text has its colons in the right places but no digits, so separators
    // alone must not pass for a time.
    const Case cases[] = {
        {"10:59:58:01", Tc(10, 59, 58, 1)}, {"10:59:58;01", Tc(10, 59, 58, 1, true)},
        {"no:si:gn:al", std::nullopt},      {"no signal", std::nullopt},
        {"10:59:58", std::nullopt},         {"10-59-58:01", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseText(c.text), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(Text(*c.parsed), c.text);
        }
    }
    EXPECT_EQ(Text(Tc(1, 2, 3, 123)), "01:02:03:123");  // out of range prints whole
}

}  // namespace
}  // namespace orvane
