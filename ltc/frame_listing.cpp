#include "frame_listing.h"

#include "user_bit_confirmation.h"

#include <algorithm>

namespace orvane {

std::uint32_t FrameListing::PackedUserBits(const DecodedTimecode& tc) {
    std::uint32_t bits = 0;
    for (int g = 7; g >= 0; --g) {
        bits =
            bits * 16 + static_cast<std::uint32_t>(tc.userBits[static_cast<std::size_t>(g)] & 15);
    }
    return bits;
}

void FrameListing::ReleaseWaiting(bool confirmed, std::optional<std::uint32_t> listed,
                                  std::optional<std::uint32_t> next) {
    for (KeptFrame& w : waiting_) {
        if (w.released) {
            continue;
        }
        w.released = true;
        w.frame.unconfirmedGroups =
            confirmed ? 0 : UserBitConfirmation::Unconfirmed(PackedUserBits(w.frame), listed, next);
        w.frame.userBitsConfirmed = confirmed;
    }
}

void FrameListing::MarkKeptBits(std::optional<std::uint32_t> listed, std::uint32_t next) {
    kept_.frame.unconfirmedGroups =
        UserBitConfirmation::Unconfirmed(PackedUserBits(kept_.frame), listed, next);
}

void FrameListing::ListReleased() {
    std::size_t n = 0;
    while (n < waiting_.size() && waiting_[n].released) {
        List(waiting_[n++]);
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
}

void FrameListing::Report(const DecodedTimecode& frame, std::int64_t start, std::int64_t end,
                          Keep keep) {
    // A confirmed frame comes first, also before a frame that is kept in its turn.
    if (confirmed_) {
        confirmed_ = false;
        if (earlierKept_) {
            earlierKept_ = false;
            List(earlier_);
        }
        List(kept_);
    }
    ListReleased();
    if (keep == Keep::kNo) {
        List(frame, start, end);
        return;
    }
    KeptFrame k{frame, start, end, false};
    // Not shown, so its text was not made; the listener reads it.
    k.frame.timecodeText = TimecodeText(frame);
    if (keep == Keep::kWaitsForBits) {
        waiting_.push_back(std::move(k));
        return;
    }
    // A frame that continues a held jump waits with it: the held one goes first.
    earlierKept_ = keep == Keep::kHeldChained;
    if (earlierKept_) {
        earlier_ = kept_;
    }
    kept_ = std::move(k);
}

void FrameListing::DropWaiting() {
    std::erase_if(waiting_, [](const KeptFrame& w) { return !w.released; });
}

void FrameListing::Finish(std::optional<std::uint32_t> listed) {
    if (lastListedEnd_ >= 0) {
        ReleaseWaiting(false, listed, std::nullopt);
    }
    ListReleased();
    waiting_.clear();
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
    std::string bitsText = frame.userBitsText;
    for (std::size_t g = 0; g < 8 && g < bitsText.size(); ++g) {
        if (frame.unconfirmedGroups & (1u << g)) {
            bitsText[bitsText.size() - 1 - g] = '?';
        }
    }
    listener_->OnFrame({TimeOf(frame), frame.userBits, bitsText, frame.colorFrameFlag, frame.bit27,
                        frame.bit43, frame.bit58, frame.bit59, frame.forward != 0, start, end,
                        frame.userBitsConfirmed && frame.unconfirmedGroups == 0, frame.restored});
}

}  // namespace orvane
