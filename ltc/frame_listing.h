// The frames kept back from the listener, and the order they go to it in. A held jump (with the
// held jump before it, when the frame continuing it waits one frame more) or a frame waiting for
// its user bits is kept until it is confirmed, then listed before the next frame; every frame is
// listed once, in signal order. The one owner of what is kept.
#pragma once

#include "decoded_timecode.h"
#include "ltc_frame.h"

#include <cstdint>

namespace orvane {

class FrameListing {
  public:
    void SetListener(FrameListener* listener) { listener_ = listener; }
    bool HasListener() const { return listener_ != nullptr; }

    // Whether the frame kept goes to the listener before the next frame.
    void SetConfirmed(bool confirmed) { confirmed_ = confirmed; }
    bool Confirmed() const { return confirmed_; }
    // The frame kept: the latest held jump or frame waiting for its bits.
    const DecodedTimecode& Kept() const { return kept_.frame; }

    // A frame's end, with its span. The confirmed frames kept go first. `keep`: the frame is
    // held or waits for its bits, and is kept in place of the one kept; `chained`: it is held and
    // continues the held jump kept, which then waits with it and goes first.
    void Report(const DecodedTimecode& frame, std::int64_t start, std::int64_t end, bool keep,
                bool chained);

  private:
    struct KeptFrame {
        DecodedTimecode frame;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    // Tells the listener, once per frame and in signal order.
    void List(const DecodedTimecode& frame, std::int64_t start, std::int64_t end);
    void List(const KeptFrame& kept) { List(kept.frame, kept.start, kept.end); }

    FrameListener* listener_ = nullptr;
    std::int64_t lastListedEnd_ = -1;  // end of the last frame told to the listener
    bool confirmed_ = false;           // kept_ goes to the listener before the next frame
    KeptFrame kept_;
    bool earlierKept_ = false;  // earlier_: the held jump a chained kept_ continues
    KeptFrame earlier_;
};

}  // namespace orvane
