#include "shown_frames.h"

namespace orvane {

// Once per timecode second of forward play: how far the PC's local time of day is from the
// timecode's, so that the internal clock can continue the timecode. The time zone cancels.
void ShownFrames::OnSecondBegins(const Timecode& time) {
    if (jamTarget_ == nullptr) {
        return;
    }
    const Clock::Reading now = clock_.Now();
    const std::int64_t t =
        now.epochSeconds - (time.hours * 3600 + time.minutes * 60 + time.seconds);
    int h = -1;
    int m = -1;
    int s = -1;
    if (!clock_.LocalTimeOfDay(t, h, m, s)) {
        h = m = s = -1;
    }
    jamTarget_->Jam(h * 3600 + m * 60 + s, now.millis);
}

}  // namespace orvane
