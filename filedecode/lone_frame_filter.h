// A file's listing without lone false frames. Where a signal barely reads, a frame now and then
// comes through every check with one of its time bits misread (on pink noise at 0.6 dB SNR,
// 11:14:18:00 between 11:12:15:15 and 11:12:18:04). In a file the frames around it say which
// time it should carry: where the frames listed before and after it lie on one timeline (their
// times as far apart as their positions, at the nominal rate) and its time is not the one its
// position gives on it, the frame is not listed, however far apart they are. A real jump is
// followed by frames that continue it, and is kept. Each frame is held until the next one comes.
#pragma once

#include "ltc_frame.h"
#include "timecode.h"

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
    bool Lone(const LtcFrame& before, const LtcFrame& frame, const LtcFrame& after) const;

    FrameListener& next_;
    int samplingRate_;
    std::optional<LtcFrame> listed_;  // the last frame passed on
    std::optional<LtcFrame> held_;
    std::int64_t dropped_ = 0;
};

}  // namespace orvane
