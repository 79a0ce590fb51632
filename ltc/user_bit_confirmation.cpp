#include "user_bit_confirmation.h"

#include <algorithm>

namespace orvane {

namespace {

// A decimal digit counts on to the next, 9 to 0; a hex digit likewise to 15 and 0.
bool Follows(std::uint32_t was, std::uint32_t now) {
    const std::uint32_t on = was < 9 ? was + 1 : was == 9 ? 0 : (was + 1) & 15;
    return now == was || now == on;
}

std::uint32_t Group(std::uint32_t bits, int g) {
    return (bits >> (4 * g)) & 15;
}

}  // namespace

UserBitConfirmation::Outcome UserBitConfirmation::OnShownFrame(
    std::uint32_t bits, std::optional<std::uint32_t> confirmedJumpBits, bool doubtful) {
    Outcome out{Outcome::kListed, false, false, false, 0, std::nullopt, 0};
    out.listedBefore = Listed();
    if (confirmedJumpBits && changing_) {
        out.jumpGroupsUnconfirmed = NotFollowing(*confirmedJumpBits, bits);
    }
    // The first frame's bits show at once, as its time does.
    const bool first = !hasListed_ && !hasPending_;
    if (confirmedJumpBits && !changing_ && *confirmedJumpBits != bits &&
        (!hasListed_ || *confirmedJumpBits != listed_)) {
        // This frame confirms a held frame's time, but not its user bits, and the held frame
        // does not have the bits listed before either: one of the two was hit, and it is the
        // held frame's bits that are not confirmed. (A jump that brings new user bits has them
        // twice.)
        out.jumpBitsUnconfirmed = true;
        confirmedJumpBits.reset();
    }
    const bool known = hasListed_ && bits == listed_;
    const bool repeated = hasPending_ && bits == pending_;
    bool confirmed = confirmedJumpBits == bits;
    if (confirmed && hasListed_ && bits != listed_ && !changing_) {
        // A jump that brings new user bits has them twice; but two frames after lost ones can be
        // misread alike (hum 3 dB over the LTC hit the same group of a jump and the frame after
        // it). The jump is listed with the groups that differ unconfirmed, and this frame waits
        // as the second with the new bits.
        out.jumpBitsUnconfirmed = true;
        out.releaseWaiting = hasPending_;
        hasPending_ = true;
        pending_ = bits;
        pendingCount_ = 2;
        out.kind = Outcome::kWaits;
        out.showBits = false;
        return out;
    }
    const bool counting = changing_ && !known;
    // (The bits listed again end the counting, but are judged as counting first: a counter's
    // digit misread as the one before looks like bits that stopped changing.)
    const std::uint8_t notCounting = changing_ ? NotCounting(bits) : 0;
    hasPrevious_ = true;
    previous_ = bits;
    if (counting && doubtful) {
        out.kind = Outcome::kUnchecked;
        ++dropped_;
        return out;
    }
    if (known || changing_ || confirmed) {
        // The bits listed, bits taken as they come, or a confirmed frame's bits again.
        changing_ = counting;
        out.releaseWaiting = hasPending_;
        out.unconfirmed = notCounting;
        List(bits);
    } else if (repeated && pendingCount_ + 1 >= (hasListed_ ? 3 : 2)) {
        out.kind = Outcome::kListedAfterWaiting;
        hasPending_ = false;
        List(bits);
    } else {
        if (++unconfirmed_ >= kChangingAfter && !repeated) {
            changing_ = true;  // from the next frame on
        }
        // Other bits than those waiting: the frames waiting go first, unconfirmed.
        out.releaseWaiting = hasPending_ && !repeated;
        pendingCount_ = repeated ? pendingCount_ + 1 : 1;
        hasPending_ = true;
        pending_ = bits;
        out.kind = Outcome::kWaits;
    }
    out.showBits = out.kind != Outcome::kWaits || first;
    return out;
}

bool UserBitConfirmation::DropWaiting() {
    const bool waiting = hasPending_;
    dropped_ += waiting ? 1 : 0;
    hasPending_ = false;
    unconfirmed_ = waiting ? 0 : unconfirmed_;
    return waiting;
}

std::uint8_t UserBitConfirmation::Unconfirmed(std::uint32_t bits,
                                              std::optional<std::uint32_t> listed,
                                              std::optional<std::uint32_t> next) {
    std::uint8_t mask = 0;
    for (int g = 0; g < 8; ++g) {
        // The next frame vouches for a group only when no bits were listed yet: misread alike,
        // two frames in a row agreed on a wrong group.
        const bool alike = listed ? Group(*listed, g) == Group(bits, g)
                                  : next && Group(*next, g) == Group(bits, g);
        mask |= alike ? 0 : static_cast<std::uint8_t>(1 << g);
    }
    return mask;
}

std::uint8_t UserBitConfirmation::NotFollowing(std::uint32_t earlier, std::uint32_t later) {
    std::uint8_t mask = 0;
    for (int g = 0; g < 8; ++g) {
        mask |= Follows(Group(earlier, g), Group(later, g)) ? 0 : static_cast<std::uint8_t>(1 << g);
    }
    return mask;
}

std::uint8_t UserBitConfirmation::NotCounting(std::uint32_t bits) {
    if (!hasPrevious_) {
        return 0xFF;
    }
    std::uint8_t mask = 0;
    for (int g = 0; g < 8; ++g) {
        const std::uint32_t now = Group(bits, g);
        const std::uint32_t was = Group(previous_, g);
        // Counting on is judged from the frame before only: from an older confirmed value a
        // misread digit one on (333 read as 332 two frames after 331) passed for the count. A
        // group that counted on in each of the last two frames counts with every frame: the
        // same value again is its next one misread by a bit (163 read as 162 after 162).
        const bool counting = counted_[g] >= 2;
        const bool countsOn = now != was && Follows(was, now);
        const bool stays = now == was || now == Group(lastConfirmed_, g);
        if (countsOn || (stays && !counting)) {
            lastConfirmed_ = (lastConfirmed_ & ~(15u << (4 * g))) | (now << (4 * g));
            counted_[g] = countsOn ? std::min(counted_[g] + 1, 2) : 0;
        } else {
            mask |= static_cast<std::uint8_t>(1 << g);
            counted_[g] = 0;
        }
    }
    return mask;
}

void UserBitConfirmation::List(std::uint32_t bits) {
    // (Taken as they come, NotCounting keeps the groups confirmed.)
    lastConfirmed_ = changing_ ? lastConfirmed_ : bits;
    hasPending_ = false;
    unconfirmed_ = 0;
    hasListed_ = true;
    listed_ = bits;
}

}  // namespace orvane
