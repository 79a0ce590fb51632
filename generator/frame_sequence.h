// The frames one after another: the time stepped by a frame (down in reverse play), drop-frame
// numbers skipped, round midnight, and a date in the user bits turned over with it.
#pragma once

#include "ltc_frame_bits.h"

#include <array>
#include <ctime>

namespace orvane {

class FrameSequence {
  public:
    // `content`'s user bits are kept as they are unless `dateOf` is given: then they carry that
    // day's date (and `zoneMinutes`), turned over at midnight.
    FrameSequence(FrameRate rate, const Timecode& start, const FrameContent& content, bool reverse,
                  const std::tm* dateOf = nullptr, int zoneMinutes = 0);

    // The next frame's bits.
    std::array<bool, 80> Next();
    const Timecode& Time() const { return time_; }  // the next frame's
    bool Reverse() const { return reverse_; }

  private:
    FrameRate rate_;
    Timecode time_;
    FrameContent content_;
    bool reverse_;
    bool dated_;
    std::tm day_{};
    int zone_;
};

}  // namespace orvane
