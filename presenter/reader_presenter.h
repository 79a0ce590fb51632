// The reader's values as the panel, the status bar and the properties list show them: the time
// and user bits, the source label and its no-signal blink, the rate label, the flag, rate,
// threshold and direction rows. The one place that words what the reader hands out.
#pragma once

#include "panel_sinks.h"
#include "panel_texts.h"
#include "reader_sink.h"
#include "steady_timecode_panel.h"

#include <string>

namespace orvane {

class ReaderPresenter final : public ReaderSink {
  public:
    ReaderPresenter(PanelSink& panel, StatusSink& status, PropertySink& properties)
        : steady_(panel), texts_(steady_), status_(status), properties_(properties) {}

    void OnTimeShown(const DecodedTimecode& frame) override;
    // The user bits reach the screen with the next push, not now.
    void OnUserBitsShown(const DecodedTimecode& frame) override;
    void OnRateCleared(const DecodedTimecode& latest) override;
    void OnRateDecided(const RateDecision& decision, const DecodedTimecode& latest) override;
    // Status panes and source label; while no frame decodes and jam sync is off, the timecode
    // text blinks with the no-signal text.
    void OnStatusTick(const ReaderState& state, const DecodedTimecode& latest) override;
    void OnClockTime(const std::string& text, const DecodedTimecode& latest) override;

    // Whether the panel draws the digits in a seven-segment face, which shows the no-signal text
    // in the digit and colon positions of a timecode ("no:si:gn:al").
    void SetSevenSegmentDigits(bool on) { sevenSegment_ = on; }
    // While no frame decodes, the status bar says this in place of "Signal not found." (the
    // likeliest cause, as the host judged it: "Mains hum 50 Hz over the signal"); empty: not.
    void SetNoSignalCause(std::string cause) { cause_ = std::move(cause); }

    const BoundTexts& Texts() const { return texts_.Texts(); }
    PanelTexts& Panel() { return texts_; }
    int BlinkPhase() const { return blinkPhase_; }

  private:
    SteadyTimecodePanel steady_;  // every push of the texts goes through here
    PanelTexts texts_;            // every text the panel shows, written here only
    StatusSink& status_;
    PropertySink& properties_;
    bool sevenSegment_ = true;
    std::string cause_;
    int blinkPhase_ = 0;  // which text the next blink shows; never reset
};

}  // namespace orvane
