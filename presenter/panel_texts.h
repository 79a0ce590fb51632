// The four texts the panel shows, and the one place that writes them: each Show replaces a text
// and shows all four at once (a "push"), the way a dialog exchanges its bound members with its
// controls.
#pragma once

#include "panel_sinks.h"

#include <string>

namespace orvane {

class PanelTexts {
  public:
    explicit PanelTexts(PanelSink& panel) : panel_(panel) {}

    // A decoded frame's time, or the internal clock's.
    void ShowTimecode(std::string text) {
        texts_.timecode = std::move(text);
        Push();
    }
    // Confirmed user bits; they reach the screen with the next push (the time's, 24 to 30 a
    // second, or the status tick's), so a frame's end costs no push of its own.
    void SetUserBits(std::string text) { texts_.userBits = std::move(text); }
    // The status tick's state word; while it blinks the no-signal text, with the timecode text
    // it shows, in one push.
    void ShowSource(std::string source, const std::string* timecode = nullptr) {
        texts_.source = std::move(source);
        if (timecode != nullptr) {
            texts_.timecode = *timecode;
        }
        Push();
    }
    void ShowRate(std::string text) {
        texts_.rate = std::move(text);
        Push();
    }
    // Shows the texts as they are, after the panel was rebuilt.
    void Push() { panel_.PushTexts(texts_); }

    const BoundTexts& Texts() const { return texts_; }
    // For tests that start from given texts.
    BoundTexts& Edit() { return texts_; }

  private:
    PanelSink& panel_;
    BoundTexts texts_;
};

}  // namespace orvane
