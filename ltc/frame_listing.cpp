#include "frame_listing.h"

#include <algorithm>

namespace orvane {

void FrameListing::Report(const DecodedTimecode& frame, std::int64_t start, std::int64_t end,
                          bool keep, bool chained) {
    // A confirmed frame comes first, also before a frame that is kept in its turn.
    if (confirmed_) {
        confirmed_ = false;
        if (earlierKept_) {
            earlierKept_ = false;
            List(earlier_);
        }
        List(kept_);
    }
    if (keep) {
        // A frame that continues a held jump waits with it: the held one goes first.
        earlierKept_ = chained;
        if (earlierKept_) {
            earlier_ = kept_;
        }
        kept_.frame = frame;
        // Not shown, so its text was not made; the listener reads it.
        kept_.frame.timecodeText = TimecodeText(frame);
        kept_.start = start;
        kept_.end = end;
        return;
    }
    List(frame, start, end);
}

void FrameListing::List(const DecodedTimecode& frame, std::int64_t start, std::int64_t end) {
    // Frames are listed in signal order, each once. A frame read back from the bit history and
    // confirmed could come round a second time from a stale held state (found by fuzzing: the
    // first frame of a forward signal listed again after the second); its end is not after the
    // last one listed, so it is dropped here. (Bits pushed without positions end at -1.)
    if (end >= 0 && end <= lastListedEnd_) {
        return;
    }
    lastListedEnd_ = std::max(lastListedEnd_, end);
    listener_->OnFrame({TimeOf(frame), frame.userBits, frame.userBitsText, frame.colorFrameFlag,
                        frame.bit27, frame.bit43, frame.bit58, frame.bit59, frame.forward != 0,
                        start, end, frame.userBitsConfirmed});
}

}  // namespace orvane
