// The frames kept back from the listener, and the order they go to it in. A held jump (with the
// held jump before it, when the frame continuing it waits one frame more) is kept until it is
// confirmed; frames whose user bits are new wait until the bits repeat or another frame ends
// the wait. Confirmed frames kept go to the listener before the next frame; every frame is
// listed once, in signal order. The one owner of what is kept.
#pragma once

#include "decoded_timecode.h"
#include "ltc_frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

class FrameListing {
  public:
    enum class Keep {
        kNo,            // listed now
        kHeld,          // a held jump: kept in place of the one kept
        kHeldChained,   // held, continuing the held jump kept, which then waits with it
        kWaitsForBits,  // waits for its user bits, after any frames waiting already
    };

    void SetListener(FrameListener* listener) { listener_ = listener; }
    bool HasListener() const { return listener_ != nullptr; }

    // Whether the held jump kept goes to the listener before the next frame.
    void SetConfirmed(bool confirmed) { confirmed_ = confirmed; }
    bool Confirmed() const { return confirmed_; }
    // The held jump kept.
    const DecodedTimecode& Kept() const { return kept_.frame; }
    // The held jump kept goes with the groups of its user bits that neither `listed` nor `next`
    // has alike marked unconfirmed.
    void MarkKeptBits(std::optional<std::uint32_t> listed, std::uint32_t next);
    // The held jump kept goes with these groups (bit g: group g + 1) marked unconfirmed too.
    void MarkKeptGroups(std::uint8_t groups) { kept_.frame.unconfirmedGroups |= groups; }

    // The frames waiting for their bits go to the listener before the next frame: with their
    // bits (`confirmed`), or with the groups that neither `listed` nor `next` has alike marked
    // unconfirmed.
    void ReleaseWaiting(bool confirmed, std::optional<std::uint32_t> listed,
                        std::optional<std::uint32_t> next);

    // The frames waiting for their bits, not released, are not listed (a jump follows them).
    void DropWaiting();

    // A frame's end, with its span. The confirmed frames kept go first.
    void Report(const DecodedTimecode& frame, std::int64_t start, std::int64_t end, Keep keep);
    // The signal ended: the frames still waiting for their bits are listed, unconfirmed, after
    // frames listed before them (a lone frame is not).
    void Finish(std::optional<std::uint32_t> listed);

    // Group 8 highest.
    static std::uint32_t PackedUserBits(const DecodedTimecode& tc);

  private:
    struct KeptFrame {
        DecodedTimecode frame;
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool released = false;  // waiting: goes before the next frame
    };
    void ListReleased();
    // Tells the listener, once per frame and in signal order.
    void List(const DecodedTimecode& frame, std::int64_t start, std::int64_t end);
    void List(const KeptFrame& kept) { List(kept.frame, kept.start, kept.end); }

    FrameListener* listener_ = nullptr;
    std::int64_t lastListedEnd_ = -1;  // end of the last frame told to the listener
    bool confirmed_ = false;           // kept_ goes to the listener before the next frame
    KeptFrame kept_;
    bool earlierKept_ = false;  // earlier_: the held jump a chained kept_ continues
    KeptFrame earlier_;
    std::vector<KeptFrame> waiting_;  // for their bits, in signal order
};

}  // namespace orvane
