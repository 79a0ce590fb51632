// The file listing's lone false frames: a frame whose time is not the one its position gives
// between frames on one timeline is dropped, and one read the other way far from them, at the
// ends too; jumps that go on, reverse play, play turning round, the frame count a span leaves
// open, and first and last frames read the line's way are kept.
#include "lone_frame_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

struct Collect final : FrameListener {
    std::vector<std::string> times;
    void OnFrame(const LtcFrame& f) override { times.push_back(Text(f.time)); }
};

struct Given {
    Timecode time;
    std::int64_t at;  // first sample
    int span = 0;     // to the last sample; 0: a frame's, as read at 48000 Hz and 25 fps
    int way = 0;      // 1: read forward, -1: backwards, 0: as the case says
};

std::vector<std::string> Listed(const std::vector<Given>& frames, bool forward = true,
                                int rate = 48000) {
    Collect out;
    LoneFrameFilter filter(out, rate);
    for (const Given& g : frames) {
        LtcFrame f;
        f.time = g.time;
        f.forward = g.way == 0 ? forward : g.way > 0;
        f.firstSample = g.at;
        f.lastSample = g.at + (g.span > 0 ? g.span : f.forward ? 1535 : 1919);
        filter.OnFrame(f);
    }
    filter.Finish();
    return out.times;
}

TEST(LoneFrameFilter, DropsWhatItsPositionBelies) {
    struct Case {
        const char* what;
        std::vector<Given> frames;
        bool forward;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"a minutes bit misread far from its neighbours (25 fps)",
         {{{11, 12, 15, 15}, 0}, {{11, 14, 18, 0}, 1920 * 40 + 1}, {{11, 12, 18, 4}, 1920 * 64}},
         true,
         {"11:12:15:15", "11:12:18:04"}},
        {"a frames bit misread at 30 fps, a sample off",
         {{{1, 0, 1, 11}, 0, 1279}, {{1, 0, 1, 12}, 3201, 1279}, {{1, 0, 1, 14}, 4800, 1279}},
         true,
         {"01:00:01:11", "01:00:01:14"}},
        {"a jump the frames after continue",
         {{{1, 0, 0, 0}, 0}, {{5, 0, 0, 0}, 1920}, {{5, 0, 0, 1}, 3840}, {{5, 0, 0, 2}, 5760}},
         true,
         {"01:00:00:00", "05:00:00:00", "05:00:00:01", "05:00:00:02"}},
        {"a cut: the frames either side not on one timeline",
         {{{1, 0, 0, 0}, 0}, {{1, 0, 7, 3}, 1920 * 9}, {{1, 0, 9, 0}, 1920 * 20}},
         true,
         {"01:00:00:00", "01:00:07:03", "01:00:09:00"}},
        {"reverse play",
         {{{1, 0, 0, 10}, 0}, {{1, 0, 0, 18}, 1920 * 3}, {{1, 0, 0, 5}, 1920 * 5}},
         false,
         {"01:00:00:10", "01:00:00:05"}},
        // 0.96 s is 24 frames at 25 fps and 23 at 24 fps within 0.2 %: the count is left open
        // by the span alone, yet the frames tell it (a frame number of 24); here none does.
        {"the span fits one frame count only",
         {{{1, 0, 6, 4}, 0}, {{1, 0, 6, 23}, 1920 * 19}, {{1, 0, 7, 3}, 1920 * 24}},
         true,
         {"01:00:06:04", "01:00:06:23", "01:00:07:03"}},
        {"the first and last frames",
         {{{2, 0, 0, 9}, 0}, {{1, 0, 0, 1}, 1920}, {{1, 0, 0, 2}, 3840}, {{7, 0, 0, 0}, 5760}},
         true,
         {"02:00:00:09", "01:00:00:01", "01:00:00:02", "07:00:00:00"}},
        {"a frame read across a gap, its first sample before it (reverse play)",
         {{{1, 0, 1, 14}, 0}, {{1, 0, 0, 14}, 1923, 47996}, {{1, 0, 0, 13}, 1920 * 26}},
         false,
         {"01:00:01:14", "01:00:00:14", "01:00:00:13"}},
        // A lone frame of noise read backwards, far from the frames beside it: at the start, at
        // the end, between two; play that turns round lies beside the line, and is kept.
        {"read backwards before the first two",
         {{{4, 42, 26, 21}, 0, 0, -1},
          {{10, 59, 58, 5}, 1920 * 3},
          {{10, 59, 58, 6}, 1920 * 4 + 2}},
         true,
         {"10:59:58:05", "10:59:58:06"}},
        {"read backwards after the last two",
         {{{10, 59, 58, 5}, 0}, {{10, 59, 58, 6}, 1920}, {{20, 1, 2, 3}, 1920 * 2, 0, -1}},
         true,
         {"10:59:58:05", "10:59:58:06"}},
        {"read backwards between two",
         {{{10, 59, 58, 5}, 0}, {{3, 0, 0, 9}, 1920 * 2, 0, -1}, {{10, 59, 58, 9}, 1920 * 4}},
         true,
         {"10:59:58:05", "10:59:58:09"}},
        {"play turning round at the start",
         {{{10, 0, 0, 6}, 0, 0, -1}, {{10, 0, 0, 5}, 1920}, {{10, 0, 0, 6}, 1920 * 2}},
         true,
         {"10:00:00:06", "10:00:00:05", "10:00:00:06"}},
        {"a frame number no rate of the line has",
         {{{1, 0, 0, 3}, 0}, {{1, 0, 0, 27}, 1920 * 2}, {{1, 0, 0, 7}, 1920 * 4}},
         true,
         {"01:00:00:03", "01:00:00:07"}},
        // Two frames in a row misread alike (the same bit): between frames on one timeline they
        // go; two that the frames after them continue are a jump (above).
        {"a pair misread alike",
         {{{11, 0, 1, 19}, 0},
          {{1, 0, 1, 21}, 1920 * 2},
          {{1, 0, 1, 22}, 1920 * 3 + 1},
          {{11, 0, 1, 24}, 1920 * 5}},
         true,
         {"11:00:01:19", "11:00:01:24"}},
        {"a pair at the end, nothing after it to judge it by",
         {{{11, 0, 1, 19}, 0}, {{1, 0, 1, 21}, 1920 * 2}, {{1, 0, 1, 22}, 1920 * 3}},
         true,
         {"11:00:01:19", "01:00:01:21", "01:00:01:22"}},
        {"across midnight",
         {{{23, 59, 59, 23}, 0}, {{0, 0, 0, 9}, 1920 * 2}, {{0, 0, 0, 3}, 1920 * 5}},
         true,
         {"23:59:59:23", "00:00:00:03"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Listed(c.frames, c.forward), c.listed) << c.what;
    }
}

TEST(LoneFrameFilter, CountsWhatItDropped) {
    Collect out;
    LoneFrameFilter filter(out, 48000);
    for (const Given& g : std::vector<Given>{
             {{1, 0, 0, 0}, 0}, {{1, 0, 0, 9}, 1920}, {{1, 0, 0, 2}, 3840}, {{1, 0, 0, 3}, 5760}}) {
        LtcFrame f;
        f.time = g.time;
        f.firstSample = g.at;
        f.lastSample = g.at + 1535;
        filter.OnFrame(f);
    }
    EXPECT_EQ(out.times.size(), 2u);  // the last frame is held until the next, or the end
    filter.Finish();
    EXPECT_EQ(filter.Dropped(), 1);
    EXPECT_EQ(out.times, (std::vector<std::string>{"01:00:00:00", "01:00:00:02", "01:00:00:03"}));
}

}  // namespace
}  // namespace orvane
