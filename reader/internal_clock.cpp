#include "internal_clock.h"

#include "timecode.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orvane {

std::optional<std::string> InternalClock::InternalClockTick(const Inputs& in) {
    if (in.msPerFrame == 0) {
        return std::nullopt;
    }
    const Clock::Reading now = clock_.Now();
    const int ms = now.millis;
    const auto format = [this](std::int64_t t) {
        int h = 0;
        int m = 0;
        int s = 0;
        char text[16];
        if (clock_.LocalTimeOfDay(t, h, m, s)) {
            std::snprintf(text, sizeof text, "%02d:%02d:%02d:", h, m, s);
            clockText_ = text;
        } else {
            clockText_.clear();
        }
        clockMinute_ = m;
        clockSecond_ = s;
        lastClockSecond_ = t;
    };
    // The seconds text turns over when the timecode second is due: at JamOffsetMillis, or up to
    // the tolerance earlier, since a coarse clock may jump past that millisecond.
    const bool due = ms + tolerance_ > jamMillis_;
    if (resync_) {
        // Before the jam millisecond the timecode is still in the previous second.
        resync_ = false;
        format(now.epochSeconds - jamSeconds_ - (due ? 0 : 1));
    } else if (due) {
        const std::int64_t t = now.epochSeconds - jamSeconds_;
        if (t != lastClockSecond_) {
            format(t);
            // A drift of one millisecond a clock second: +1 gives 1001 ms seconds (23.976 and
            // 29.97 counted without dropping), -1 gives 999 ms (drop-frame counting at 30).
            if (in.driftStep != 0) {
                jamMillis_ += in.driftStep;
                if (jamMillis_ > 999) {
                    jamSeconds_ = jamSeconds_ >= 86399 ? 0 : jamSeconds_ + 1;
                    jamMillis_ = 0;
                } else if (jamMillis_ < 0) {
                    jamSeconds_ = jamSeconds_ <= 0 ? 86399 : jamSeconds_ - 1;
                    jamMillis_ = 999;
                }
            }
        }
    }
    const int elapsed = ms - jamMillis_ + (ms < jamMillis_ ? 1000 : 0);
    int frame = elapsed / in.msPerFrame;
    // Drop-frame timecode has no frames 00 and 01 in the first second of a minute, but every
    // tenth: that second is numbered 02 to 29, its 28 numbers spread over the clock second, so
    // that the clock never shows a time the source could not have sent.
    const int first = FirstFrameOfSecond(clockMinute_, clockSecond_, in.dropFrame);
    if (first > 0 && !clockText_.empty()) {
        frame = std::min(first + elapsed * (30 - first) / 1000, 29);
    }
    if (frame == lastClockFrame_) {
        return std::nullopt;
    }
    lastClockFrame_ = frame;
    if (!in.decodeActive) {
        return std::nullopt;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", frame);
    return clockText_ + digits;
}

int SystemClockTolerance() {
    timespec res{};
    if (clock_getres(CLOCK_REALTIME, &res) != 0) {
        return 35;
    }
    const long long hundredNs =
        (static_cast<long long>(res.tv_sec) * 1'000'000'000 + res.tv_nsec) / 100;
    return static_cast<int>(hundredNs / 10000 + 1);
}

}  // namespace orvane
