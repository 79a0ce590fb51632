// Whether a shown frame's user bits are confirmed, so that the frame can be listed with them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

// All eight user-bit groups are in only at a frame's end (group 8 after the time in forward
// play), so they are checked after the time has been shown. New user bits are confirmed once
// frames in a row have them: two for the first bits of a signal, three to change from the bits
// listed (noise hits the same bit of two frames in a row now and then). Meanwhile the frames are
// shown and wait to be listed; if their bits do not repeat, they are listed all the same, with
// each group that differs from the bits listed before (from the frame that ended the wait, when
// none were listed) marked unconfirmed. User bits that change with every frame (a counter, a second
// timecode) never repeat: after kChangingAfter frames in a row without the bits listed and without
// new bits confirmed, they are taken as they come until two frames have the same again; a group is
// then confirmed where it counts on from the previous frame's, or stays at it or at the last one
// confirmed unless it counted on in each of the two frames before (a group misread in one frame
// leaves the one after next confirmed). A frame in which the
// slicer doubted a bit is then shown but not listed, and its bits are not shown (in noise such
// frames carried most of the misread user bits, the time being right).
class UserBitConfirmation {
  public:
    static constexpr int kChangingAfter = 6;

    struct Outcome {
        enum Kind {
            kListed,              // the frame is listed now
            kListedAfterWaiting,  // ... after the frames that waited for these bits
            kWaits,               // the frame waits for its bits to repeat
            kUnchecked,           // bits taken as they come, in a doubted frame: not listed
        } kind;
        // The jump this frame confirmed had other bits: it is listed with the groups that neither
        // this frame nor the bits listed have alike unconfirmed.
        bool jumpBitsUnconfirmed;
        bool showBits;  // the frame's bits go to the panel
        // The frames waiting go before this one, their bits unconfirmed (see Unconfirmed).
        bool releaseWaiting = false;
        std::uint8_t unconfirmed = 0;  // listed now: the groups not confirmed (bit g: group g+1)
        std::optional<std::uint32_t> listedBefore;  // the bits listed before this frame
        // Bits taken as they come: the groups of the confirmed jump's bits from which this
        // frame's neither stay nor count on (nothing else checks a held frame's bits).
        std::uint8_t jumpGroupsUnconfirmed = 0;
    };

    // `bits`: the shown frame's user bits, group 8 highest. `confirmedJumpBits`: the bits of a
    // held jump that this frame's time has just confirmed. `doubtful`: the slicer doubted a bit
    // of the frame.
    Outcome OnShownFrame(std::uint32_t bits, std::optional<std::uint32_t> confirmedJumpBits,
                         bool doubtful = false);

    // A held jump comes: the frames waiting for their bits go (the time and the bits changing
    // together look like a misread). True when some were waiting.
    bool DropWaiting();

    // The groups of `bits` that `listed` has not alike (`next`, when no bits were listed yet;
    // all groups when neither is known): how a frame that waited in vain is listed.
    static std::uint8_t Unconfirmed(std::uint32_t bits, std::optional<std::uint32_t> listed,
                                    std::optional<std::uint32_t> next);

    // The bits listed last, if any.
    std::optional<std::uint32_t> Listed() const {
        return hasListed_ ? std::optional<std::uint32_t>(listed_) : std::nullopt;
    }
    // The bits are taken as they come: they change with every frame.
    bool TakingAsTheyCome() const { return changing_; }
    // Frames not listed for their bits: doubted while taken as they come, or waiting when a jump
    // came.
    std::int64_t Dropped() const { return dropped_; }

  private:
    void List(std::uint32_t bits);
    // The groups of `later` that neither stay at nor count on from those of `earlier`.
    static std::uint8_t NotFollowing(std::uint32_t earlier, std::uint32_t later);
    // Taken as they come: the groups that neither stay nor count on (see the class comment);
    // the groups confirmed become the last confirmed.
    std::uint8_t NotCounting(std::uint32_t bits);

    bool hasListed_ = false;  // listed_: the user bits of the frames listed
    std::uint32_t listed_ = 0;
    bool hasPending_ = false;  // pending_: new user bits waiting to repeat
    std::uint32_t pending_ = 0;
    int pendingCount_ = 0;   // frames in a row with pending_
    int unconfirmed_ = 0;    // frames in a row without the bits listed
    bool changing_ = false;  // the user bits change with every frame: not checked
    bool hasPrevious_ = false;
    std::uint32_t previous_ = 0;       // the last shown frame's bits
    std::uint32_t lastConfirmed_ = 0;  // each group as last confirmed
    // Of each group, the frames in a row (up to two) in which it was confirmed counting on.
    std::array<int, 8> counted_{};
    std::int64_t dropped_ = 0;
};

}  // namespace orvane
