// Frame assembly on hand-built 80-bit LTC frames.
#include "frame_assembler.h"
#include "fakes.h"
#include "frame_bits.h"
#include "shown_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct AssemblerRig : AssemblerOnPanel {
    void Push(int bit, int times = 1) {
        for (int i = 0; i < times; ++i) {
            assembler.PushBit(bit);
        }
    }
    void Forward(const Bits& b, int from = 0, int to = 79) {
        for (int i = from; i <= to; ++i) {
            Push(b[static_cast<std::size_t>(i)]);
        }
    }
    void Reverse(const Bits& b, int from = 79, int to = 0) {
        for (int i = from; i >= to; --i) {
            Push(b[static_cast<std::size_t>(i)]);
        }
    }
    // The sync word of a preceding frame, so that the next bits are read as a frame.
    void LeadIn() { Forward(FrameBits({}), 64, 79); }
};

// The frames an assembler lists, each as `text` writes it; Count tells how often one was.
struct ListedTexts final : FrameListener {
    std::string (*text)(const LtcFrame&);
    std::vector<std::string> texts;
    explicit ListedTexts(std::string (*t)(const LtcFrame&)) : text(t) {}
    void OnFrame(const LtcFrame& f) override { texts.push_back(text(f)); }
    long Count(const std::string& t) const { return std::count(texts.begin(), texts.end(), t); }
};

TEST(FrameAssembler, ForwardPublishesAtBit57AndEndsAtBit63) {
    AssemblerRig rig;
    const Bits bits = FrameBits({});
    rig.LeadIn();
    EXPECT_EQ(rig.assembler.InFrame(), 1);
    rig.Forward(bits, 0, 56);
    EXPECT_TRUE(rig.host.pushes.empty());
    rig.Forward(bits, 57, 57);
    ASSERT_EQ(rig.host.pushes.size(), 1u);
    EXPECT_EQ(rig.host.pushes.back().timecode, "10:59:58:01");
    EXPECT_EQ(rig.tc.timecodeText, "10:59:58:01");
    EXPECT_EQ(rig.tc.frameDecoded, 0);
    rig.Forward(bits, 58, 63);
    EXPECT_EQ(rig.tc.userBitsText, "87654321");
    EXPECT_EQ(rig.texts.Texts().userBits, "87654321");
    EXPECT_EQ(rig.host.pushes.size(), 1u);  // the user bits wait for the next push
    EXPECT_EQ(rig.tc.frameDecoded, 1);
    EXPECT_EQ(rig.assembler.InFrame(), 0);
    EXPECT_EQ(rig.tc.forward, 1);

    // The frame's own sync word starts the next frame.
    rig.Forward(bits, 64, 79);
    EXPECT_EQ(rig.assembler.InFrame(), 1);
}

TEST(FrameAssembler, LastShownKeepsTheFlagsOfTheLastFrameShown) {
    AssemblerRig rig;
    rig.LeadIn();
    FrameFields f;
    f.bit58 = 1;
    rig.Forward(FrameBits(f));
    EXPECT_EQ(rig.assembler.LastShown().bit58, 1);
    // A frame that jumps and sets the drop-frame flag is held, never shown: its flags reach the
    // frame in progress, not the last one shown.
    FrameFields jump;
    jump.hours = 3;
    jump.dropFrame = 1;
    rig.Forward(FrameBits(jump), 0, 63);
    EXPECT_EQ(rig.tc.dropFrameFlag, 1);
    EXPECT_EQ(rig.tc.bit58, 0);
    EXPECT_EQ(rig.assembler.LastShown().dropFrameFlag, 0);
    EXPECT_EQ(rig.assembler.LastShown().bit58, 1);
    EXPECT_EQ(rig.assembler.LastShown().timecodeText, "10:59:58:01");
}

TEST(FrameAssembler, ReversePlayPublishesDescendingFramesAtBit0) {
    AssemblerRig rig;
    FrameFields f;
    f.frames = 7;
    rig.Reverse(FrameBits(f), 79, 1);
    EXPECT_TRUE(rig.host.pushes.empty());
    rig.Reverse(FrameBits(f), 0, 0);
    f.frames = 6;
    rig.Reverse(FrameBits(f));
    ASSERT_EQ(rig.host.pushes.size(), 2u);
    EXPECT_EQ(rig.host.pushes[0].timecode, "10:59:58:07");
    EXPECT_EQ(rig.host.pushes[1].timecode, "10:59:58:06");
    EXPECT_EQ(rig.tc.userBitsText, "87654321");
    EXPECT_EQ(rig.tc.forward, 0);
    EXPECT_EQ(rig.tc.frameDecoded, 1);
}

TEST(FrameAssembler, FlagsAndSeparatorInBothDirections) {
    struct Case {
        FrameFields fields;
        const char* text;
    };
    FrameFields df;
    df.dropFrame = 1;
    FrameFields flags;
    flags.colorFrame = flags.bit27 = flags.bit43 = flags.bit58 = flags.bit59 = 1;
    FrameFields high;
    high.hours = 23;
    high.minutes = 45;
    high.seconds = 37;
    high.frames = 29;
    high.user = {0xF, 0xE, 0xD, 0xC, 0xB, 0xA, 0x9, 0x0};
    for (const Case& c :
         {Case{df, "10:59:58;01"}, Case{flags, "10:59:58:01"}, Case{high, "23:45:37:29"}}) {
        for (const bool forward : {true, false}) {
            AssemblerRig rig;
            if (forward) {
                rig.LeadIn();
                rig.Forward(FrameBits(c.fields));
            } else {
                rig.Reverse(FrameBits(c.fields));
            }
            const FrameFields& f = c.fields;
            SCOPED_TRACE(std::string(c.text) + (forward ? " forward" : " reverse"));
            EXPECT_EQ(rig.tc.timecodeText, c.text);
            EXPECT_EQ(rig.tc.separator, f.dropFrame ? ';' : ':');
            EXPECT_EQ(rig.tc.dropFrameFlag, f.dropFrame);
            EXPECT_EQ(rig.tc.colorFrameFlag, f.colorFrame);
            EXPECT_EQ(rig.tc.bit27, f.bit27);
            EXPECT_EQ(rig.tc.bit43, f.bit43);
            EXPECT_EQ(rig.tc.bit58, f.bit58);
            EXPECT_EQ(rig.tc.bit59, f.bit59);
            char ub[9];
            std::snprintf(ub, sizeof ub, "%X%X%X%X%X%X%X%X", f.user[7], f.user[6], f.user[5],
                          f.user[4], f.user[3], f.user[2], f.user[1], f.user[0]);
            EXPECT_EQ(rig.tc.userBitsText, ub);
        }
    }
}

// The time's text is the fields as two digits each, whatever their values (BCD fields read from
// a damaged frame can pass 59 or 23), the separator as it stands, and no separator or frames
// before any frame has set one.
TEST(FrameAssembler, TimecodeTextKeepsTwoDigitsAndTheSeparator) {
    struct Case {
        int hours, minutes, seconds, frames, separator;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, 0, ':', "00:00:00:00"},     {23, 59, 59, 29, ';', "23:59:59;29"},
        {39, 85, 99, 45, ':', "39:85:99:45"}, {7, 8, 9, 1, 0, "07:08:09"},
        {100, 5, 5, 5, ':', "100:05:05:05"},  {-1, 5, 5, 5, ':', "-1:05:05:05"},
    };
    for (const Case& c : cases) {
        DecodedTimecode tc;
        tc.hours = c.hours;
        tc.minutes = c.minutes;
        tc.seconds = c.seconds;
        tc.frames = c.frames;
        tc.separator = c.separator;
        EXPECT_EQ(TimecodeText(tc), c.text);
    }
}

// A frame read with a bit wrong breaks the frame parity. Where the source keeps the parity (its
// correction bit changing from frame to frame), such a frame still shows its time, which
// continues the frame shown, but is not listed; from a source that does not keep it (the bit
// always 0), or whose frames keep it whatever the bit (user bits counting in step with the frame
// number), every frame is listed as today.
TEST(FrameAssembler, ParityDropsMisreadFramesOfSourcesThatKeepIt) {
    struct Case {
        const char* name;
        bool keepParity;
        bool userBitsInStep;
        bool misreadListed;
    };
    const Case cases[] = {
        {"the source keeps the parity", true, false, false},
        {"the source leaves the correction bit 0", false, false, true},
        {"the frames keep the parity by themselves", true, true, true},
    };
    for (const Case& c : cases) {
        AssemblerRig rig;
        ListedTexts listed(
            [](const LtcFrame& f) { return f.Text() + (f.colorFrameFlag ? " colour" : ""); });
        rig.assembler.SetFrameListener(&listed);
        rig.LeadIn();
        // 40 frames from 10:59:58:00 at 30 fps; frame 30 (10:59:59:00) comes with its colour-frame
        // flag misread.
        for (int i = 0; i < 40; ++i) {
            FrameFields f;
            f.seconds = 58 + i / 30;
            f.frames = i % 30;
            if (c.userBitsInStep) {
                f.user = {f.frames % 10, f.frames / 10, f.seconds % 10, 0, 0, 0, 0, 0};
            }
            Bits bits = FrameBits(f);
            if (c.keepParity) {
                bits = WithParity(bits, 27);
            }
            bits[11] = i == 30 ? 1 : 0;
            rig.Forward(bits);
        }
        rig.assembler.Flush();
        EXPECT_EQ(listed.Count("10:59:59:00 colour"), c.misreadListed ? 1 : 0) << c.name;
        EXPECT_EQ(listed.Count("10:59:59:00"), 0) << c.name;
        for (const char* after : {"10:59:58:29", "10:59:59:01", "10:59:59:09"}) {
            EXPECT_EQ(listed.Count(after), 1) << c.name << " " << after;
        }
        // The misread frame's time was shown all the same: it continued the frame shown.
        EXPECT_EQ(rig.host.pushes.size(), 40u) << c.name;
    }
}

// A file's listing takes a frame that failed the checks between two frames two apart from them
// when its time bits are that time's but for one: a misread time bit (a jump held and dropped),
// a digit out of range, a flag or user bit that broke the parity of a source that keeps it (a
// user-bit group then '?', the flag the neighbours'). Not two misread time bits, not with a
// frame missing beside it, not for the live reader.
TEST(FrameAssembler, AFileListsAFrameMisreadBetweenTwoFromThem) {
    struct Case {
        const char* name;
        std::vector<int> flipped;  // bits of frame 35 (10:59:59:05) read wrong
        bool bridging;
        bool frame36Missing;
        const char* listed;  // frame 35 as listed, or "" for none
    };
    const Case cases[] = {
        {"frame units 5 read as 4", {0}, true, false, "10:59:59:05 87654321 restored"},
        {"frame units read as 13, out of range", {3}, true, false, "10:59:59:05 87654321 restored"},
        {"a minutes bit read wrong", {33}, true, false, "10:59:59:05 87654321 restored"},
        {"a user bit read wrong", {13}, true, false, "10:59:59:05 876543?1 restored"},
        {"the colour flag read wrong", {11}, true, false, "10:59:59:05 87654321 restored"},
        {"two time bits read wrong", {0, 16}, true, false, ""},
        {"frame 36 missing as well", {0}, true, true, ""},
        {"the live reader, a time bit", {0}, false, false, ""},
        {"the live reader, a user bit", {13}, false, false, ""},
    };
    for (const Case& c : cases) {
        AssemblerRig rig;
        ListedTexts listed([](const LtcFrame& f) {
            return f.Text() + " " + f.userBitsText + (f.colorFrameFlag ? " colour" : "") +
                   (f.restored ? " restored" : "");
        });
        rig.assembler.SetFrameListener(&listed);
        rig.assembler.SetBridging(c.bridging);
        rig.LeadIn();
        // 40 frames from 10:59:58:00 at 30 fps, keeping the parity (learnt by frame 35).
        std::vector<std::string> want;
        for (int i = 0; i < 40; ++i) {
            FrameFields f;
            f.seconds = 58 + i / 30;
            f.frames = i % 30;
            Bits bits = WithParity(FrameBits(f), 27);
            char text[32];
            std::snprintf(text, sizeof text, "10:59:%02d:%02d 87654321", f.seconds, f.frames);
            if (i == 36 && c.frame36Missing) {
                rig.Forward(Bits{});  // its sync word lost: nothing of it is assembled
                continue;
            }
            if (i == 35) {
                for (const int b : c.flipped) {
                    bits[static_cast<std::size_t>(b)] ^= 1;
                }
                if (*c.listed != 0) {
                    want.emplace_back(c.listed);
                }
            } else {
                want.emplace_back(text);
            }
            rig.Forward(bits);
        }
        rig.assembler.Flush();
        EXPECT_EQ(listed.texts, want) << c.name;
    }
}

// Frame i of 10:59:10 with user bits that count (groups 1 and 2 hold i) or stay at 1, 2.
FrameFields UserBitFrame(int i, bool counting) {
    FrameFields f;
    f.seconds = 10;
    f.frames = i;
    f.user = {counting ? i % 10 : 1, counting ? i / 10 : 2, 0, 0, 0, 0, 0, 0};
    return f;
}

// User bits that change with every frame are taken as they come: a frame in which the slicer
// doubted a bit shows its time but is not listed, unless its bits are the ones listed; a group
// that neither stays nor counts on is listed as '?', and does not spoil the next frame's.
// Steady bits misread in one frame list that frame with the group that differs as '?'.
TEST(FrameAssembler, MisreadUserBitsAreNeverListed) {
    struct Case {
        const char* name;
        bool counting;          // the user bits count with the frames
        bool doubted;           // the slicer doubts a bit of frame 15, whose user bits are misread
        const char* misreadAs;  // how frame 15 is listed; null: not at all
    };
    const Case cases[] = {
        {"counting bits, doubted: not listed", true, true, nullptr},
        {"counting bits, not doubted: the group that jumped is unconfirmed", true, false,
         "10:59:10:15 000?0015"},
        {"steady bits, doubted", false, true, "10:59:10:15 000?0021"},
        {"steady bits, not doubted", false, false, "10:59:10:15 000?0021"},
    };
    for (const Case& c : cases) {
        AssemblerRig rig;
        ListedTexts listed([](const LtcFrame& f) { return f.Text() + " " + f.userBitsText; });
        rig.assembler.SetFrameListener(&listed);
        rig.LeadIn();
        for (int i = 0; i < 20; ++i) {
            Bits bits = FrameBits(UserBitFrame(i, c.counting));
            if (i == 15) {
                bits[37] = 1;  // group 5 reads 2 instead of 0
            }
            rig.Forward(bits, 0, 30);
            if (i == 15 && c.doubted) {
                rig.assembler.MarkDoubt();
            }
            rig.Forward(bits, 31, 79);
        }
        rig.assembler.Flush();
        EXPECT_EQ(listed.Count(c.counting ? "10:59:10:15 00020015" : "10:59:10:15 00020021"), 0)
            << c.name;
        if (c.misreadAs != nullptr) {
            EXPECT_EQ(listed.Count(c.misreadAs), 1) << c.name;
        }
        const std::string after = c.counting ? "10:59:10:16 00000016" : "10:59:10:16 00000021";
        EXPECT_EQ(listed.Count(after), 1) << c.name;
        // Every frame's time was shown.
        EXPECT_EQ(rig.host.pushes.size(), 20u) << c.name;
    }
}

// Every listener behind the core's one gets the same frame values, in order; each value says
// whether its user bits were confirmed by repeating or taken as they come (they count).
TEST(FrameAssembler, FrameValuesGoToEveryListenerWithTheirUserBitsConfirmation) {
    struct Collected final : FrameListener {
        std::vector<LtcFrame> frames;
        void OnFrame(const LtcFrame& f) override { frames.push_back(f); }
    };
    for (const bool counting : {false, true}) {
        AssemblerRig rig;
        Collected first;
        Collected second;
        FrameListeners both;
        both.Add(&first);
        both.Add(&second);
        rig.assembler.SetFrameListener(&both);
        rig.LeadIn();
        for (int i = 0; i < 20; ++i) {
            rig.Forward(FrameBits(UserBitFrame(i, counting)));
        }
        rig.assembler.Flush();
        ASSERT_FALSE(first.frames.empty()) << counting;
        ASSERT_EQ(first.frames.size(), second.frames.size());
        for (std::size_t k = 0; k < first.frames.size(); ++k) {
            const LtcFrame& a = first.frames[k];
            EXPECT_EQ(a.Text(), second.frames[k].Text());
            EXPECT_EQ(a.firstSample, second.frames[k].firstSample);
            EXPECT_EQ(a.userBitsConfirmed, !counting) << a.Text() << " " << a.userBitsText;
        }
        EXPECT_EQ(first.frames.back().Text(), "10:59:10:19");
    }
}

TEST(FrameParity, LearntWhereTheCorrectionBitKeepsItAndForgottenWhenTheSourceChanges) {
    FrameParity p;
    // Frames that do not continue the frame shown teach nothing.
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(p.Judge(true, false, i % 2, 0));
    }
    EXPECT_FALSE(p.Trusted());
    for (int i = 0; i < FrameParity::kRun; ++i) {
        EXPECT_TRUE(p.Judge(true, true, 0, i % 3 == 0));
    }
    EXPECT_TRUE(p.Trusted());
    EXPECT_FALSE(p.Judge(false, true, 0, 0));  // misread
    EXPECT_TRUE(p.Trusted());
    // Another source that leaves the bit alone: half its frames break the parity.
    int judged = 0;
    while (p.Trusted() && judged < 100) {
        p.Judge(judged % 2 == 0, true, 0, 0);
        ++judged;
    }
    EXPECT_LE(judged, 12);
    EXPECT_TRUE(p.Judge(false, true, 0, 0));
}

TEST(FrameAssembler, SyncNeedsExactlyTwelveOnes) {
    AssemblerRig rig;
    rig.Push(0);
    rig.Push(1, 12);
    EXPECT_EQ(rig.assembler.InFrame(), 1);
    rig.Push(1);  // thirteenth one: where the sync word has its 0
    EXPECT_EQ(rig.assembler.InFrame(), 0);
    rig.Push(1, 30);
    EXPECT_EQ(rig.assembler.InFrame(), 0);
    EXPECT_EQ(rig.assembler.BitCount(), 43);
    rig.Push(0);
    rig.Push(1, 12);
    EXPECT_EQ(rig.assembler.InFrame(), 1);
}

TEST(FrameAssembler, SignalLossInFrameCountsOnesFromWhereItStood) {
    AssemblerRig rig;
    rig.LeadIn();
    rig.Forward(FrameBits({}), 0, 25);  // frame bit 25 is BitCount 40
    ASSERT_EQ(rig.assembler.BitCount(), 40);
    rig.assembler.SignalLost();
    rig.Push(1, 20);
    EXPECT_EQ(rig.assembler.BitCount(), 60);
    EXPECT_EQ(rig.assembler.InFrame(), 0);
}

TEST(FrameAssembler, EndlessOnesHeldAtCeiling) {
    AssemblerRig rig;
    rig.Push(1, 3'000'000);
    EXPECT_EQ(rig.assembler.BitCount(), LtcFrameAssembler::kBitCountCeiling);
    EXPECT_EQ(rig.assembler.InFrame(), 0);
    rig.Push(0);
    rig.Push(1, 12);
    EXPECT_EQ(rig.assembler.InFrame(), 1);
}

TEST(FrameAssembler, JamCaptureOncePerForwardSecond) {
    // 2026-12-15 12:00:07 UTC, local time two hours ahead.
    constexpr std::int64_t kNow = 1'797'336'007;
    struct Case {
        int frames;
        bool forward;
        bool failConversion;
        int offsetSeconds;  // expected; -1 = untouched
        int offsetMillis;
    };
    // Timecode 10:59:58 is 39598 s; local time of day 14:00:07 is 50407 s.
    const Case cases[] = {
        {0, true, false, 50407 - 39598, 347},
        {1, true, false, -1, -1},
        {0, false, false, -1, -1},
        {0, true, true, -3661, 347},  // a failed conversion counts -1 for each field
    };
    for (const Case& c : cases) {
        AssemblerRig rig;
        rig.clock.epochSeconds = kNow;
        rig.clock.millis = 347;
        rig.clock.zoneOffsetSeconds = 7200;
        rig.clock.failConversion = c.failConversion;
        struct Jams final : JamTarget {
            int seconds = -1;
            int millis = -1;
            void Jam(int secondOfDay, int ms) override {
                seconds = secondOfDay;
                millis = ms;
            }
        } jams;
        rig.shown.SetJamTarget(&jams);
        FrameFields f;
        f.frames = c.frames;
        if (c.forward) {
            rig.LeadIn();
            rig.Forward(FrameBits(f));
        } else {
            rig.Reverse(FrameBits(f));
        }
        EXPECT_EQ(jams.seconds, c.offsetSeconds) << c.frames << c.forward;
        EXPECT_EQ(jams.millis, c.offsetMillis) << c.frames << c.forward;
    }
}

// Frames are checked before they are shown: digits and fields in range, and each frame the
// next (or the same) of the one shown, in the direction of play. A frame that jumps is held
// until the next continues it.
TEST(FrameValidation, RangesJumpsAndReversePlay) {
    auto at = [](int h, int m, int s, int f, int df = 0) {
        FrameFields x;
        x.hours = h;
        x.minutes = m;
        x.seconds = s;
        x.frames = f;
        x.dropFrame = df;
        return x;
    };
    auto userBits = [](FrameFields x, int group2) {
        x.user[1] = group2;
        return x;
    };
    FrameFields badUnits = at(10, 0, 0, 10);
    badUnits.frameUnitsOverride = 12;
    struct Case {
        const char* name;
        bool forward;
        std::vector<FrameFields> frames;  // in signal order
        std::vector<const char*> shown;   // texts pushed to the panel, in order
        std::vector<const char*> listed;  // frames reported to the listener, in order
        int rejected;
    };
    const Case cases[] = {
        {"a units digit of 12", true, {badUnits}, {}, {}, 1},
        {"fields out of range",
         true,
         {at(24, 0, 0, 0), at(10, 60, 0, 0), at(10, 0, 60, 0), at(10, 0, 0, 30)},
         {},
         {},
         4},
        {"drop-frame has no frame 0 at minute 1", true, {at(10, 1, 0, 0, 1)}, {}, {}, 1},
        {"continuous, across a second and midnight",
         true,
         {at(23, 59, 59, 23), at(23, 59, 59, 24), at(0, 0, 0, 0), at(0, 0, 0, 1)},
         {"23:59:59:23", "23:59:59:24", "00:00:00:00", "00:00:00:01"},
         {"23:59:59:23", "23:59:59:24", "00:00:00:00", "00:00:00:01"},
         0},
        {"drop-frame minute",
         true,
         {at(10, 0, 59, 29, 1), at(10, 1, 0, 2, 1)},
         {"10:00:59;29", "10:01:00;02"},
         {"10:00:59;29", "10:01:00;02"},
         0},
        {"a one-off corrupted frame is never shown",
         true,
         {at(10, 0, 0, 1), at(10, 0, 0, 2), at(17, 3, 0, 3), at(10, 0, 0, 4), at(10, 0, 0, 5)},
         {"10:00:00:01", "10:00:00:02", "10:00:00:04", "10:00:00:05"},
         {"10:00:00:01", "10:00:00:02", "10:00:00:04", "10:00:00:05"},
         1},
        {"a real jump shows one frame later and is listed whole",
         true,
         {at(10, 0, 0, 1), at(10, 0, 0, 2), at(11, 0, 0, 0), at(11, 0, 0, 1), at(11, 0, 0, 2)},
         {"10:00:00:01", "10:00:00:02", "11:00:00:01", "11:00:00:02"},
         {"10:00:00:01", "10:00:00:02", "11:00:00:00", "11:00:00:01", "11:00:00:02"},
         0},
        {"new user bits are confirmed once two more frames have them, every frame listed; the "
         "time shows at once",
         true,
         {at(10, 0, 0, 0), at(10, 0, 0, 1), userBits(at(10, 0, 0, 2), 9), at(10, 0, 0, 3),
          userBits(at(10, 0, 0, 4), 5), userBits(at(10, 0, 0, 5), 5), userBits(at(10, 0, 0, 6), 5)},
         {"10:00:00:00", "10:00:00:01", "10:00:00:02", "10:00:00:03", "10:00:00:04", "10:00:00:05",
          "10:00:00:06"},
         {"10:00:00:00", "10:00:00:01", "10:00:00:02", "10:00:00:03", "10:00:00:04", "10:00:00:05",
          "10:00:00:06"},
         0},
        {"user bits that count with every frame: every frame listed, taken as they come from the "
         "seventh on",
         true,
         {userBits(at(10, 0, 0, 1), 1), userBits(at(10, 0, 0, 2), 2), userBits(at(10, 0, 0, 3), 3),
          userBits(at(10, 0, 0, 4), 4), userBits(at(10, 0, 0, 5), 5), userBits(at(10, 0, 0, 6), 6),
          userBits(at(10, 0, 0, 7), 7), userBits(at(10, 0, 0, 8), 8), userBits(at(10, 0, 0, 9), 9)},
         {"10:00:00:01", "10:00:00:02", "10:00:00:03", "10:00:00:04", "10:00:00:05", "10:00:00:06",
          "10:00:00:07", "10:00:00:08", "10:00:00:09"},
         {"10:00:00:01", "10:00:00:02", "10:00:00:03", "10:00:00:04", "10:00:00:05", "10:00:00:06",
          "10:00:00:07", "10:00:00:08", "10:00:00:09"},
         0},
        {"a first frame that the next does not continue is shown but never listed",
         true,
         {at(10, 0, 0, 5), at(12, 0, 0, 0)},
         {"10:00:00:05"},
         {},
         1},
        {"a still frame repeats",
         true,
         {at(10, 0, 0, 5), at(10, 0, 0, 5)},
         {"10:00:00:05", "10:00:00:05"},
         {"10:00:00:05", "10:00:00:05"},
         0},
        {"reverse play counts down across a second",
         false,
         {at(10, 0, 1, 1), at(10, 0, 1, 0), at(10, 0, 0, 24), at(10, 0, 0, 23)},
         {"10:00:01:01", "10:00:01:00", "10:00:00:24", "10:00:00:23"},
         {"10:00:01:01", "10:00:01:00", "10:00:00:24", "10:00:00:23"},
         0},
        {"reverse play: a forward step is a jump",
         false,
         {at(10, 0, 0, 6), at(10, 0, 0, 5), at(10, 0, 0, 9), at(10, 0, 0, 4)},
         {"10:00:00:06", "10:00:00:05", "10:00:00:04"},
         {"10:00:00:06", "10:00:00:05", "10:00:00:04"},
         1},
        {"a frame number above the last of a second is a jump that the next second cannot "
         "confirm",
         true,
         {at(10, 0, 0, 22), at(10, 0, 0, 23), at(10, 0, 0, 24), at(10, 0, 1, 0), at(10, 0, 1, 21),
          at(10, 0, 1, 22), at(10, 0, 1, 23), at(10, 0, 1, 26), at(10, 0, 2, 0), at(10, 0, 2, 1)},
         {"10:00:00:22", "10:00:00:23", "10:00:00:24", "10:00:01:00", "10:00:01:22", "10:00:01:23",
          "10:00:02:00", "10:00:02:01"},
         {"10:00:00:22", "10:00:00:23", "10:00:00:24", "10:00:01:00", "10:00:01:21", "10:00:01:22",
          "10:00:01:23", "10:00:02:00", "10:00:02:01"},
         1},
        {"play at a higher rate shows every frame, some a frame late, until the last is learnt",
         true,
         {at(10, 0, 0, 23), at(10, 0, 0, 24), at(10, 0, 1, 0), at(10, 0, 1, 24), at(10, 0, 1, 25),
          at(10, 0, 1, 26), at(10, 0, 1, 27), at(10, 0, 1, 28), at(10, 0, 1, 29), at(10, 0, 2, 0)},
         {"10:00:00:23", "10:00:00:24", "10:00:01:00", "10:00:01:25", "10:00:01:27", "10:00:01:29",
          "10:00:02:00"},
         {"10:00:00:23", "10:00:00:24", "10:00:01:00", "10:00:01:24", "10:00:01:25", "10:00:01:26",
          "10:00:01:27", "10:00:01:28", "10:00:01:29", "10:00:02:00"},
         0},
        {"a jump confirmed by a frame with hit user bits: that frame waits for its bits, then is "
         "listed with them unconfirmed",
         true,
         {at(10, 0, 0, 0), at(10, 0, 0, 1), at(10, 5, 0, 0), userBits(at(10, 5, 0, 1), 9),
          at(10, 5, 0, 2)},
         {"10:00:00:00", "10:00:00:01", "10:05:00:01", "10:05:00:02"},
         {"10:00:00:00", "10:00:00:01", "10:05:00:00", "10:05:00:01", "10:05:00:02"},
         0},
        {"a jump whose own user bits were hit is listed with them unconfirmed; the frame after it "
         "shows",
         true,
         {at(10, 0, 0, 0), at(10, 0, 0, 1), userBits(at(10, 5, 0, 0), 9), at(10, 5, 0, 1),
          at(10, 5, 0, 2)},
         {"10:00:00:00", "10:00:00:01", "10:05:00:01", "10:05:00:02"},
         {"10:00:00:00", "10:00:00:01", "10:05:00:00", "10:05:00:01", "10:05:00:02"},
         0},
        {"after a misread frame, the first frame waits for the next and a jump one bit of the "
         "hours away shows two frames late, every frame listed",
         true,
         {badUnits, at(10, 0, 0, 4), at(10, 0, 0, 5), at(11, 0, 0, 6), at(11, 0, 0, 7),
          at(11, 0, 0, 8)},
         {"10:00:00:05", "11:00:00:08"},
         {"10:00:00:04", "10:00:00:05", "11:00:00:06", "11:00:00:07", "11:00:00:08"},
         1},
        {"a dropout loses a frame: the next still continues",
         true,
         {at(10, 0, 0, 23), at(10, 0, 1, 1), at(10, 0, 1, 2)},
         {"10:00:00:23", "10:00:01:01", "10:00:01:02"},
         {"10:00:00:23", "10:00:01:01", "10:00:01:02"},
         0},
    };
    for (const Case& c : cases) {
        AssemblerRig rig;
        struct Listed final : FrameListener {
            std::vector<std::string> texts;
            void OnFrame(const LtcFrame& f) override { texts.push_back(f.Text()); }
        } listed;
        rig.assembler.SetFrameListener(&listed);
        if (c.forward) {
            rig.LeadIn();
        }
        for (const FrameFields& f : c.frames) {
            if (c.forward) {
                rig.Forward(FrameBits(f));
            } else {
                rig.Reverse(FrameBits(f));
            }
        }
        rig.assembler.Flush();
        std::vector<std::string> shown;
        for (const BoundTexts& t : rig.host.pushes) {
            shown.push_back(t.timecode);
        }
        EXPECT_EQ(shown, std::vector<std::string>(c.shown.begin(), c.shown.end())) << c.name;
        EXPECT_EQ(listed.texts, std::vector<std::string>(c.listed.begin(), c.listed.end()))
            << c.name;
        EXPECT_EQ(rig.assembler.Rejected(), c.rejected) << c.name;
        if (c.shown.empty()) {
            EXPECT_EQ(rig.tc.frameDecoded, 0) << c.name << ": a rejected frame is not a signal";
        }
    }
}

}  // namespace
}  // namespace orvane::test
