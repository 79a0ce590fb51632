#include "lone_frame_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

// Frames from `a` to `b` in the direction of play, across midnight.
std::int64_t FramesApart(const Timecode& a, const Timecode& b, int fps, bool forward) {
    const std::int64_t day = FrameOfDay({23, 59, 59, fps - 1, a.dropFrame}, fps) + 1;
    std::int64_t d = (FrameOfDay(b, fps) - FrameOfDay(a, fps)) * (forward ? 1 : -1);
    d = ((d % day) + day) % day;
    return d > day / 2 ? d - day : d;
}

bool SameTime(const Timecode& a, const Timecode& b) {
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds &&
           a.frames == b.frames;
}

}  // namespace

// The rate is what the positions give (the reader's estimate need not have shown one yet where
// a signal barely reads): the frames either side must be as many frames apart by their times as
// by their positions at one standard rate's frame count alone, within 0.1 % (a frame's start
// moves by a sample or two with its edges; 24 and 25 frames a second can both fit a span within
// half a per cent), over at most a minute.
bool LoneFrameFilter::Lone(const LtcFrame& before, const LtcFrame& frame,
                           const LtcFrame& after) const {
    if (before.forward != frame.forward || after.forward != frame.forward) {
        return false;
    }
    // The common case at once: the frame right after the one before and right before the one
    // after, all in one second (a frame misread as one of its neighbours breaks the chain).
    const int step = frame.forward ? 1 : -1;
    const auto sameSecond = [](const Timecode& a, const Timecode& b) {
        return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds;
    };
    if (sameSecond(frame.time, before.time) && sameSecond(frame.time, after.time) &&
        frame.time.frames == before.time.frames + step &&
        after.time.frames == frame.time.frames + step) {
        return false;
    }
    const auto span = static_cast<double>(after.firstSample - before.firstSample);
    int fits = 0;
    int fps = 0;
    double period = 0;
    std::int64_t apart = 0;
    for (const FrameRate rate :
         {FrameRate::k23_976, FrameRate::k24, FrameRate::k25, FrameRate::k29_97, FrameRate::k30}) {
        const int count = FramesPerSecond(rate);
        if (std::max({before.time.frames, frame.time.frames, after.time.frames}) >= count) {
            continue;
        }
        const RateFraction exact = ExactRate(rate);
        const double nominal = static_cast<double>(samplingRate_) *
                               static_cast<double>(exact.denominator) /
                               static_cast<double>(exact.numerator);
        const std::int64_t n = FramesApart(before.time, after.time, count, frame.forward);
        if (n < 2 || n > 60 * count ||
            std::abs(span / static_cast<double>(n) - nominal) > nominal / 1000) {
            continue;
        }
        // 23.976 and 24, 29.97 and 30, count alike.
        if (count != fps) {
            ++fits;
        }
        fps = count;
        period = span / static_cast<double>(n);
        apart = n;
    }
    // A frame read across a gap (its bits either side of it) spans more than a frame: where it
    // lies is not where it starts, and it is not judged. Forward its span ends at bit 63.
    const auto own = static_cast<double>(frame.lastSample - frame.firstSample + 1);
    const double expected = frame.forward ? period * 64 / 80 : period;
    if (fits != 1 || std::abs(own - expected) > expected / 10) {
        return false;
    }
    const std::int64_t k =
        std::llround(static_cast<double>(frame.firstSample - before.firstSample) / period);
    return k >= 1 && k < apart &&
           !SameTime(frame.time, Step(before.time, fps, frame.forward ? k : -k));
}

void LoneFrameFilter::OnFrame(const LtcFrame& frame) {
    if (held_) {
        if (listed_ && Lone(*listed_, *held_, frame)) {
            ++dropped_;
        } else {
            next_.OnFrame(*held_);
            listed_ = held_;
        }
    }
    held_ = frame;
}

void LoneFrameFilter::Finish() {
    if (held_) {
        next_.OnFrame(*held_);
        listed_ = held_;
        held_.reset();
    }
}

}  // namespace orvane
