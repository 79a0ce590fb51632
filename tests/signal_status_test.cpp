// Sync-interval measurement, frame-rate estimate, and how the presenter words them and the
// status ticks.
#include "signal_status.h"
#include "fakes.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"
#include "reader_presenter.h"
#include "steady_timecode_panel.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace orvane::test {
namespace {

TEST(SyncIntervalMeasure, DistanceBetweenTheFirstTwoSyncWords) {
    SignalSpec spec;
    spec.squareWave = true;
    spec.frames = 5;
    const Signal signal = MakeLtcSignal(spec);  // 25 fps at 48000 Hz: 1920 samples a frame
    const SyncInterval two = SyncIntervalMeasure(signal.samples.data(), 6000, 17);
    EXPECT_EQ(two.frameLengthSamples, 1920);
    EXPECT_GT(two.syncMarkIndex, 0);

    // A lap holding only one sync word: 0, and the first mark is still reported.
    const SyncInterval one = SyncIntervalMeasure(signal.samples.data(), 3000, 17);
    EXPECT_EQ(one.frameLengthSamples, 0);
    EXPECT_EQ(one.syncMarkIndex, two.syncMarkIndex);

    const std::vector<std::uint8_t> silence(6000, 128);
    EXPECT_EQ(SyncIntervalMeasure(silence.data(), 6000, 17).frameLengthSamples, 0);
}

// The lap starts anywhere in the frame. At every start, with the threshold the slicer settles
// on (three quarters of a cell), a measured distance is one frame period to the sample.
TEST(SyncIntervalMeasure, OneFramePeriodFromEveryStart) {
    struct Case {
        int samplingRate;
        double fps;
    };
    for (const Case c : {Case{48000, 24000.0 / 1001}, Case{48000, 24}, Case{48000, 25},
                         Case{48000, 30000.0 / 1001}, Case{48000, 30}, Case{96000, 25},
                         Case{96000, 24000.0 / 1001}}) {
        SignalSpec spec;
        spec.samplingRate = c.samplingRate;
        spec.fps = c.fps;
        spec.frames = 8;
        const Signal signal = MakeLtcSignal(spec);
        const double period = c.samplingRate / c.fps;
        const int threshold = static_cast<int>(period / 80 * 3 / 4);
        const int lap = c.samplingRate / 8;
        int measured = 0;
        for (int start = 0; start < static_cast<int>(period); ++start) {
            const int d = SyncIntervalMeasure(signal.samples.data() + start, lap, threshold)
                              .frameLengthSamples;
            if (d != 0) {
                ++measured;
                ASSERT_NEAR(d, period, 1)
                    << c.fps << " fps at " << c.samplingRate << " Hz, lap from " << start;
            }
        }
        // A lap of three frames or more holds two whole sync words wherever it starts.
        EXPECT_EQ(measured, static_cast<int>(period)) << c.fps << " fps";
    }
}

// The estimate with the presenter behind it, as the reader tells it.
struct EstimateRig {
    RecordingHost host;
    DecodedTimecode tc;
    ReaderPresenter texts{host, host, host};
    FrameRateEstimate estimate;
    void Lap(int interval, int threshold = 17, std::int64_t mark = 0) {
        TellRate(estimate, estimate.Estimate(interval, tc, mark), threshold, tc, tc, texts);
    }
    void Laps(int interval, int laps) {
        for (int i = 0; i < laps; ++i) {
            Lap(interval);
        }
    }
};

// Below 24000 Hz a lap's interval cannot tell 23.976 from 24 fps (at 16000 Hz their periods are
// 667.33 and 666.67 samples, and at 24 fps every lap holds three whole frames, so each measures
// 667): the sync words' positions a lap apart give the period.
TEST(FrameRateEstimate, PeriodsLessThanASampleApartAreToldByTheMarks) {
    struct Case {
        int samplingRate;
        int interval;      // what every lap measures
        double lapFrames;  // frame periods from one lap's mark to the next's
        double period;     // the true one
        const char* label;
    };
    const Case cases[] = {
        {16000, 667, 3, 16000.0 / 24, "24fps NDF"},
        {16000, 667, 3, 16000.0 * 1001 / 24000, "23.976fps NDF"},
        {11025, 460, 3, 11025.0 / 24, "24fps NDF"},
        {11025, 460, 3, 11025.0 * 1001 / 24000, "23.976fps NDF"},
        {22050, 735, 4, 22050.0 / 30, "30fps NDF"},
        {22050, 736, 4, 22050.0 * 1001 / 30000, "29.97fps NDF"},
    };
    for (const Case& c : cases) {
        EstimateRig rig;
        rig.estimate.SetSamplingRate(c.samplingRate);
        for (int lap = 0; lap < FrameRateEstimate::kIntervalsPerEstimate; ++lap) {
            const auto mark = static_cast<std::int64_t>(100 + lap * c.lapFrames * c.period);
            rig.Lap(c.interval, 5, mark);
        }
        EXPECT_EQ(rig.texts.Texts().rate, c.label) << c.samplingRate << " " << c.period;
    }
}

TEST(FrameRateEstimate, RatesFromIntervals) {
    struct Case {
        int samplingRate;
        int interval;  // samples between sync words
        int dropFrame;
        const char* label;
        FrameRate rate;
        int msPerFrame, driftStep;
    };
    // clang-format off
    const Case cases[] = {
        {96000, 4004, 0, "23.976fps NDF", FrameRate::k23_976, 42,  1},
        {48000, 2002, 1, "-",             FrameRate::k23_976, 42,  0},  // no drop frame at 23.976 or 24
        {48000, 2000, 0, "24fps NDF",     FrameRate::k24, 42,  0},
        {48000, 2000, 1, "-",             FrameRate::k24, 42, -1},
        {96000, 3840, 1, "-",             FrameRate::k25, 40, -1},
        {48000, 1600, 1, "30fps DF",      FrameRate::k30, 34, -1},
        {96000, 3840, 0, "25fps NDF",     FrameRate::k25, 40,  0},
        {48000, 1602, 1, "29.97fps DF",   FrameRate::k29_97, 34,  0},
        {48000, 1601, 0, "29.97fps NDF",  FrameRate::k29_97, 34,  1},
        {96000, 3200, 0, "30fps NDF",     FrameRate::k30, 34,  0},
        {48000, 1901, 0, "25fps NDF",     FrameRate::k25, 40,  0},  // 1 % fast: varispeed, a fast clock
    };
    // clang-format on
    for (const Case& c : cases) {
        EstimateRig rig;
        rig.estimate.SetSamplingRate(c.samplingRate);
        rig.tc.dropFrameFlag = c.dropFrame;
        rig.tc.forward = 0;
        rig.Laps(c.interval, 29);
        EXPECT_EQ(rig.texts.Texts().rate, "-") << c.label;
        rig.Laps(c.interval, 1);
        EXPECT_EQ(rig.texts.Texts().rate, c.label) << c.interval << " " << c.dropFrame;
        EXPECT_EQ(rig.estimate.MeasuredRate(), c.rate) << c.label;
        EXPECT_EQ(rig.estimate.MsPerFrame(), c.msPerFrame) << c.label;
        EXPECT_EQ(rig.estimate.DriftStep(), c.driftStep) << c.label;
        EXPECT_EQ(rig.host.properties[kRowFrameRate], RateText(c.rate)) << c.label;
        EXPECT_EQ(rig.host.properties[kRowDropFrame], c.dropFrame ? "1" : "0");
        EXPECT_EQ(rig.host.properties[kRowThreshold], "17Bits");
        EXPECT_EQ(rig.host.properties[kRowDirection], "Reverse");
        EXPECT_EQ(rig.estimate.IntervalCount(), 0);
    }
}

TEST(FrameRateEstimate, LapWithoutTwoSyncWordsRestartsTheAverage) {
    EstimateRig rig;
    rig.estimate.SetSamplingRate(48000);
    rig.Laps(1920, 29);
    rig.Laps(0, 1);
    EXPECT_EQ(rig.estimate.IntervalCount(), 0);
    rig.Laps(1920, 29);
    EXPECT_EQ(rig.texts.Texts().rate, "-");
    EXPECT_TRUE(rig.host.pushes.empty());
    rig.Laps(1920, 1);
    EXPECT_EQ(rig.texts.Texts().rate, "25fps NDF");
    EXPECT_EQ(rig.host.pushes.size(), 1u);
}

// Intervals that no standard rate has are not gathered, and thirty that disagree show nothing:
// the rate shown is a standard one or none.
TEST(FrameRateEstimate, OnlyAgreeingStandardIntervalsMakeARate) {
    struct Case {
        const char* name;
        std::vector<int> intervals;  // one per lap, repeated in this order
        int laps;
        const char* label;  // after the laps; "-": never shown
    };
    const Case cases[] = {
        {"27 fps is no standard rate", {1778}, 90, "-"},
        {"a double interval now and then", {1920, 1920, 1920, 1920, 1920, 3840}, 36, "25fps NDF"},
        {"noise between", {1920, 317, 1920, 4100, 1920, 960}, 90, "25fps NDF"},
        {"half 24, half 25", {2000, 1920}, 60, "-"},
        // A mark a half cell late now and then: the trimmed mean stays at 24 fps, where the plain
        // one (2002) would read 23.976.
        {"24 fps with outliers",
         {2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2020},
         30,
         "24fps NDF"},
        {"23.976 fps with jitter", {2002, 2001, 2003, 2002}, 30, "23.976fps NDF"},
        {"29.97 fps with jitter", {1601, 1602, 1602, 1601, 1602}, 30, "29.97fps NDF"},
        {"30 fps with jitter", {1600, 1601, 1599, 1600}, 30, "30fps NDF"},
    };
    for (const Case& c : cases) {
        EstimateRig rig;
        rig.estimate.SetSamplingRate(48000);
        std::set<std::string> shown;
        for (int lap = 0; lap < c.laps; ++lap) {
            rig.Laps(c.intervals[static_cast<std::size_t>(lap) % c.intervals.size()], 1);
            shown.insert(rig.texts.Texts().rate);
        }
        EXPECT_EQ(rig.texts.Texts().rate, c.label) << c.name;
        shown.erase("-");
        EXPECT_LE(shown.size(), 1u) << c.name;
    }
}

// Another source without a gap between: the label goes back to no rate as soon as the frames
// shown (another drop-frame flag, a frame number the rate has not) or half a second of
// intervals of another rate family say so, and shows the new rate once thirty of its intervals
// agree. Noise between the intervals of one source does not take the label away.
TEST(FrameRateEstimate, AnotherSourceTakesTheLabelBackToNoRate) {
    struct Case {
        const char* name;
        int interval, dropFrame;           // the first source, at 48000 Hz
        int interval2, dropFrame2, frame;  // the second; the frame number its frames reach
        int lapsToNoRate;                  // 0: the label stays
        const char* label2;                // after thirty laps more
    };
    const Case cases[] = {
        {"24 -> 30", 2000, 0, 1600, 0, 29, 1, "30fps NDF"},
        {"30 -> 25", 1600, 0, 1920, 0, 24, 4, "25fps NDF"},
        {"23.976 -> 29.97", 2002, 0, 1602, 0, 23, 4, "29.97fps NDF"},
        {"29.97 DF -> 25", 1602, 1, 1920, 0, 24, 1, "25fps NDF"},
        {"30 -> 29.97 DF", 1600, 0, 1602, 1, 29, 1, "29.97fps DF"},
        {"25 at the same rate", 1920, 0, 1920, 0, 24, 0, "25fps NDF"},
    };
    for (const Case& c : cases) {
        EstimateRig rig;
        rig.estimate.SetSamplingRate(48000);
        rig.tc.dropFrameFlag = c.dropFrame;
        rig.Laps(c.interval, 30);
        const std::string first = rig.texts.Texts().rate;
        ASSERT_NE(first, "-") << c.name;
        rig.tc.dropFrameFlag = c.dropFrame2;
        rig.tc.frames = c.frame;
        int laps = 0;
        while (rig.texts.Texts().rate != "-" && laps < 40) {
            rig.Laps(c.interval2, 1);
            ++laps;
        }
        EXPECT_EQ(c.lapsToNoRate == 0 ? 40 : laps, c.lapsToNoRate == 0 ? laps : c.lapsToNoRate)
            << c.name;
        rig.Laps(c.interval2, 30);
        EXPECT_EQ(rig.texts.Texts().rate, c.label2) << c.name;
    }

    // Noise: intervals of no standard rate and a single one of another family, between 25 fps.
    EstimateRig rig;
    rig.estimate.SetSamplingRate(48000);
    rig.Laps(1920, 30);
    for (const int interval : {317, 1600, 4100, 1920, 1600, 0, 1600, 960, 1600, 1920}) {
        rig.Laps(interval, 1);
    }
    EXPECT_EQ(rig.texts.Texts().rate, "25fps NDF");
}

// Noise and gaps between sync words give every kind of interval; whatever they are, the label
// shows a standard rate or nothing.
TEST(FrameRateEstimate, RandomIntervalsNeverShowARate) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        EstimateRig rig;
        rig.estimate.SetSamplingRate(48000);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> interval(1, 6000);
        rig.Laps(0, 1);
        for (int lap = 0; lap < 3000; ++lap) {
            rig.Laps(interval(random), 1);
        }
        EXPECT_EQ(rig.texts.Texts().rate, "-") << "seed " << seed;
    }
}

// The clock and decoded frames taking turns in forward play: a time 1 to 5 frames behind the
// one shown is held until the decoded time passes it; larger steps back, reverse play, the
// no-signal text and the day's wrap are shown as they come.
TEST(SteadyTimecodePanel, ForwardTimeNeverStepsBackALittle) {
    struct Case {
        const char* name;
        bool forward;
        std::vector<std::string> pushed;
        std::vector<std::string> shown;
        int interval = 0;  // samples a frame at 48000 Hz, measured first; 0: rate not measured
        bool dropFrame = false;  // the latest frame's flag
    };
    const Case cases[] = {
        {"clock ahead, decoded catches up",
         true,
         {"10:00:04:20", "10:00:04:22", "10:00:04:20", "10:00:04:21", "10:00:04:22", "10:00:04:23"},
         {"10:00:04:20", "10:00:04:22", "10:00:04:22", "10:00:04:22", "10:00:04:22",
          "10:00:04:23"}},
        {"across a second at 25 fps",
         true,
         {"10:00:05:01", "10:00:04:24", "10:00:05:00", "10:00:05:02"},
         {"10:00:05:01", "10:00:05:01", "10:00:05:01", "10:00:05:02"},
         1920},
        {"across a second at 29.97 fps drop-frame",
         true,
         {"10:00:05;01", "10:00:04;28", "10:00:05;00", "10:00:05;02"},
         {"10:00:05;01", "10:00:05;01", "10:00:05;01", "10:00:05;02"},
         1602,
         true},
        // 11:00:59;28, 29, 11:01:00;02, 03, 04: four frames back, not six (00 and 01 do not
        // exist), so it is held; so is one four behind the internal clock (a colon, as ever).
        {"drop-frame: four back across a minute",
         true,
         {"11:01:00;04", "11:00:59;28", "11:01:00:05", "11:00:59;29", "11:01:00;06"},
         {"11:01:00;04", "11:01:00;04", "11:01:00:05", "11:01:00:05", "11:01:00;06"},
         1602,
         true},
        {"a real step back", true, {"10:00:05:10", "10:00:03:10"}, {"10:00:05:10", "10:00:03:10"}},
        {"reverse play",
         false,
         {"10:00:05:10", "10:00:05:11", "10:00:05:09"},
         {"10:00:05:10", "10:00:05:11", "10:00:05:09"}},
        {"no-signal text between",
         true,
         {"10:00:05:10", "no:si:gn:al", "10:00:05:08"},
         {"10:00:05:10", "no:si:gn:al", "10:00:05:08"}},
        {"midnight", true, {"23:59:59:24", "00:00:00:00"}, {"23:59:59:24", "00:00:00:00"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        DecodedTimecode tc;
        tc.forward = c.forward ? 1 : 0;
        tc.dropFrameFlag = c.dropFrame ? 1 : 0;
        FrameRateEstimate rate;
        rate.SetSamplingRate(48000);
        for (int lap = 0; c.interval != 0 && lap < FrameRateEstimate::kIntervalsPerEstimate;
             ++lap) {
            rate.Estimate(c.interval, tc);
        }
        SteadyTimecodePanel panel(host);
        panel.Follow(tc);
        if (rate.MeasuredRate()) {
            panel.SetMeasuredRate(*rate.MeasuredRate());
        }
        for (const std::string& text : c.pushed) {
            BoundTexts texts;
            texts.timecode = text;
            texts.userBits = "12345678";
            panel.PushTexts(texts);
        }
        std::vector<std::string> shown;
        for (const BoundTexts& t : host.pushes) {
            shown.push_back(t.timecode);
            EXPECT_EQ(t.userBits, "12345678") << c.name;  // the other texts go through
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(ReaderPresenter, StatusTickStatesAndBlink) {
    struct Case {
        const char* name;
        bool active;
        int frameDecoded;
        bool jam;
        bool sevenSegment;
        std::vector<std::string> display;  // the timecode text after each tick
        const char* message;
        const char* state;
    };
    const Case cases[] = {
        {"decoding",
         true,
         1,
         false,
         true,
         {"00:00:00:00", "00:00:00:00"},
         "Decode succeeded.",
         "External"},
        {"jam sync",
         true,
         0,
         true,
         true,
         {"00:00:00:00", "00:00:00:00"},
         "Signal not found.",
         "Internal"},
        {"seven-segment blink",
         true,
         0,
         false,
         true,
         {"no:si:gn:al", "01:02:03:04", "no:si:gn:al"},
         "Signal not found.",
         "Waiting"},
        {"ordinary face blink",
         true,
         0,
         false,
         false,
         {"no signal", "01:02:03:04"},
         "Signal not found.",
         "Waiting"},
        {"not decoding", false, 0, false, true, {"00:00:00:00"}, "sb_0", "sb_1"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        DecodedTimecode tc;
        tc.frameDecoded = c.frameDecoded;
        tc.timecodeText = "01:02:03:04";
        ReaderPresenter texts{host, host, host};
        texts.SetSevenSegmentDigits(c.sevenSegment);
        for (const std::string& shown : c.display) {
            texts.OnStatusTick({c.active, c.jam, false}, tc);
            EXPECT_EQ(texts.Texts().timecode, shown) << c.name;
        }
        EXPECT_EQ(host.panes[0], c.message) << c.name;
        EXPECT_EQ(host.panes[1], c.state) << c.name;
        if (c.active) {
            EXPECT_EQ(host.pushes.back().source, c.state) << c.name;
            EXPECT_EQ(host.paneWrites.front(), std::string("0:") + c.message) << c.name;
        } else {
            EXPECT_TRUE(host.pushes.empty());
            EXPECT_TRUE(host.paneWrites.empty());
        }
    }
}

TEST(ReaderPresenter, LostDeviceKeepsItsReportButThePanelWaits) {
    RecordingHost host;
    DecodedTimecode tc;
    ReaderPresenter texts{host, host, host};
    host.SetPaneText(0, "No device or Not plug-in.");
    host.SetPaneText(1, "Error");
    texts.OnStatusTick({true, false, true}, tc);
    EXPECT_EQ(host.panes[0], "No device or Not plug-in.");
    EXPECT_EQ(host.panes[1], "Error");
    EXPECT_EQ(texts.Texts().source, "Waiting");
    EXPECT_EQ(texts.Texts().timecode, "no:si:gn:al");
}

TEST(TimerDispatch, InternalClockRunsOnlyWithJamSyncAndNoFrame) {
    struct Case {
        int id;
        bool jam;
        int frameDecoded;
        int ticks;
    };
    for (const Case c : {Case{2, true, 0, 1}, Case{2, true, 1, 0}, Case{2, false, 0, 0},
                         Case{1, true, 0, 0}, Case{3, true, 0, 0}}) {
        RecordingHost host;
        FakeClock clock;
        clock.epochSeconds = 36005;  // 10:00:05
        LtcDecoder decoder({host, host, host, clock});
        decoder.SetJamSync(c.jam);
        decoder.SetDecodeActive(true);
        decoder.Timecode().frameDecoded = c.frameDecoded;
        decoder.OnTimer(c.id);
        // A tick formats the clock's seconds text; nothing else does.
        EXPECT_EQ(decoder.ClockState().ClockText().empty(), c.ticks == 0)
            << c.id << c.jam << c.frameDecoded;
        EXPECT_EQ(host.panes[1] == "Internal", c.id == 1) << c.id;
    }
}

// Jam sync switched on, or decoding started, while no signal is decoded and before the jam
// millisecond: the first tick already shows the whole time of the timecode second in progress,
// never a bare frame number or the second the clock last showed.
TEST(TimerDispatch, ClockSwitchedOnShowsTheWholeTimeAtOnce) {
    for (const bool byJamSync : {true, false}) {
        RecordingHost host;
        FakeClock clock;
        LtcDecoder decoder({host, host, host, clock});
        decoder.ClockState().Jam(3600, 700);  // timecode an hour behind local time
        // An earlier run: the clock showed 09:00:04 and then stopped.
        decoder.SetJamSync(true);
        decoder.SetDecodeActive(true);
        clock.epochSeconds = 36005;
        clock.millis = 760;
        decoder.OnTimer(LtcDecoder::kInternalClockTimer);
        ASSERT_EQ(decoder.Texts().timecode, "09:00:05:01");
        decoder.SetDecodeActive(false);
        if (byJamSync) {
            decoder.SetJamSync(false);
        }
        // Minutes later, at PC millisecond 100 (before the jam millisecond 700).
        clock.epochSeconds = 36300;
        clock.millis = 100;
        if (byJamSync) {
            decoder.SetDecodeActive(true);
            decoder.SetJamSync(true);
        } else {
            decoder.SetDecodeActive(true);
        }
        decoder.OnTimer(LtcDecoder::kInternalClockTimer);
        // 400 ms into timecode second 09:04:59 at 34 ms a frame: frame 11.
        EXPECT_EQ(decoder.Texts().timecode, "09:04:59:11") << (byJamSync ? "jam sync" : "decode");
    }
}

}  // namespace
}  // namespace orvane::test
