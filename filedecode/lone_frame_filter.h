// A file's listing without lone false frames. Where a signal barely reads, a frame now and then
// comes through every check with one of its time bits misread (on pink noise at 0.6 dB SNR,
// 11:14:18:00 between 11:12:15:15 and 11:12:18:04). In a file the frames around it say which
// time it should carry: where the frames listed before and after it lie on one timeline (their
// times as far apart as their positions, at the nominal rate) and its time is not the one its
// position gives on it, the frame is not listed, however far apart they are. A real jump is
// followed by frames that continue it, and is kept. A frame read the other way between them is
// not listed when it lies more than two seconds off; at the file's ends, only that (a lone
// frame of noise read backwards, 04:42:26;21 before 10:59:58:05 in white noise at 0 dB), judged
// by the two frames beside it. Each frame is held until the next one comes (the first, until
// two have). Two frames in a row misread alike, off the line of the frames either side, are not
// listed either; two that the frames after them continue are a jump.
#pragma once

#include "ltc_frame.h"
#include "timecode.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace orvane {

class LoneFrameFilter final : public FrameListener {
  public:
    LoneFrameFilter(FrameListener& next, int samplingRate)
        : next_(next), samplingRate_(samplingRate) {}

    void OnFrame(const LtcFrame& frame) override;
    // The signal ended: the frame held is listed.
    void Finish();
    std::int64_t Dropped() const { return dropped_; }

  private:
    struct Line {
        int fps = 0;
        double period = 0;       // samples a frame
        std::int64_t apart = 0;  // frames between the two it runs through
        // Frames from `from` to `to` by their positions.
        std::int64_t FramesOn(const LtcFrame& from, const LtcFrame& to) const {
            return std::llround(static_cast<double>(to.firstSample - from.firstSample) / period);
        }
    };
    std::optional<Line> LineThrough(const LtcFrame& a, const LtcFrame& b) const;
    static bool WhereItStarts(const LtcFrame& frame, const Line& line);
    static bool Follows(const LtcFrame& a, const LtcFrame& b);
    static bool OffTheLine(const LtcFrame& a, const Line& line, const LtcFrame& frame,
                           std::int64_t k);
    bool Lone(const LtcFrame& before, const LtcFrame& frame, const LtcFrame& after) const;
    bool LoneEnd(const LtcFrame& frame, const LtcFrame& a, const LtcFrame& b) const;
    bool MayBeOffTogether(const LtcFrame& before, const LtcFrame& first,
                          const LtcFrame& second) const;
    bool OffTogether(const LtcFrame& before, const LtcFrame& first, const LtcFrame& second,
                     const LtcFrame& after) const;
    void Pass(const LtcFrame& frame);

    FrameListener& next_;
    int samplingRate_;
    std::optional<LtcFrame> before_;  // the frame passed on before the last
    std::optional<LtcFrame> listed_;  // the last frame passed on
    std::optional<LtcFrame> held_;
    // The frame after held_ while held_ waits: the second, before the first is judged, or the
    // second of a pair that may be off the line.
    std::optional<LtcFrame> waiting_;
    std::int64_t dropped_ = 0;
};

}  // namespace orvane
