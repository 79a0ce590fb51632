// What a file's LTC says of the file: the time reference of its first sample, the drift against
// its sampling clock, the LTC frame at the first video frame, and a container's timecode
// against it, on frame sequences built by hand (a frame ends its bit 63 at 0.8 of its period).
#include "file_timing.h"
#include "report_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace orvane::test {
namespace {

// A run whose first frame starts at sample `start`.
TimecodeRun StartingAt(int first, int count, double start, double period, int fps = 25,
                       bool dropFrame = false) {
    TimecodeRun run{first, count, 0};
    run.at = static_cast<std::int64_t>(std::llround(start + 0.8 * period - 1));
    run.period = period;
    run.fps = fps;
    run.dropFrame = dropFrame;
    return run;
}

ContinuityReport Timed(const std::vector<TimecodeRun>& runs, std::int64_t samples,
                       std::optional<VideoStart> video = std::nullopt) {
    const std::vector<ReportFrame> frames = Frames(runs);
    ContinuityReport r = BuildReport(frames, kRate, samples, 0);
    AddTiming(r, frames, video);
    return r;
}

TEST(FileTiming, TimeReferenceAndDrift) {
    struct Case {
        const char* name;
        std::vector<TimecodeRun> runs;
        double timeReference;  // samples since midnight at sample 0
        double driftPpm;
    };
    const double ppm40 = 1920 / (1 + 40e-6);  // the LTC 40 ppm fast: fewer samples a frame
    const Case cases[] = {
        {"25 fps from sample 0", {StartingAt(25 * 36000, 500, 0, 1920)}, 36000.0 * kRate, 0},
        {"half a frame before the first sample",
         {StartingAt(25 * 36000, 500, 960, 1920)},
         36000.0 * kRate - 960,
         0},
        // 01:00:00;00 is frame 107892 of the day; each lasts 1601.6 samples of real time.
        {"29.97 drop frame", {StartingAt(107892, 9000, 0, 1601.6, 30, true)}, 107892 * 1601.6, 0},
        {"23.976 counted at 24000/1001", {StartingAt(240, 480, 0, 2002, 24)}, 240 * 2002.0, 0},
        {"the LTC 40 ppm fast", {StartingAt(25 * 36000, 7500, 0, ppm40)}, 36000.0 * kRate, 40},
        {"the LTC 25 ppm slow",
         {StartingAt(25 * 36000, 7500, 0, 1920 * (1 + 25e-6))},
         36000.0 * kRate,
         -25},
        // The time at sample 0 is the first run's; the drift is measured over the longest.
        {"a jump after four seconds",
         {StartingAt(25 * 36000, 100, 0, 1920), StartingAt(25 * 43200, 2000, 192000, ppm40)},
         36000.0 * kRate,
         40},
    };
    for (const Case& c : cases) {
        const ContinuityReport r = Timed(c.runs, 20'000'000);
        ASSERT_TRUE(r.timing.known) << c.name;
        EXPECT_NEAR(static_cast<double>(r.timing.timeReference), c.timeReference, 1) << c.name;
        EXPECT_NEAR(r.timing.driftPpm, c.driftPpm, 0.1) << c.name;
    }
}

TEST(FileTiming, ReportsSayIt) {
    const ContinuityReport drifting =
        Timed({StartingAt(25 * 36000, 7500, 0, 1920 / (1 + 40e-6))}, 7500 * 1920);
    const std::string json = ReportJson(drifting);
    EXPECT_NE(json.find("\"ltc_time_reference\":1728000000,\"drift_ppm\":40.0"), std::string::npos)
        << json.substr(json.size() - 200);
    const std::string text = ReportText(drifting);
    EXPECT_NE(text.find("time reference from the LTC: 1728000000 samples since midnight"),
              std::string::npos);
    EXPECT_NE(text.find("drift +40.00 ppm: the LTC gains 0.30 frames over the file"),
              std::string::npos)
        << text;
    // 0.11 s is 5280 samples, 2.75 frames: nearest the start of frame 3, 480 samples before it.
    const ContinuityReport video =
        Timed({StartingAt(25 * 36000, 250, 0, 1920)}, 480000, VideoStart{0.11});
    EXPECT_NE(ReportJson(video).find(
                  "\"video_start_timecode\":\"10:00:00:03\",\"video_offset_samples\":-480"),
              std::string::npos);
    EXPECT_NE(ReportText(video).find("first video frame: LTC 10:00:00:03 -480 samples"),
              std::string::npos);
}

TEST(FileTiming, ReverseOnlyOrNoFramesSayNothing) {
    TimecodeRun reverse = StartingAt(25 * 36000, 200, 0, 1920);
    reverse.forward = false;
    EXPECT_FALSE(Timed({reverse}, 400000).timing.known);
    EXPECT_FALSE(Timed({}, 400000).timing.known);
    EXPECT_EQ(ReportJson(Timed({}, 400000)).find("ltc_time_reference"), std::string::npos);
}

TEST(FileTiming, ContainerTimecodeAgainstTheLtc) {
    struct Case {
        const char* name;
        const char* timecode;
        std::optional<VideoStart> video;
        bool dropFrame;
        double offsetFrames;  // the LTC minus the container's
        const char* problem;
    };
    const Case cases[] = {
        {"the same frame", "10:00:00:00", VideoStart{0}, false, 0, ""},
        {"four frames late", "10:00:00:04", VideoStart{0}, false, -4, ""},
        {"at the first sample without video", "09:59:59:24", std::nullopt, false, 1, ""},
        {"a video frame half a frame in", "10:00:00:01", VideoStart{0.06}, false, 0.5, ""},
        {"drop frame", "10:00:00;00", VideoStart{0}, true, 0, ""},
        {"not a timecode", "ten o'clock", VideoStart{0}, false, 0,
         "'ten o'clock' is not a timecode"},
    };
    for (const Case& c : cases) {
        // 10:00:00;00 in drop frame is frame 1078920 of the day.
        const TimecodeRun run = c.dropFrame ? StartingAt(1078920, 300, 0, 1601.6, 30, true)
                                            : StartingAt(25 * 36000, 250, 0, 1920);
        ContinuityReport r = Timed({run}, 500000, c.video);
        AddContainerTimecode(r, c.timecode, "timecode track");
        EXPECT_EQ(r.container.problem, c.problem) << c.name;
        EXPECT_NEAR(r.container.offsetFrames, c.offsetFrames, 0.01) << c.name;
    }
    // Midnight between the two: the nearer way round.
    ContinuityReport r = Timed({StartingAt(0, 250, 0, 1920)}, 500000, VideoStart{0});
    AddContainerTimecode(r, "23:59:59:24", "timecode track");
    EXPECT_NEAR(r.container.offsetFrames, 1, 0.01);
}

// An iXML chunk's timestamp is compared with the LTC as the bext's is.
TEST(FileTiming, IxmlTimestampAgainstTheLtc) {
    const std::vector<ReportFrame> frames = Frames({StartingAt(25 * 36000, 250, 0, 1920)});
    ContinuityReport r = BuildReport(frames, kRate, 500000, 0);
    // 1728000000 + 3840: two frames after the LTC's.
    AddIxml(r,
            "<BWFXML><SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMECODE_FLAG>NDF"
            "</TIMECODE_FLAG><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0"
            "</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>"
            "1728003840</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO><TIMESTAMP_SAMPLE_RATE>48000"
            "</TIMESTAMP_SAMPLE_RATE></SPEED></BWFXML>");
    ASSERT_TRUE(r.ixml.hasTimestamp);
    EXPECT_EQ(r.ixml.timestamp.timecode, "10:00:00:02");
    EXPECT_NEAR(r.ixml.timestamp.offsetFrames, -2, 0.01);
    EXPECT_NE(ReportText(r).find("file timestamp (iXML) 10:00:00:02: the LTC at sample 0 is -2.00 "
                                 "frames (-80.0 ms) from it: they differ"),
              std::string::npos)
        << ReportText(r);
}

}  // namespace
}  // namespace orvane::test
