// The panel as the decoder writes it, with one rule of its own: in forward play the time shown
// never steps back. While jam sync is on, the internal clock and decoded frames take turns when
// a weak signal comes and goes; the clock runs on the PC's time and decoded frames reach the
// panel a capture block or two after they were sent, so the decoded time can be 1 to 3 frames
// behind the clock's. Such a small step back is not shown: the time shown stays until the
// decoded time passes it. Larger steps (a tape wound back, a new take) are shown as they come.
#pragma once

#include "frame_assembler.h"
#include "host.h"
#include "signal_status.h"

#include <string>

namespace orvane {

class SteadyTimecodePanel final : public PanelSink {
  public:
    // Frames a forward time may fall behind the one shown and still be held.
    static constexpr int kHeldFrames = 5;

    // The direction of play comes from the latest frame, the frames of a second from the
    // measured rate (30 until measured).
    SteadyTimecodePanel(PanelSink& panel, const DecodedTimecode& tc, const FrameRateEstimate& rate)
        : panel_(panel), tc_(tc), rate_(rate) {}

    void PushTexts(const BoundTexts& texts) override;

  private:
    PanelSink& panel_;
    const DecodedTimecode& tc_;
    const FrameRateEstimate& rate_;
    long long shown_ = -1;  // the time shown, in frames of the day; -1: no time shown
    std::string shownText_;
};

}  // namespace orvane
