#include "steady_timecode_panel.h"

namespace orvane {

void SteadyTimecodePanel::PushTexts(const BoundTexts& texts) {
    // Counted as the source counts: the measured rate's frames a second (30 until measured), and
    // drop-frame as the latest frame (the internal clock shows drop-frame time with a colon).
    const int fps = rate_ ? FramesPerSecond(*rate_) : 30;
    std::optional<Timecode> time = ParseText(texts.timecode);
    long long now = -1;
    if (time) {
        time->dropFrame = dropFrame_;
        now = FrameOfDay(*time, fps);
    }
    if (forward_ && now >= 0 && shown_ >= 0 && now < shown_ && shown_ - now <= kHeldFrames) {
        BoundTexts held = texts;
        held.timecode = shownText_;
        panel_.PushTexts(held);
        return;
    }
    shown_ = now;
    shownText_ = texts.timecode;
    panel_.PushTexts(texts);
}

}  // namespace orvane
