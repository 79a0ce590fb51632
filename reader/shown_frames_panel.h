// What the frame assembler shows, onto the panel's texts; and at the start of each forward
// timecode second, where the timecode stands against the PC clock, for the internal clock.
#pragma once

#include "frame_assembler.h"
#include "host.h"
#include "panel_texts.h"

namespace orvane {

// Told at frame 0 of every forward timecode second where the timecode stands against the PC
// clock: the internal clock continues the timecode from there when the signal goes.
class JamTarget {
  public:
    virtual ~JamTarget() = default;
    // `secondOfDay`: local time of day minus timecode time of day, 0..86399 (-3661 when the
    // local time could not be read); `millis`: the UTC millisecond at which the second began.
    virtual void Jam(int secondOfDay, int millis) = 0;
};

class ShownFramesToPanel final : public ShownFrameSink {
  public:
    ShownFramesToPanel(PanelTexts& texts, Clock& clock) : texts_(texts), clock_(clock) {}
    void SetJamTarget(JamTarget* target) { jamTarget_ = target; }

    void OnSecondBegins(const Timecode& time) override;
    void OnTimeShown(const DecodedTimecode& frame) override {
        texts_.ShowTimecode(frame.timecodeText);
    }
    // The user bits reach the screen with the next push, not now.
    void OnUserBitsShown(const DecodedTimecode& frame) override {
        texts_.SetUserBits(frame.userBitsText);
    }

  private:
    PanelTexts& texts_;
    Clock& clock_;
    JamTarget* jamTarget_ = nullptr;  // the internal clock; null: nobody jams
};

}  // namespace orvane
