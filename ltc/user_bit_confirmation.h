// Whether a shown frame's user bits are confirmed, so that the frame can be listed.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

// All eight user-bit groups are in only at a frame's end (group 8 after the time in forward
// play), so they are checked after the time has been shown. New user bits are listed once frames
// in a row have them: two for the first bits of a signal, three to change from the bits listed
// (noise hits the same bit of two frames in a row now and then). Meanwhile the frames are shown,
// and the last of them waits to be listed. User bits that change with every frame (a counter, a
// second timecode) never repeat: after kChangingAfter frames in a row without the bits listed and
// without new bits confirmed, they are taken as they come until two frames have the same again.
// Taken as they come, nothing checks them: a frame in which the slicer doubted a bit is shown but
// not listed, and its bits are not shown (in noise such frames carried most of the misread user
// bits that were listed, the time being right).
class UserBitConfirmation {
  public:
    static constexpr int kChangingAfter = 6;

    struct Outcome {
        enum Kind {
            kListed,              // the frame is listed now
            kListedAfterWaiting,  // ... after the frame that waited for these bits
            kWaits,               // the frame waits for its bits to repeat
            kUnchecked,           // bits taken as they come, in a doubted frame: not listed
        } kind;
        bool dropConfirmedJump;  // the jump this frame confirmed had other bits: it goes
        bool showBits;           // the frame's bits go to the panel
    };

    // `bits`: the shown frame's user bits, group 8 highest. `confirmedJumpBits`: the bits of a
    // held jump that this frame's time has just confirmed. `doubtful`: the slicer doubted a bit
    // of the frame.
    Outcome OnShownFrame(std::uint32_t bits, std::optional<std::uint32_t> confirmedJumpBits,
                         bool doubtful = false);

    // A held jump takes the place of the frame waiting for its bits (one frame waits at a time).
    void DropWaiting();

    // The bits are taken as they come: they change with every frame.
    bool TakingAsTheyCome() const { return changing_; }
    // Frames that waited for bits that did not repeat, and confirmed jumps dropped for their bits.
    std::int64_t Dropped() const { return dropped_; }

  private:
    void List(std::uint32_t bits);

    bool hasListed_ = false;  // listed_: the user bits of the frames listed
    std::uint32_t listed_ = 0;
    bool hasPending_ = false;  // pending_: new user bits waiting to repeat
    std::uint32_t pending_ = 0;
    int pendingCount_ = 0;   // frames in a row with pending_
    int unconfirmed_ = 0;    // frames in a row without the bits listed
    bool changing_ = false;  // the user bits change with every frame: not checked
    std::int64_t dropped_ = 0;
};

}  // namespace orvane
