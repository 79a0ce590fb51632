#include "frame_sequence.h"

namespace orvane {

FrameSequence::FrameSequence(FrameRate rate, const Timecode& start, const FrameContent& content,
                             bool reverse, const std::tm* dateOf, int zoneMinutes)
    : rate_(rate),
      time_(start),
      content_(content),
      reverse_(reverse),
      dated_(dateOf != nullptr),
      zone_(zoneMinutes) {
    if (dated_) {
        day_ = *dateOf;
        content_.userBits = DateUserBits(day_.tm_year + 1900, day_.tm_mon + 1, day_.tm_mday, zone_);
        content_.bgf2 = true;  // the user bits hold the date and time zone
    }
}

std::array<bool, 80> FrameSequence::Next() {
    content_.time = time_;
    const std::array<bool, 80> bits = FrameBits(content_, rate_);
    const int nominal = FramesPerSecond(rate_);
    const Timecode next = Step(time_, nominal, reverse_ ? -1 : 1);
    // Past midnight the date turns over with the time (back, in reverse play).
    if (dated_ && (reverse_ ? next.hours > time_.hours : next.hours < time_.hours)) {
        day_.tm_mday += reverse_ ? -1 : 1;
        day_.tm_isdst = -1;
        std::mktime(&day_);
        content_.userBits = DateUserBits(day_.tm_year + 1900, day_.tm_mon + 1, day_.tm_mday, zone_);
    }
    time_ = next;
    return bits;
}

}  // namespace orvane
