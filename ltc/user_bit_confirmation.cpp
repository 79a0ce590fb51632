#include "user_bit_confirmation.h"

namespace orvane {

UserBitConfirmation::Outcome UserBitConfirmation::OnShownFrame(
    std::uint32_t bits, std::optional<std::uint32_t> confirmedJumpBits, bool doubtful) {
    Outcome out{Outcome::kListed, false, false};
    // The first frame's bits show at once, as its time does.
    const bool first = !hasListed_ && !hasPending_;
    if (confirmedJumpBits && !changing_ && *confirmedJumpBits != bits &&
        (!hasListed_ || *confirmedJumpBits != listed_)) {
        // This frame confirms a held frame's time, but not its user bits, and the held frame
        // does not have the bits listed before either: one of the two was hit, and it is the
        // held frame that goes. (A jump that brings new user bits has them twice.)
        out.dropConfirmedJump = true;
        ++dropped_;
        confirmedJumpBits.reset();
    }
    const bool known = hasListed_ && bits == listed_;
    const bool repeated = hasPending_ && bits == pending_;
    const bool confirmed = confirmedJumpBits == bits;
    if (changing_ && !known && doubtful) {
        out.kind = Outcome::kUnchecked;
        ++dropped_;
        return out;
    }
    if (known || changing_ || confirmed) {
        // The bits listed, bits taken as they come, or a confirmed frame's bits again.
        changing_ = changing_ && !known;
        List(bits);
    } else if (repeated && pendingCount_ + 1 >= (hasListed_ ? 3 : 2)) {
        out.kind = Outcome::kListedAfterWaiting;
        hasPending_ = false;
        List(bits);
    } else {
        if (++unconfirmed_ >= kChangingAfter && !repeated) {
            changing_ = true;  // from the next frame on
        }
        dropped_ += hasPending_ ? 1 : 0;
        pendingCount_ = repeated ? pendingCount_ + 1 : 1;
        hasPending_ = true;
        pending_ = bits;
        out.kind = Outcome::kWaits;
    }
    out.showBits = out.kind != Outcome::kWaits || first;
    return out;
}

void UserBitConfirmation::DropWaiting() {
    if (hasPending_) {
        ++dropped_;
        hasPending_ = false;
        unconfirmed_ = 0;
    }
}

void UserBitConfirmation::List(std::uint32_t bits) {
    DropWaiting();
    unconfirmed_ = 0;
    hasListed_ = true;
    listed_ = bits;
}

}  // namespace orvane
