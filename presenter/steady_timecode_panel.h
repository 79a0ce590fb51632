// The panel as the presenter writes it, with one rule of its own: in forward play the time shown
// never steps back. While jam sync is on, the internal clock and decoded frames take turns when
// a weak signal comes and goes; the clock runs on the PC's time and decoded frames reach the
// panel a capture block or two after they were sent, so the decoded time can be 1 to 3 frames
// behind the clock's. Such a small step back is not shown: the time shown stays until the
// decoded time passes it. Larger steps (a tape wound back, a new take) are shown as they come.
#pragma once

#include "decoded_timecode.h"
#include "panel_sinks.h"
#include "timecode.h"

#include <optional>
#include <string>

namespace orvane {

class SteadyTimecodePanel final : public PanelSink {
  public:
    // Frames a forward time may fall behind the one shown and still be held.
    static constexpr int kHeldFrames = 5;

    explicit SteadyTimecodePanel(PanelSink& panel) : panel_(panel) {}

    // The direction of play and the drop-frame flag of the latest frame; the frames of a second
    // come from the measured rate (30 until measured).
    void Follow(const DecodedTimecode& latest) {
        forward_ = latest.forward != 0;
        dropFrame_ = latest.dropFrameFlag != 0;
    }
    void SetMeasuredRate(FrameRate rate) { rate_ = rate; }

    void PushTexts(const BoundTexts& texts) override;

  private:
    PanelSink& panel_;
    bool forward_ = true;
    bool dropFrame_ = false;
    std::optional<FrameRate> rate_;
    long long shown_ = -1;  // the time shown, in frames of the day; -1: no time shown
    std::string shownText_;
};

}  // namespace orvane
