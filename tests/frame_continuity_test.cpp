// Continuity of frame times, fed frame by frame.
#include "frame_continuity.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <optional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

FrameTime T(int h, int m, int s, int f, int forward = 1, int df = 0) {
    return FrameTime{h, m, s, f, df, forward};
}

// One letter per judgement: S shown, C shown confirming the held frame, H held.
// `at`: where each frame was complete, in samples (none: not known).
// `doubtful`: 'd' for each frame whose bits the slicer doubted.
// `troubled`: every frame after the first judged as following misread ones.
std::string Judgements(const std::vector<FrameTime>& times, bool firstReadBack = false,
                       const std::vector<std::int64_t>& at = {}, const std::string& doubtful = {},
                       bool troubled = false) {
    FrameContinuity c;
    std::string out;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool doubt = i < doubtful.size() && doubtful[i] == 'd';
        switch (c.Judge(times[i], firstReadBack && i == 0, at.empty() ? 0 : at[i], doubt,
                        troubled && i > 0)) {
            case FrameContinuity::Judgement::kShow:
                out += 'S';
                break;
            case FrameContinuity::Judgement::kShowConfirmingHeld:
                out += 'C';
                break;
            case FrameContinuity::Judgement::kHold:
                out += 'H';
                break;
            case FrameContinuity::Judgement::kHoldAfterHeld:
                out += 'h';
                break;
        }
    }
    return out;
}

TEST(FrameContinuity, JudgesSequencesOfTimes) {
    struct Case {
        const char* name;
        std::vector<FrameTime> times;
        const char* judged;
        bool firstReadBack = false;
        std::vector<std::int64_t> at{};
    };
    const Case cases[] = {
        {"across a second and midnight",
         {T(23, 59, 59, 23), T(23, 59, 59, 24), T(0, 0, 0, 0), T(0, 0, 0, 1)},
         "SSSS"},
        {"drop-frame minute skips frames 0 and 1",
         {T(10, 0, 59, 29, 1, 1), T(10, 1, 0, 2, 1, 1)},
         "SS"},
        {"a one-off corruption is held and dropped",
         {T(10, 0, 0, 1), T(10, 0, 0, 2), T(17, 3, 0, 3), T(10, 0, 0, 4)},
         "SSHS"},
        {"a real jump is confirmed by the frame after it",
         {T(10, 0, 0, 1), T(11, 0, 0, 0), T(11, 0, 0, 1)},
         "SHC"},
        {"two frames misread alike with a gap between do not confirm each other",
         {T(11, 0, 0, 17), T(8, 8, 8, 0), T(8, 8, 8, 2), T(11, 0, 0, 20)},
         "SHHS"},
        {"a jump followed by a lost frame waits for two in a row",
         {T(10, 0, 0, 1), T(11, 0, 0, 0), T(11, 0, 0, 2), T(11, 0, 0, 3)},
         "SHHC"},
        {"a still repeats, a gap of up to three frames continues",
         {T(10, 0, 0, 5), T(10, 0, 0, 5), T(10, 0, 0, 8), T(10, 0, 0, 12)},
         "SSSH"},
        {"reverse play counts down across a second",
         {T(10, 0, 1, 1, 0), T(10, 0, 1, 0, 0), T(10, 0, 0, 24, 0), T(10, 0, 0, 23, 0)},
         "SSSS"},
        {"reverse play: a forward step is a jump",
         {T(10, 0, 0, 6, 0), T(10, 0, 0, 5, 0), T(10, 0, 0, 9, 0), T(10, 0, 0, 4, 0)},
         "SSHS"},
        {"a change of direction or counting is held until repeated",
         {T(10, 0, 0, 5), T(10, 0, 0, 6, 1, 1), T(10, 0, 0, 7, 1, 1)},
         "SHC"},
        {"above the last frame number learnt is a jump the next second cannot confirm",
         {T(10, 0, 0, 22), T(10, 0, 0, 23), T(10, 0, 0, 24), T(10, 0, 1, 0), T(10, 0, 1, 21),
          T(10, 0, 1, 22), T(10, 0, 1, 23), T(10, 0, 1, 26), T(10, 0, 2, 0)},
         "SSSSHCSHS"},
        {"frames above the last learnt are confirmed within their second (a higher rate)",
         {T(10, 0, 0, 23), T(10, 0, 0, 24), T(10, 0, 1, 0), T(10, 0, 1, 24), T(10, 0, 1, 25),
          T(10, 0, 1, 26), T(10, 0, 1, 27)},
         "SSSHCHC"},
        {"a jump to the last frame of a second is confirmed by the next second's first",
         {T(10, 0, 0, 5), T(10, 0, 0, 29), T(10, 0, 1, 0)},
         "SHC"},
        {"no second ends on frame 25: the next second's first does not confirm it",
         {T(10, 0, 0, 5), T(10, 0, 0, 25), T(10, 0, 1, 0)},
         "SHH"},
        {"a read-back frame the next contradicts: nothing is shown until two agree",
         {T(10, 0, 0, 5), T(20, 0, 0, 7), T(20, 0, 0, 8)},
         "HHC",
         true},
        {"a read-back frame and the one after it", {T(10, 0, 0, 5), T(10, 0, 0, 6)}, "HC", true},
    };
    // Frames 1920 samples apart (25 fps at 48000 Hz).
    const std::vector<std::int64_t> inTime{1920, 3840, 5760, 7680, 9600, 11520};
    // The frame after a lost one misread as the last shown, two periods on.
    const Case stillAfterGap{"a frame misread as the one shown, after a lost one",
                             {T(10, 0, 0, 13), T(10, 0, 0, 14), T(10, 0, 0, 14), T(10, 0, 0, 17)},
                             "SSHS",
                             false,
                             {1920, 3840, 7680, 9600}};
    EXPECT_EQ(Judgements(stillAfterGap.times, false, stillAfterGap.at), stillAfterGap.judged);
    std::vector<Case> timedCases = {
        {"a frame two on after one period was misread; the frame after it continues",
         {T(10, 0, 0, 4), T(10, 0, 0, 5), T(10, 0, 0, 7), T(10, 0, 0, 7), T(10, 0, 0, 8)},
         "SSHSS",
         false,
         inTime},
        {"a misread held frame is not confirmed by a frame three on after one period",
         {T(10, 0, 0, 14), T(10, 0, 0, 15), T(10, 0, 0, 14), T(10, 0, 0, 17), T(10, 0, 0, 18)},
         "SSHSS",
         false,
         inTime},
        {"a frame two on after two periods (one lost) continues",
         {T(10, 0, 0, 4), T(10, 0, 0, 5), T(10, 0, 0, 7), T(10, 0, 0, 8)},
         "SSSS",
         false,
         {1920, 3840, 7680, 9600}},
        {"a still after play shows once it came three times (a misread looks like a still)",
         {T(10, 0, 0, 4), T(10, 0, 0, 5), T(10, 0, 0, 5), T(10, 0, 0, 5), T(10, 0, 0, 5)},
         "SSHHC",
         false,
         inTime},
    };
    // After a gap too long to continue, frame 16 misread as 17: the real 17 does not confirm it,
    // the 18 after it confirms the real 17.
    timedCases.push_back(
        {"a held frame misread as the next is not confirmed by that one",
         {T(10, 0, 0, 8), T(10, 0, 0, 9), T(10, 0, 0, 17), T(10, 0, 0, 17), T(10, 0, 0, 18)},
         "SSHHC",
         false,
         {1920, 3840, 17280, 19200, 21120}});
    // 24 fps: frame 23 of the first second misread as 25 (it comes one period on, so it is
    // held); the next second's frame 0 continues the frame shown, and does not confirm it.
    timedCases.push_back({"frame 23 misread as 25 before any second has ended",
                          {T(10, 59, 58, 21), T(10, 59, 58, 22), T(10, 59, 58, 25),
                           T(10, 59, 59, 0), T(10, 59, 59, 1)},
                          "SSHSS",
                          false,
                          {2000, 4000, 6000, 8000, 10000}});
    for (const Case& c : timedCases) {
        EXPECT_EQ(Judgements(c.times, c.firstReadBack, c.at), c.judged) << c.name;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Judgements(c.times, c.firstReadBack), c.judged) << c.name;
    }
}

TEST(FrameContinuity, DoubtfulFramesAreShownOnlyWhereTheyContinueTheFrameShown) {
    struct Case {
        const char* name;
        std::vector<FrameTime> times;
        const char* doubtful;
        const char* judged;
    };
    const Case cases[] = {
        {"a doubtful frame that continues is shown",
         {T(10, 0, 44, 1), T(10, 0, 44, 2), T(10, 0, 44, 3)},
         ".d.",
         "SSS"},
        {"doubtful frames misread alike confirm nothing",
         {T(10, 0, 44, 1), T(10, 0, 48, 2), T(10, 0, 48, 3), T(10, 0, 44, 4)},
         ".dd.",
         "SHHS"},
        {"a doubtful jump is confirmed by a sound frame after it",
         {T(10, 0, 44, 1), T(11, 0, 0, 0), T(11, 0, 0, 1)},
         ".d.",
         "SHC"},
        {"a doubtful first frame waits for the next", {T(10, 0, 0, 5), T(10, 0, 0, 6)}, "d.", "HC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Judgements(c.times, false, {}, c.doubtful), c.judged) << c.name;
    }
}

// Where frames were misread shortly before, a jump one misread bit of its hours, minutes or
// seconds away from the frame due waits for a second frame to continue it: two frames misread
// alike no longer show as a jump. On a clean signal a jump shows a frame late, as always.
TEST(FrameContinuity, NearJumpsWaitForASecondFrameWhereFramesWereMisread) {
    struct Case {
        const char* name;
        std::vector<FrameTime> times;
        bool troubled;
        const char* judged;
    };
    const Case cases[] = {
        {"one bit of the hours away, after misread frames",
         {T(22, 4, 3, 19), T(2, 4, 3, 20), T(2, 4, 3, 21), T(2, 4, 3, 22)},
         true,
         "SHhC"},
        {"two frames misread alike, then the frames due",
         {T(22, 4, 3, 19), T(2, 4, 3, 20), T(2, 4, 3, 21), T(22, 4, 3, 22), T(22, 4, 3, 23)},
         true,
         "SHhSS"},
        {"one bit of the seconds away, on a clean signal",
         {T(10, 0, 48, 7), T(10, 0, 40, 8), T(10, 0, 40, 9)},
         false,
         "SHC"},
        {"two bits of the minutes away, after misread frames",
         {T(10, 0, 0, 5), T(10, 33, 0, 6), T(10, 33, 0, 7)},
         true,
         "SHC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Judgements(c.times, false, {}, {}, c.troubled), c.judged) << c.name;
    }
}

TEST(FrameContinuity, TheFirstFrameAfterMisreadFramesWaitsForTheNext) {
    // Two frames misread alike start a noisy signal's listing only if the second continues the
    // first; here it does not, and the frames due are shown from the next two.
    FrameContinuity c;
    using J = FrameContinuity::Judgement;
    EXPECT_EQ(c.Judge(T(20, 59, 58, 2), false, 0, false, true), J::kHold);
    EXPECT_EQ(c.Judge(T(10, 59, 58, 5), false, 0, false, true), J::kHold);
    EXPECT_EQ(c.Judge(T(10, 59, 58, 6), false, 0, false, true), J::kShowConfirmingHeld);
    // On a clean signal the first frame is shown at once.
    FrameContinuity clean;
    EXPECT_EQ(clean.Judge(T(10, 59, 58, 5), false, 0, false, false), J::kShow);
}

TEST(FrameContinuity, CountsHeldFramesNothingContinued) {
    FrameContinuity c;
    for (const FrameTime& t : {T(10, 0, 0, 1), T(3, 0, 0, 0), T(5, 0, 0, 0), T(10, 0, 0, 2)}) {
        c.Judge(t, false);
    }
    EXPECT_EQ(c.Dropped(), 2);
}

}  // namespace
}  // namespace orvane::test
