/*
 * Stands in front of another panel and hides small backward steps of the timecode while it runs
 * forward; the other texts still pass.
 */
#include "steady_timecode_panel.h"

namespace orvane {

// Gives -1 for text without digits in the timecode positions, such as "no:si:gn:al"; separators
// are not checked. "01:00:00:05" at base 30 gives 108005.
long long FramesOfDay(const std::string& text, int base) {
    if (text.size() != 11) {
        return -1;
    }
    int fields[4];
    for (int i = 0; i < 4; ++i) {
        const char high = text[static_cast<std::size_t>(3 * i)];
        const char low = text[static_cast<std::size_t>(3 * i + 1)];
        if (high < '0' || high > '9' || low < '0' || low > '9') {
            return -1;
        }
        fields[i] = (high - '0') * 10 + (low - '0');
    }
    return ((fields[0] * 60LL + fields[1]) * 60 + fields[2]) * base + fields[3];
}

void SteadyTimecodePanel::PushTexts(const BoundTexts& texts) {
    // 23.976 counts 24 frames a second, 29.97 counts 30.
    const int fps = rate_.MeasuredFps();
    const int base = fps == 23 ? 24 : fps == 29 || fps == 0 ? 30 : fps;
    const long long now = FramesOfDay(texts.timecode, base);
    if (tc_.forward != 0 && now >= 0 && shown_ >= 0 && now < shown_ &&
        shown_ - now <= kHeldFrames) {
        // shown_ stays as it is, so later texts are compared with what is displayed.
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
