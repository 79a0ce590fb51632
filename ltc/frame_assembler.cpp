#include "frame_assembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>

namespace orvane {

namespace {

// Frame bit 57 completes the hours, the last field of the time in forward play; bit 0 the frame
// units in reverse play. The time is decided and shown there.
constexpr int kTimeCompleteForward = 57;
constexpr int kTimeCompleteReverse = 0;

}  // namespace

// BitCount c holds frame bit c - 15 in forward play (c = 13 and 14 are bits 78 and 79 of the sync
// word just read) and frame bit 78 - c in reverse play.
void LtcFrameAssembler::OnFrameBit(int bit) {
    if (bitCount_ == 13) {
        inFrame_ = bit == 0;  // the sync word must continue with a 0
        return;
    }
    if (bitCount_ == 14) {
        // Bit 79 in forward play is a 1, bit 64 in reverse a 0.
        verdict_ = Verdict::kRejected;
        tc_.forward = static_cast<std::uint8_t>(bit);
        if (bit) {
            RecoverPrecedingFrame();
            frameStartSerial_ = bitSerial_;  // bit 0 begins where bit 79 ends
        }
        return;
    }
    const bool forward = tc_.forward != 0;
    const int frameBit = forward ? bitCount_ - 15 : 78 - bitCount_;
    const int field =
        (forward ? kFieldEnds.forward : kFieldEnds.reverse)[static_cast<std::size_t>(frameBit)];
    if (field >= 0) {
        const FrameFieldSpan& span = kFrameFields[static_cast<std::size_t>(field)];
        const std::uint32_t serialOfBit0 = forward
                                               ? bitSerial_ - static_cast<std::uint32_t>(frameBit)
                                               : bitSerial_ + static_cast<std::uint32_t>(frameBit);
        fields_.Write(span.field, ReadField(span, serialOfBit0, forward ? 1 : -1), tc_);
    }
    if (frameBit == (forward ? kTimeCompleteForward : kTimeCompleteReverse)) {
        Decide(bitBoundary_[bitSerial_ & kBoundaryMask]);
    }
    if (bitCount_ == 78) {
        FormatUserBits(tc_);
        EndFrame();
    }
}

int LtcFrameAssembler::ReadField(const FrameFieldSpan& span, std::uint32_t serialOfBit0,
                                 int step) const {
    int v = 0;
    for (int i = span.width - 1; i >= 0; --i) {
        const auto serial = serialOfBit0 + static_cast<std::uint32_t>(step * (span.first + i));
        v = v * 2 + bitValue_[serial & kBoundaryMask];
    }
    return v;
}

bool LtcFrameAssembler::Doubtful() const {
    // Serials wrap: the distance back from the bit just pushed decides. In forward play the
    // frame's place was set by the sync word before it, 16 bits before its first.
    const std::uint32_t reach = bitSerial_ - frameStartSerial_ + 16;
    return doubtSerial_ && bitSerial_ - *doubtSerial_ <= reach;
}

bool LtcFrameAssembler::InRange() {
    if (!fields_.ComposeTime(tc_) || tc_.frames > 29 || tc_.seconds > 59 || tc_.minutes > 59 ||
        tc_.hours > 23) {
        return false;
    }
    // Drop-frame counting has no frames 0 and 1 at the start of a minute but every tenth.
    return tc_.frames >= FirstFrameOfSecond(tc_.minutes, tc_.seconds, tc_.dropFrameFlag != 0);
}

// Publishes the frame just assembled if it is a timecode and continues the one shown; a frame
// that jumps is held until the next frame continues it.
void LtcFrameAssembler::Decide(std::int64_t at, bool readBack) {
    DecideFrame(at, readBack);
    NoteRejections();
}

void LtcFrameAssembler::DecideFrame(std::int64_t at, bool readBack) {
    tc_.unconfirmedGroups = 0;
    if (!InRange()) {
        verdict_ = Verdict::kRejected;
        ++outOfRange_;
        return;
    }
    const FrameTime f{tc_.hours,  tc_.minutes,       tc_.seconds,
                      tc_.frames, tc_.dropFrameFlag, tc_.forward};
    // Frames misread within the last second or so (some 30 frames): a rejection or a doubt.
    const bool doubtful = Doubtful();
    const std::int64_t rejected = Rejected();
    if (rejected != troubleNoted_ || doubtful) {
        troubleNoted_ = rejected;
        troubledFor_ = kTroubledFrames;
    }
    const bool troubled = troubledFor_ > 0;
    troubledFor_ -= troubledFor_ > 0 ? 1 : 0;
    const FrameContinuity::Judgement judgement =
        continuity_.Judge(f, readBack, at, doubtful, troubled);
    judgement_ = judgement;
    switch (judgement) {
        case FrameContinuity::Judgement::kHold:
        case FrameContinuity::Judgement::kHoldAfterHeld:
            // Both the time and the bits change: the frames waiting for their bits go.
            if (userBits_.DropWaiting()) {
                listing_.DropWaiting();
            }
            verdict_ = judgement == FrameContinuity::Judgement::kHoldAfterHeld
                           ? Verdict::kHeldChained
                           : Verdict::kHeld;
            return;
        case FrameContinuity::Judgement::kShowConfirmingHeld:
            listing_.SetConfirmed(true);  // the held jump is listed late, this frame is shown
            break;
        case FrameContinuity::Judgement::kShow:
            break;
    }
    verdict_ = Verdict::kPublished;
    if (tc_.forward &&
        tc_.frames == FirstFrameOfSecond(tc_.minutes, tc_.seconds, tc_.dropFrameFlag != 0)) {
        shown_.OnSecondBegins(TimeOf(tc_));
    }
    PublishTimecode();
}

std::string TimecodeText(const DecodedTimecode& tc) {
    std::string text = Text(TimeOf(tc));
    if (tc.separator == 0) {
        text.resize(text.rfind(':'));  // before any frame: the text ends with the seconds
    }
    return text;
}

void LtcFrameAssembler::PublishTimecode() {
    tc_.timecodeText = TimecodeText(tc_);
    shown_.OnTimeShown(tc_);
}

// The user bits reach the screen with the next push, not now.
void LtcFrameAssembler::FormatUserBits(DecodedTimecode& tc) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 0; i < 8; ++i) {
        text[i] = kHex[tc.userBits[7 - i] & 15];
    }
    tc.userBitsText.assign(text, 8);
}

void LtcFrameAssembler::JudgeParity(std::uint32_t last) {
    if (verdict_ == Verdict::kRejected) {
        return;
    }
    // In either direction the frame's bits 0 to 63 are the 64 pushed up to its last.
    int ones = 0;
    for (std::uint32_t k = 0; k < 64; ++k) {
        ones += bitValue_[(last - k) & kBoundaryMask];
    }
    if (parity_.Judge(ones % 2 != 0, verdict_ == Verdict::kPublished, tc_.bit27, tc_.bit59)) {
        return;
    }
    if (verdict_ == Verdict::kHeld || verdict_ == Verdict::kHeldChained) {
        continuity_.DropHeld();
    } else {
        // Its time has been shown (and continued the frame shown before it, or confirmed a
        // jump): it is not listed, and its user bits are not shown.
        tc_.frameDecoded = 1;
        ++parityBroken_;
        NoteRejections();
    }
    verdict_ = Verdict::kRejected;
}

void LtcFrameAssembler::EndFrame() {
    // BitCount stays at 78: in both directions a 0 comes before the next twelve ones.
    inFrame_ = 0;
    if (tc_.forward) {
        lastEndSerial_ = bitSerial_;
    }
    JudgeParity(bitSerial_);
    const std::optional<DecodedTimecode> before = lastShown_;
    const bool failed = verdict_ != Verdict::kPublished;
    if (!failed) {
        lastShown_ = tc_;
    }
    FinishFrame();
    if (failed && tc_.forward) {
        // (Bit 63 is the bit just pushed; bit 0 began the frame.)
        FailedFrame f;
        for (std::uint32_t k = 0; k < 64; ++k) {
            f.bits |= std::uint64_t{bitValue_[(bitSerial_ - 63 + k) & kBoundaryMask]} << k;
        }
        f.start = bitBoundary_[frameStartSerial_ & kBoundaryMask];
        f.end = bitBoundary_[bitSerial_ & kBoundaryMask] - 1;
        failed_ = f;
    } else if (!failed) {
        if (bridging_ && failed_ && verdict_ == Verdict::kPublished && listing_.HasListener()) {
            Bridge(before);
        }
        failed_.reset();
    }
    frameEnded_ = listing_.HasListener() && verdict_ != Verdict::kRejected;
    if (!frameEnded_) {
        listing_.SetConfirmed(false);  // nothing reports it
    }
}

// A frame that failed the checks (a misread bit broke its parity or put a digit out of range, or
// made its time jump), between a frame shown and the one shown now two frames after it, in
// forward play: its time is the one between them. It is listed with that time when its own time
// bits and drop-frame flag are that time's but for at most one bit, so that the failed frame
// was that time misread, not another time; its user bits as read, a group unconfirmed where it
// differs from either neighbour's; its flags the neighbours' where they agree. (White noise at 0 dB
// misreads single bits of single frames: one frame in twenty at 25 fps.)
void LtcFrameAssembler::Bridge(const std::optional<DecodedTimecode>& before) {
    if (!before || !before->forward || !tc_.forward ||
        judgement_ != FrameContinuity::Judgement::kShow) {
        return;
    }
    const auto time = [](const DecodedTimecode& d) {
        return FrameTime{d.hours, d.minutes, d.seconds, d.frames, d.dropFrameFlag, 1};
    };
    const FrameTime p = time(*before);
    const FrameTime q = time(tc_);
    // The time between: a frame before this one's within its second, else the one after the
    // frame before within its own.
    const bool dropFrame = tc_.dropFrameFlag != 0;
    FrameTime x = q;
    if (q.frames - 1 >= FirstFrameOfSecond(q.minutes, q.seconds, dropFrame)) {
        x.frames = q.frames - 1;
    } else {
        x = p;
        x.frames = p.frames + 1;
    }
    if (x.frames > 29 || FrameContinuity::Step(p, x, 1) != 1 ||
        FrameContinuity::Step(x, q, 1) != 1) {
        return;
    }
    // Its fields as read: the time's digits and the drop-frame flag against the time between
    // (the bits misread among them), the user bits and flags into the frame listed.
    const std::array<int, 8> digits{x.frames % 10,  x.frames / 10,  x.seconds % 10, x.seconds / 10,
                                    x.minutes % 10, x.minutes / 10, x.hours % 10,   x.hours / 10};
    DecodedTimecode d = tc_;
    FrameFieldWriter read;
    int misread = 0;
    for (const FrameFieldSpan& span : kFrameFields) {
        const auto value = static_cast<int>((failed_->bits >> span.first) &
                                            ((std::uint64_t{1} << span.width) - 1));
        if (span.field <= FrameField::kHourTens) {
            misread += std::popcount(
                static_cast<unsigned>(value ^ digits[static_cast<std::size_t>(span.field)]));
        } else if (span.field == FrameField::kDropFrame) {
            misread += value != tc_.dropFrameFlag ? 1 : 0;
        } else {
            read.Write(span.field, value, d);
        }
    }
    if (misread > 1) {
        return;
    }
    d.restored = true;
    d.hours = x.hours;
    d.minutes = x.minutes;
    d.seconds = x.seconds;
    d.frames = x.frames;
    d.timecodeText = TimecodeText(d);
    FormatUserBits(d);
    d.unconfirmedGroups = 0;
    for (std::size_t g = 0; g < 8; ++g) {
        if (d.userBits[g] != before->userBits[g] || d.userBits[g] != tc_.userBits[g]) {
            d.unconfirmedGroups |= static_cast<std::uint8_t>(1u << g);
        }
    }
    // A flag the neighbours agree on is theirs (the misread bit may be the flag); else as read.
    for (int DecodedTimecode::*flag :
         {&DecodedTimecode::colorFrameFlag, &DecodedTimecode::bit27, &DecodedTimecode::bit43,
          &DecodedTimecode::bit58, &DecodedTimecode::bit59}) {
        if ((*before).*flag == tc_.*flag) {
            d.*flag = tc_.*flag;
        }
    }
    listing_.Report(d, failed_->start, failed_->end, FrameListing::Keep::kNo);
}

void LtcFrameAssembler::RecoverPrecedingFrame() {
    // The sync word ends at serial s (bit 79); the frame's bits 0 to 63 are s - 79 to s - 16.
    const std::uint32_t s = bitSerial_;
    if (lastEndSerial_ == s - 16 || s - 79 <= resetSerial_ || s < 80) {
        return;  // assembled already, or its bits are not all of this signal
    }
    for (const FrameFieldSpan& span : kFrameFields) {
        fields_.Write(span.field, ReadField(span, s - 79, 1), tc_);
    }
    tc_.forward = 1;
    Decide(bitBoundary_[(s - 79 + kTimeCompleteForward) & kBoundaryMask], true);
    FormatUserBits(tc_);
    lastEndSerial_ = s - 16;
    JudgeParity(s - 16);
    FinishFrame();
    if (listing_.HasListener() && verdict_ != Verdict::kRejected) {
        ReportSpan(bitBoundary_[(s - 80) & kBoundaryMask],
                   bitBoundary_[(s - 16) & kBoundaryMask] - 1);
    }
    listing_.SetConfirmed(false);
    verdict_ = Verdict::kRejected;
}

void LtcFrameAssembler::NoteRejections() {
    const std::int64_t rejected = Rejected();
    if (rejected > rejectedNoted_ && rejectedAt_.size() < kRejectedKept) {
        rejectedAt_.push_back(bitBoundary_[bitSerial_ & kBoundaryMask]);
    }
    rejectedNoted_ = rejected;
}

void LtcFrameAssembler::FinishFrame() {
    if (verdict_ != Verdict::kPublished) {
        return;
    }
    std::optional<std::uint32_t> confirmedJumpBits;
    if (listing_.Confirmed()) {
        confirmedJumpBits = FrameListing::PackedUserBits(listing_.Kept());
    }
    const std::uint32_t packed = FrameListing::PackedUserBits(tc_);
    const UserBitConfirmation::Outcome bits =
        userBits_.OnShownFrame(packed, confirmedJumpBits, Doubtful());
    if (bits.jumpBitsUnconfirmed) {
        listing_.MarkKeptBits(bits.listedBefore, packed);
    }
    if (bits.jumpGroupsUnconfirmed != 0) {
        listing_.MarkKeptGroups(bits.jumpGroupsUnconfirmed);
    }
    if (bits.releaseWaiting) {
        listing_.ReleaseWaiting(false, bits.listedBefore, packed);
    }
    tc_.unconfirmedGroups = bits.unconfirmed;
    if (bits.kind == UserBitConfirmation::Outcome::kListedAfterWaiting) {
        // The frames that waited for these bits go first.
        listing_.ReleaseWaiting(true, std::nullopt, std::nullopt);
    } else if (bits.kind == UserBitConfirmation::Outcome::kWaits) {
        verdict_ = Verdict::kPendingBits;
    } else if (bits.kind == UserBitConfirmation::Outcome::kUnchecked) {
        verdict_ = Verdict::kRejected;  // shown, not listed
    }
    tc_.frameDecoded = 1;  // the time itself has been shown
    tc_.userBitsConfirmed = !userBits_.TakingAsTheyCome();
    if (bits.showBits) {
        shown_.OnUserBitsShown(tc_);
    }
    NoteRejections();
}

void LtcFrameAssembler::ReportFrame() {
    frameEnded_ = false;
    ReportSpan(bitBoundary_[frameStartSerial_ & kBoundaryMask],
               bitBoundary_[bitSerial_ & kBoundaryMask] - 1);
}

void LtcFrameAssembler::ReportSpan(std::int64_t start, std::int64_t end) {
    using Keep = FrameListing::Keep;
    const Keep keep = verdict_ == Verdict::kHeld          ? Keep::kHeld
                      : verdict_ == Verdict::kHeldChained ? Keep::kHeldChained
                      : verdict_ == Verdict::kPendingBits ? Keep::kWaitsForBits
                                                          : Keep::kNo;
    listing_.Report(tc_, start, end, keep);
}

}  // namespace orvane
