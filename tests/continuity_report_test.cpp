// The continuity report on frame sequences as a decoder lists them: each kind of break in a
// recording's timecode as one case, with the segments and events it must give.
#include "continuity_report.h"
#include "report_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

std::string Kinds(const ContinuityReport& r) {
    std::string k;
    for (const ReportEvent& e : r.events) {
        k += (k.empty() ? "" : " ") + e.kind + "@" + std::to_string(e.atSample);
    }
    return k;
}

std::string Segments(const ContinuityReport& r) {
    std::string s;
    for (const ReportSegment& g : r.segments) {
        s += (s.empty() ? "" : " | ") + g.first + "-" + g.last + " " + std::to_string(g.frames) +
             (g.forward ? "F" : "R");
    }
    return s;
}

TEST(ContinuityReport, SegmentsAndEventsOfEachBreak) {
    const int hour10 = 10 * 3600 * 25;
    struct Case {
        const char* name;
        std::vector<TimecodeRun> runs;
        const char* segments;
        const char* events;
        double score;
    };
    const Case cases[] = {
        {"continuous", {{hour10, 100, 1535}}, "10:00:00:00-10:00:03:24 100F", "", 100},
        {"forward, 2 s of silence, reverse",
         {{hour10, 500, 1535}, {hour10 + 549, 500, 1535 + 549 * 1920, 1920, false}},
         "10:00:00:00-10:00:19:24 500F | 10:00:21:24-10:00:02:00 500R",
         "direction@1055615",
         100},
        {"a jump an hour on",
         {{hour10, 50, 1535}, {hour10 + 90050, 50, 1535 + 50 * 1920}},
         "10:00:00:00-10:00:01:24 50F | 11:00:02:00-11:00:03:24 50F",
         "jump@97535",
         100},
        {"a dropout of one frame and one of 5 s: the timecode runs on",
         {{hour10, 50, 1535},
          {hour10 + 51, 50, 1535 + 51 * 1920},
          {hour10 + 226, 50, 1535 + 226 * 1920}},
         "10:00:00:00-10:00:11:00 150F",
         "dropout@99455 dropout@435455",
         100.0 * 150 / 276},
        {"a still frame repeats",
         {{hour10, 10, 1535},
          {hour10 + 10, 1, 1535 + 10 * 1920, 1920, true, 25, false, "00000000", 5},
          {hour10 + 11, 10, 1535 + 15 * 1920}},
         "10:00:00:00-10:00:00:20 25F",
         "repeat@22655 repeat@24575 repeat@26495 repeat@28415",
         100},
        {"user bits change",
         {{hour10, 10, 1535},
          {hour10 + 10, 10, 1535 + 10 * 1920, 1920, true, 25, false, "11223344"}},
         "10:00:00:00-10:00:00:19 20F",
         "userbits@20735",
         100},
        {"user bits counting frame by frame are one event; a later change is another",
         {{hour10, 1, 1535, 1920, true, 25, false, "00000001"},
          {hour10 + 1, 1, 1535 + 1920, 1920, true, 25, false, "00000002"},
          {hour10 + 2, 1, 1535 + 2 * 1920, 1920, true, 25, false, "00000003"},
          {hour10 + 3, 3, 1535 + 3 * 1920, 1920, true, 25, false, "00000004"},
          {hour10 + 6, 4, 1535 + 6 * 1920, 1920, true, 25, false, "11223344"}},
         "10:00:00:00-10:00:00:09 10F",
         "userbits@3455 userbits@13055",
         100},
        {"a take that clips, then one too low",
         {{hour10, 10, 1535, 1920, true, 25, false, "00000000", 1, -0.2},
          {hour10 + 500, 10, 1535 + 10 * 1920, 1920, true, 25, false, "00000000", 1, -56}},
         "10:00:00:00-10:00:00:09 10F | 10:00:20:00-10:00:20:09 10F",
         "level@1535 jump@20735 level@20735",
         100},
        {"the rate changes with a new take",
         {{hour10, 100, 1535}, {30 * 3600 * 11, 100, 1535 + 100 * 1920, 1600, true, 30}},
         "10:00:00:00-10:00:03:24 100F | 11:00:00:00-11:00:03:09 100F",
         "jump@193535 rate@193535",
         100},
    };
    for (const Case& c : cases) {
        const ContinuityReport r = BuildReport(Frames(c.runs), kRate, 2000000, 0);
        EXPECT_EQ(Segments(r), c.segments) << c.name;
        EXPECT_EQ(Kinds(r), c.events) << c.name;
        EXPECT_NEAR(r.score, c.score, 0.05) << c.name;
    }
}

// The rate from the frame period in samples tells 23.976 from 24 and 29.97 from 30; the
// timecode at sample 0 is the first frame's carried back at it.
TEST(ContinuityReport, RateAndStartFromTheFramePeriod) {
    struct Case {
        const char* name;
        TimecodeRun run;
        double rate;
        const char* start;
        std::int64_t into;
    };
    const Case cases[] = {
        {"24 fps", {24 * 3600, 200, 48000, 2000, true, 24}, 24.000, "00:59:59:00", 1599},
        {"23.976 fps", {24 * 3600, 200, 48000, 2002, true, 24}, 23.976, "00:59:59:00", 1649},
        {"29.97 DF", {17982 * 6, 300, 1600, 1601.6, true, 30, true}, 29.970, "00:59:59;29", 1282},
        {"reverse 25 fps",
         {25 * 7200, 100, 1920 * 10, 1920, false, 25},
         25.000,
         "02:00:00:10",
         1919},
    };
    for (const Case& c : cases) {
        const ContinuityReport r = BuildReport(Frames({c.run}), kRate, 1000000, 0);
        EXPECT_NEAR(r.rate, c.rate, 0.0005) << c.name;
        EXPECT_EQ(r.startTimecode, c.start) << c.name;
        EXPECT_EQ(r.startIntoFrame, c.into) << c.name;
    }
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// Frames that failed the checks are one event: their count and where the first were found.
TEST(ContinuityReport, RejectedFramesAreCountedWithTheirFirstPositions) {
    const ContinuityReport r = BuildReport({}, kRate, 96000, 3, {4000, 9000});
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, "rejected");
    EXPECT_EQ(r.events[0].atSample, 4000);
    EXPECT_EQ(r.events[0].missing, 3);
    EXPECT_NE(ReportJson(r).find("\"count\":3,\"positions\":[4000,9000]"), std::string::npos);
}

// The JSON is valid UTF-8 whatever the name: a byte that is not becomes U+FFFD in "file", and
// "file_bytes" gives the name's bytes; the fields keep their order.
TEST(ContinuityReport, JsonIsValidForAnyFileName) {
    struct Case {
        std::string name;
        std::string file;       // as parsed
        std::string fileBytes;  // "" where there is none
    };
    const Case cases[] = {
        {"take1.wav", "take1.wav", ""},
        {"caf\xc3\xa9 \"1\"\n.wav", "caf\xc3\xa9 \"1\"\n.wav", ""},
        {"take\xff"
         "1.wav",
         "take\xef\xbf\xbd"
         "1.wav",
         "74616b65ff312e776176"},
        {"\xe2\x82.wav", "\xef\xbf\xbd.wav", "e2822e776176"},
    };
    for (const Case& c : cases) {
        ContinuityReport r = BuildReport({}, kRate, 96000, 0, {});
        r.file = c.name;
        const std::string line = ReportJson(r);
        ASSERT_EQ(line.back(), '\n');
        const Json parsed = Json::parse(line);  // throws on text that is not UTF-8
        const Json& report = parsed.at("report");
        EXPECT_EQ(report.at("file"), c.file) << c.file;
        EXPECT_EQ(report.contains("file_bytes"), !c.fileBytes.empty()) << c.file;
        if (!c.fileBytes.empty()) {
            EXPECT_EQ(report.at("file_bytes"), c.fileBytes);
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : report.items()) {
            keys.push_back(key);
        }
        keys.erase(std::remove(keys.begin(), keys.end(), "file_bytes"), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "file", "channel", "sampling_rate", "samples", "rate", "drop_frame",
                            "start_timecode", "start_into_frame", "end_timecode", "end_into_frame",
                            "segments", "events", "score"}));
    }
}

}  // namespace
}  // namespace orvane::test
