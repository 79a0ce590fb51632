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

// The timeline two frames of one direction lie on: the rate is what their positions give (the
// reader's estimate need not have shown one yet where a signal barely reads): they must be as
// many frames apart by their times as by their positions at one standard rate's frame count
// alone, within 0.1 % (a frame's start moves by a sample or two with its edges; 24 and 25 frames
// a second can both fit a span within half a per cent), over at most a minute. (Between two
// frames in a row nothing is judged; they serve the ends.)
std::optional<LoneFrameFilter::Line> LoneFrameFilter::LineThrough(const LtcFrame& a,
                                                                  const LtcFrame& b) const {
    if (a.forward != b.forward) {
        return std::nullopt;
    }
    const auto span = static_cast<double>(b.firstSample - a.firstSample);
    int fits = 0;
    Line line;
    for (const FrameRate rate :
         {FrameRate::k23_976, FrameRate::k24, FrameRate::k25, FrameRate::k29_97, FrameRate::k30}) {
        const int count = FramesPerSecond(rate);
        if (std::max(a.time.frames, b.time.frames) >= count) {
            continue;
        }
        const RateFraction exact = ExactRate(rate);
        const double nominal = static_cast<double>(samplingRate_) *
                               static_cast<double>(exact.denominator) /
                               static_cast<double>(exact.numerator);
        // (Two frames in a row are taken within three samples: their starts move by a sample
        // or two, and no two standard rates' frames are within 2 %.)
        const std::int64_t n = FramesApart(a.time, b.time, count, a.forward);
        const double within = n == 1 ? std::max(3.0, nominal / 1000) : nominal / 1000;
        if (n < 1 || n > 60 * count || std::abs(span / static_cast<double>(n) - nominal) > within) {
            continue;
        }
        // 23.976 and 24, 29.97 and 30, count alike.
        if (count != line.fps) {
            ++fits;
        }
        line = {count, span / static_cast<double>(n), n};
    }
    if (fits != 1) {
        return std::nullopt;
    }
    return line;
}

// A frame read across a gap (its bits either side of it) spans more than a frame: where it lies
// is not where it starts, and it is not judged. Forward its span ends at bit 63.
bool LoneFrameFilter::WhereItStarts(const LtcFrame& frame, const Line& line) {
    const auto own = static_cast<double>(frame.lastSample - frame.firstSample + 1);
    const double expected = frame.forward ? line.period * 64 / 80 : line.period;
    return std::abs(own - expected) <= expected / 10;
}

// The frame's time against the one its position gives on the line through `a` (k frames on from
// it): not that time, in the line's direction; read the other way, more than two seconds from
// it (the frames of play that turns round lie beside the line; a lone frame of noise read
// backwards anywhere).
bool LoneFrameFilter::OffTheLine(const LtcFrame& a, const Line& line, const LtcFrame& frame,
                                 std::int64_t k) {
    const Timecode there = Step(a.time, line.fps, a.forward ? k : -k);
    if (frame.forward == a.forward) {
        return frame.time.frames >= line.fps || !SameTime(frame.time, there);
    }
    return frame.time.frames >= line.fps ||
           std::abs(FramesApart(there, frame.time, line.fps, true)) > 2 * line.fps;
}

// `b` is the frame right after `a`, in one second.
bool LoneFrameFilter::Follows(const LtcFrame& a, const LtcFrame& b) {
    return a.forward == b.forward && a.time.hours == b.time.hours &&
           a.time.minutes == b.time.minutes && a.time.seconds == b.time.seconds &&
           b.time.frames == a.time.frames + (a.forward ? 1 : -1);
}

bool LoneFrameFilter::Lone(const LtcFrame& before, const LtcFrame& frame,
                           const LtcFrame& after) const {
    if (before.forward != after.forward) {
        return false;
    }
    // The common case at once: the frame right after the one before and right before the one
    // after, all in one second (a frame misread as one of its neighbours breaks the chain).
    if (Follows(before, frame) && Follows(frame, after)) {
        return false;
    }
    const std::optional<Line> line = LineThrough(before, after);
    if (!line || !WhereItStarts(frame, *line)) {
        return false;
    }
    const std::int64_t k = line->FramesOn(before, frame);
    return k >= 1 && k < line->apart && OffTheLine(before, *line, frame, k);
}

// The first frame (or the last), beside two that lie on one timeline: only one read the other
// way, far from it, is not listed; one read their way may be the end of a take before a jump.
bool LoneFrameFilter::LoneEnd(const LtcFrame& frame, const LtcFrame& a, const LtcFrame& b) const {
    const std::optional<Line> line = LineThrough(a, b);
    if (!line || frame.forward == a.forward || !WhereItStarts(frame, *line)) {
        return false;
    }
    const std::int64_t k = line->FramesOn(a, frame);
    return k != 0 && std::abs(k) <= 60 * line->fps && OffTheLine(a, *line, frame, k);
}

// Two frames that continue each other, off the line from the frame before: a jump, or a pair
// misread alike (the same bit of two frames in a row; on spikes under noise, 01:00:01:21 and :22
// between frames of 11:00:01). They wait for the frame after them to tell.
bool LoneFrameFilter::MayBeOffTogether(const LtcFrame& before, const LtcFrame& first,
                                       const LtcFrame& second) const {
    if (Follows(before, first)) {
        return false;  // the common case at once
    }
    const std::optional<Line> pair = LineThrough(first, second);
    return pair && pair->apart == 1 && !LineThrough(before, first) && !LineThrough(before, second);
}

// The pair lies between frames on one timeline, both off it: neither is listed.
bool LoneFrameFilter::OffTogether(const LtcFrame& before, const LtcFrame& first,
                                  const LtcFrame& second, const LtcFrame& after) const {
    const std::optional<Line> line = LineThrough(before, after);
    if (!line || !WhereItStarts(first, *line) || !WhereItStarts(second, *line)) {
        return false;
    }
    const std::int64_t k0 = line->FramesOn(before, first);
    const std::int64_t k1 = line->FramesOn(before, second);
    return k0 >= 1 && k0 < k1 && k1 < line->apart && OffTheLine(before, *line, first, k0) &&
           OffTheLine(before, *line, second, k1);
}

void LoneFrameFilter::OnFrame(const LtcFrame& frame) {
    if (!listed_ && held_ && !waiting_) {
        waiting_ = frame;  // the first frame waits for two to judge it by
        return;
    }
    if (waiting_) {
        // The first frame and the one after it, or a pair that may be off the line.
        const bool off = listed_ ? OffTogether(*listed_, *held_, *waiting_, frame)
                                 : LoneEnd(*held_, *waiting_, frame);
        if (off && listed_) {
            dropped_ += 2;
            waiting_.reset();
            held_ = frame;
            return;
        }
        if (off) {
            ++dropped_;
        } else {
            Pass(*held_);
        }
        held_ = waiting_;
        waiting_.reset();
    }
    if (held_) {
        if (listed_ && Lone(*listed_, *held_, frame)) {
            ++dropped_;
        } else if (listed_ && MayBeOffTogether(*listed_, *held_, frame)) {
            waiting_ = frame;
            return;
        } else {
            Pass(*held_);
        }
    }
    held_ = frame;
}

void LoneFrameFilter::Pass(const LtcFrame& frame) {
    next_.OnFrame(frame);
    before_ = listed_;
    listed_ = frame;
}

void LoneFrameFilter::Finish() {
    if (waiting_) {
        Pass(*held_);
        held_ = waiting_;
        waiting_.reset();
    }
    if (held_) {
        if (before_ && listed_ && LoneEnd(*held_, *before_, *listed_)) {
            ++dropped_;
        } else {
            Pass(*held_);
        }
        held_.reset();
    }
}

}  // namespace orvane
