// The internal clock over a clock set by the test: frames from the jam millisecond, the seconds
// text turning over with the tolerance, the drift's moves of the jam offsets and their wraps.
#include "internal_clock.h"
#include "fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct ClockRig {
    FakeClock clock;
    std::string shown = "00:00:00:00";  // the last time the clock handed out
    int handedOut = 0;                  // times handed out
    InternalClock internal{clock, 16};

    void Run(const InternalClock::Inputs& in) {
        if (const std::optional<std::string> time = internal.InternalClockTick(in)) {
            shown = *time;
            ++handedOut;
        }
    }

    // One tick at calendar second `second`, PC millisecond `ms`.
    std::string Tick(std::int64_t second, int ms, int msPerFrame = 34, int drift = 0,
                     bool active = true) {
        clock.epochSeconds = second;
        clock.millis = ms;
        Run({msPerFrame, drift, active});
        return shown;
    }
};

constexpr std::int64_t k10h = 36000;  // 10:00:00 in the fake clock's zone (UTC)

TEST(InternalClock, NeverJammedShowsLocalTimeAt25Fps) {
    ClockRig rig;
    struct Step {
        int ms;
        const char* shown;
    };
    // Frame 0 is what the clock last showed at start, so the first write comes with frame 1.
    EXPECT_EQ(rig.Tick(k10h, 0, 40), "00:00:00:00");
    EXPECT_EQ(rig.handedOut, 0);
    for (const Step s : {Step{40, "10:00:00:01"}, Step{79, "10:00:00:01"}, Step{520, "10:00:00:13"},
                         Step{999, "10:00:00:24"}}) {
        EXPECT_EQ(rig.Tick(k10h, s.ms, 40), s.shown) << s.ms;
    }
    EXPECT_EQ(rig.Tick(k10h + 1, 0, 40), "10:00:01:00");
    EXPECT_EQ(rig.Tick(k10h + 1, 39, 40), "10:00:01:00");
}

// Jammed at millisecond 500 at 29.97/30 fps (34 ms frames), tolerance 16: the seconds text turns
// over up to 16 ms before the timecode second is due, the frame number exactly at it.
TEST(InternalClock, FramesCountFromTheJamMillisecond) {
    ClockRig rig;
    rig.internal.Jam(3600, 500);  // the timecode runs an hour behind local time
    EXPECT_EQ(rig.Tick(k10h - 1, 600), "08:59:59:02");
    struct Step {
        int ms;
        const char* shown;
    };
    const Step steps[] = {
        {480, "08:59:59:28"},  // still the previous second: 480 + 16 is not past 500
        {499, "09:00:00:29"},  // the seconds text has turned over, the frame not yet
        {500, "09:00:00:00"},  // frame 0 at the jam millisecond
        {533, "09:00:00:00"}, {534, "09:00:00:01"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(rig.Tick(k10h, s.ms), s.shown) << s.ms;
    }
    EXPECT_EQ(rig.internal.LastClockFrame(), 1);
    EXPECT_EQ(rig.internal.LastClockSecond(), k10h - 3600);
}

// Taking over from decoded timecode, the clock shows the timecode second in progress at once,
// not the text it formatted when it last ran.
TEST(InternalClock, TakingOverShowsTheCurrentSecondAtOnce) {
    ClockRig rig;
    rig.Tick(k10h - 600, 900);  // ran ten minutes ago, unjammed: 09:50:00
    rig.internal.Jam(3600, 500);
    rig.internal.Resync();
    EXPECT_EQ(rig.Tick(k10h, 200), "08:59:59:20");  // before the jam millisecond: still :59
    EXPECT_EQ(rig.Tick(k10h, 520), "09:00:00:00");
    rig.internal.Resync();
    EXPECT_EQ(rig.Tick(k10h + 1, 700), "09:00:01:05");
}

TEST(InternalClock, SameFrameTwiceOrStoppedDecodingHandsOutNothing) {
    ClockRig rig;
    rig.Tick(k10h, 100, 40);
    const int before = rig.handedOut;
    rig.Tick(k10h, 110, 40);  // frame 2 again
    EXPECT_EQ(rig.handedOut, before);
    // While decoding is stopped the clock runs on but hands out no time.
    rig.Tick(k10h, 200, 40, 0, false);
    EXPECT_EQ(rig.handedOut, before);
    EXPECT_EQ(rig.internal.LastClockFrame(), 5);
}

// Continuing drop-frame timecode, the clock numbers the first second of a minute 02 to 29, but
// every tenth minute, which keeps 00 and 01; non-drop timecode keeps them everywhere.
TEST(InternalClock, DropFrameContinuesWithoutTheDroppedNumbers) {
    struct Case {
        const char* name;
        std::int64_t minuteStart;  // the calendar second that starts the minute
        bool dropFrame;
        const char* firstFrames;  // the frame numbers shown in that minute's first second
    };
    constexpr std::int64_t k11h01 = 11 * 3600 + 60;
    constexpr std::int64_t k11h10 = 11 * 3600 + 600;
    const Case cases[] = {
        {"drop-frame, 11:01:00", k11h01, true,
         "02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 "
         "18 19 20 21 22 23 24 25 26 27 28 29"},
        {"drop-frame, tenth minute 11:10:00", k11h10, true,
         "00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
         "28 29"},
        {"non-drop, 11:01:00", k11h01, false,
         "00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
         "28 29"},
    };
    for (const Case& c : cases) {
        ClockRig rig;
        rig.internal.Jam(0, 0);
        std::vector<std::string> shown;
        for (std::int64_t t = c.minuteStart - 1; t <= c.minuteStart + 1; ++t) {
            for (int ms = 0; ms < 1000; ms += 10) {
                rig.clock.epochSeconds = t;
                rig.clock.millis = ms;
                rig.Run({34, 0, true, c.dropFrame});
                if (shown.empty() || shown.back() != rig.shown) {
                    shown.push_back(rig.shown);
                }
            }
        }
        std::string first;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix,
                      "11:%02d:00:", static_cast<int>(c.minuteStart / 60 % 60));
        for (const std::string& text : shown) {
            if (text.rfind(prefix, 0) == 0) {
                if (!first.empty()) {
                    first += ' ';
                }
                first.append(text, 9);
            }
        }
        EXPECT_EQ(first, c.firstFrames) << c.name;
        // The second after starts on 00 in every case.
        char next[16];
        std::snprintf(next, sizeof next, "11:%02d:01:00",
                      static_cast<int>(c.minuteStart / 60 % 60));
        EXPECT_NE(std::find(shown.begin(), shown.end(), next), shown.end()) << c.name;
    }
}

TEST(InternalClock, DriftMovesTheJamOffsetsAndWraps) {
    struct Case {
        const char* name;
        int drift;
        int seconds, millis;    // jam offsets before
        int ms;                 // PC millisecond of the tick in a new clock second
        int seconds2, millis2;  // after
    };
    const Case cases[] = {
        {"1001 ms seconds", 1, 100, 500, 600, 100, 501},
        {"999 ms seconds", -1, 100, 500, 600, 100, 499},
        {"+1 past 999 wraps 86399 to 0", 1, 86399, 999, 999, 0, 0},
        {"-1 below 0 wraps 0 to 86399", -1, 0, 0, 10, 86399, 999},
        {"no drift", 0, 100, 500, 600, 100, 500},
    };
    for (const Case& c : cases) {
        ClockRig rig;
        rig.internal.Jam(c.seconds, c.millis);
        rig.Tick(k10h, c.ms, 34, c.drift);
        EXPECT_EQ(rig.internal.JamOffsetSeconds(), c.seconds2) << c.name;
        EXPECT_EQ(rig.internal.JamOffsetMillis(), c.millis2) << c.name;
        // Once a clock second: the next tick in the same clock second moves nothing.
        if (c.seconds2 == c.seconds) {
            rig.Tick(k10h, c.ms, 34, c.drift);
            EXPECT_EQ(rig.internal.JamOffsetMillis(), c.millis2) << c.name;
        }
    }
}

TEST(InternalClock, ToleranceOfThisPlatform) {
    // The clock's resolution in whole milliseconds plus one: 1 with Linux's high-resolution
    // timers (1 ns), 16 for a 15.625 ms tick; 35, the value for a clock that cannot tell, is
    // never what a readable clock gives.
    timespec res{};
    ASSERT_EQ(clock_getres(CLOCK_REALTIME, &res), 0);
    const long long ns = static_cast<long long>(res.tv_sec) * 1'000'000'000 + res.tv_nsec;
    EXPECT_EQ(SystemClockTolerance(), static_cast<int>(ns / 1'000'000 + 1));
}

}  // namespace
}  // namespace orvane::test
