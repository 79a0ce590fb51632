#include "frame_assembler.h"

#include <algorithm>
#include <cstdio>

namespace orvane {

// BitCount c holds frame bit c - 15 in forward play (c = 13 and 14 are bits 78 and 79 of the sync
// word just read) and frame bit 78 - c in reverse play. Fields arrive least significant bit first,
// so in forward play the units of each pair come before the tens, in reverse the tens first; each
// digit or group is complete in the shift register at the positions below.
void LtcFrameAssembler::OnFrameBit(int bit) {
    const int r = shiftRegister_;
    auto& ub = tc_.userBits;
    if (bitCount_ == 13) {
        inFrame_ = bit == 0;  // the sync word must continue with a 0
        return;
    }
    if (bitCount_ == 14) {
        // Bit 79 in forward play is a 1, bit 64 in reverse a 0.
        badDigit_ = false;
        verdict_ = Verdict::kRejected;
        tc_.forward = static_cast<std::uint8_t>(bit);
        if (bit) {
            RecoverPrecedingFrame();
            frameStartSerial_ = bitSerial_;  // bit 0 begins where bit 79 ends
        }
        return;
    }
    if (tc_.forward) {
        switch (bitCount_) {
            case 18:
                tc_.frames = r;
                badDigit_ |= r > 9;
                break;
            case 22:
                ub[0] = r;
                break;
            case 25:
                tc_.dropFrameFlag = bit;
                tc_.separator = 58 + bit;
                break;
            case 26:
                tc_.frames += (r & 3) * 10;
                tc_.colorFrameFlag = bit;
                break;
            case 30:
                ub[1] = r;
                break;
            case 34:
                tc_.seconds = r;
                badDigit_ |= r > 9;
                break;
            case 38:
                ub[2] = r;
                break;
            case 42:
                tc_.seconds += (r & 7) * 10;
                tc_.bit27 = bit;
                break;
            case 46:
                ub[3] = r;
                break;
            case 50:
                tc_.minutes = r;
                badDigit_ |= r > 9;
                break;
            case 54:
                ub[4] = r;
                break;
            case 58:
                tc_.minutes += (r & 7) * 10;
                tc_.bit43 = bit;
                break;
            case 62:
                ub[5] = r;
                break;
            case 66:
                tc_.hours = r;
                badDigit_ |= r > 9;
                break;
            case 70:
                ub[6] = r;
                break;
            case 72:
                tc_.hours += (r >> 2) * 10;
                Decide();
                break;
            case 73:
                tc_.bit58 = bit;
                break;
            case 74:
                tc_.bit59 = bit;
                break;
            case 78:
                ub[7] = r;
                FormatUserBits();
                EndFrame();
                break;
            default:
                break;
        }
        return;
    }
    switch (bitCount_) {
        case 18:
            ub[7] = r;
            break;
        case 19:
            tc_.bit59 = bit;
            break;
        case 20:
            tc_.bit58 = bit;
            break;
        case 22:
            tc_.hours = (r & 3) * 10;
            break;
        case 26:
            ub[6] = r;
            break;
        case 30:
            tc_.hours += r;
            badDigit_ |= r > 9;
            break;
        case 34:
            ub[5] = r;
            break;
        case 35:
            tc_.bit43 = bit;
            break;
        case 38:
            tc_.minutes = (r & 7) * 10;
            break;
        case 42:
            ub[4] = r;
            break;
        case 46:
            tc_.minutes += r;
            badDigit_ |= r > 9;
            break;
        case 50:
            ub[3] = r;
            break;
        case 51:
            tc_.bit27 = bit;
            break;
        case 54:
            tc_.seconds = (r & 7) * 10;
            break;
        case 58:
            ub[2] = r;
            break;
        case 62:
            tc_.seconds += r;
            badDigit_ |= r > 9;
            break;
        case 66:
            ub[1] = r;
            break;
        case 67:
            tc_.colorFrameFlag = bit;
            break;
        case 68:
            tc_.dropFrameFlag = bit;
            tc_.separator = 58 + bit;
            break;
        case 70:
            tc_.frames = (r & 3) * 10;
            break;
        case 74:
            ub[0] = r;
            break;
        case 78:
            tc_.frames += r;
            badDigit_ |= r > 9;
            Decide();
            FormatUserBits();
            EndFrame();
            break;
        default:
            break;
    }
}

namespace {

// The first frame of a second: 2 at the start of a drop-frame minute but every tenth, else 0.
int FirstOfSecond(int minutes, int seconds, bool dropFrame) {
    return dropFrame && seconds == 0 && minutes % 10 != 0 ? 2 : 0;
}

}  // namespace

bool LtcFrameAssembler::InRange() const {
    if (badDigit_ || tc_.frames > 29 || tc_.seconds > 59 || tc_.minutes > 59 || tc_.hours > 23) {
        return false;
    }
    // Drop-frame counting has no frames 0 and 1 at the start of a minute but every tenth.
    return tc_.frames >= FirstOfSecond(tc_.minutes, tc_.seconds, tc_.dropFrameFlag != 0);
}

bool LtcFrameAssembler::Continues(const FrameTime& p, const FrameTime& f, int maxStep) {
    // A change of direction or of counting is a jump as well: shown once the next frame repeats
    // it. (The user bits are checked at the frame's end, when all of them are in.)
    if (p.forward != f.forward || p.dropFrame != f.dropFrame) {
        return false;
    }
    const int ps = SecondOf(p);
    const int fs = SecondOf(f);
    // The same frame again (a still), or one of the next three in the direction of play: a
    // frame lost to a dropout or a corruption leaves a gap of one or two.
    const int step = f.forward ? f.frames - p.frames : p.frames - f.frames;
    if (fs == ps) {
        return step >= 0 && step <= maxStep;
    }
    const bool dropFrame = p.dropFrame != 0;
    // Across a second: from near its end to near the start of the next (the rate is not known
    // here, so the end is anything from the last frames at 24 fps on).
    const FrameTime& early = f.forward ? p : f;
    const FrameTime& late = f.forward ? f : p;
    const int es = f.forward ? ps : fs;
    const int ls = f.forward ? fs : ps;
    return (es + 1) % 86400 == ls && early.frames >= 24 - maxStep &&
           late.frames <= FirstOfSecond(late.minutes, late.seconds, dropFrame) + maxStep - 1;
}

// Publishes the frame just assembled if it is a timecode and continues the one shown; a frame
// that is a timecode but jumps is held until the next frame continues it, so a one-off
// corruption is never shown and a real jump shows one frame late.
void LtcFrameAssembler::Decide() {
    const FrameTime f{tc_.hours,  tc_.minutes,       tc_.seconds,
                      tc_.frames, tc_.dropFrameFlag, tc_.forward};
    if (!InRange()) {
        verdict_ = Verdict::kRejected;
        ++rejected_;
        return;
    }
    if (recovering_) {
        // A frame read back from bits decided before the sync word was found: shown only once
        // the next frame is exactly the one after it.
        Hold(f, true);
        return;
    }
    // Above the last frame number learnt, a frame continues nothing. A held one is confirmed by
    // the next frame of its own second (play at a higher rate, or a last frame number learnt
    // too low after lost frames), or across a second if it came right after the frame shown and
    // the first frame of the next second follows it; the last frame number then rises to it.
    const bool aboveTop = topFrame_ >= 0 && f.frames > topFrame_;
    const bool heldAboveTop = topFrame_ >= 0 && heldTime_.frames > topFrame_;
    bool confirms = held_ && Continues(heldTime_, f, heldStrict_ ? 1 : kMaxStep);
    if (confirms && heldAboveTop && SecondOf(heldTime_) != SecondOf(f)) {
        confirms = heldNext_ && f.frames == FirstOfSecond(f.minutes, f.seconds, f.dropFrame != 0);
    }
    if (confirms) {
        // The held jump is confirmed: it is reported late, this frame is shown.
        heldConfirmed_ = true;
        held_ = false;
        heldStrict_ = false;
        if (heldAboveTop || aboveTop) {
            topFrame_ = std::max(
                {topFrame_, heldTime_.frames, SecondOf(f) == SecondOf(heldTime_) ? f.frames : 0});
        }
        Shown(heldTime_);
    } else if (shown_ && (aboveTop || !Continues(shownTime_, f, kMaxStep))) {
        Hold(f, false);
        return;
    } else if (held_) {
        ++rejected_;
        held_ = false;
        heldStrict_ = false;
    }
    Shown(f);
    verdict_ = Verdict::kPublished;
    shown_ = true;
    shownTime_ = f;
    if (tc_.forward &&
        tc_.frames == FirstOfSecond(tc_.minutes, tc_.seconds, tc_.dropFrameFlag != 0)) {
        JamCapture();
    }
    PublishTimecode();
}

// f waits for the next frame: a frame held before led nowhere, and a frame waiting for its user
// bits gives up its place (one frame waits at a time).
void LtcFrameAssembler::Hold(const FrameTime& f, bool strict) {
    rejected_ += (held_ ? 1 : 0) + (hasPendingBits_ ? 1 : 0);
    if (hasPendingBits_) {
        hasPendingBits_ = false;
        unconfirmedBits_ = 0;
    }
    held_ = true;
    heldStrict_ = strict;
    heldTime_ = f;
    heldNext_ = IsNextShown(f);
    verdict_ = Verdict::kHeld;
}

// f is the frame right after the one shown, within its second.
bool LtcFrameAssembler::IsNextShown(const FrameTime& f) const {
    return shown_ && f.forward == shownTime_.forward && SecondOf(f) == SecondOf(shownTime_) &&
           f.frames == shownTime_.frames + (f.forward ? 1 : -1);
}

// Follows the highest frame number of each second shown; where one shown frame continues
// another across a second, the last frame number of a second is learnt if it is not known: the
// highest shown in the earlier second (in reverse play, the frame just shown).
void LtcFrameAssembler::Shown(const FrameTime& f) {
    const int second = SecondOf(f);
    if (second == secondShown_) {
        secondTopShown_ = std::max(secondTopShown_, f.frames);
        return;
    }
    if (topFrame_ < 0 && shown_ && Continues(shownTime_, f, kMaxStep)) {
        topFrame_ = f.forward ? secondTopShown_ : f.frames;
    }
    secondShown_ = second;
    secondTopShown_ = f.frames;
}

std::string TimecodeText(const DecodedTimecode& tc) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
                  tc.separator, tc.frames);
    return text;
}

void LtcFrameAssembler::PublishTimecode() {
    tc_.timecodeText = TimecodeText(tc_);
    texts_.ShowTimecode(tc_.timecodeText);
}

// The user bits reach the screen with the next push, not now.
void LtcFrameAssembler::FormatUserBits() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 0; i < 8; ++i) {
        text[i] = kHex[tc_.userBits[7 - i] & 15];
    }
    tc_.userBitsText.assign(text, 8);
}

void LtcFrameAssembler::EndFrame() {
    // BitCount stays at 78: in both directions a 0 comes before the next twelve ones.
    inFrame_ = 0;
    if (tc_.forward) {
        lastEndSerial_ = bitSerial_;
    }
    FinishFrame();
    frameEnded_ = listener_ != nullptr && verdict_ != Verdict::kRejected;
    if (!frameEnded_) {
        heldConfirmed_ = false;  // nothing reports it
    }
}

void LtcFrameAssembler::RecoverPrecedingFrame() {
    // The sync word ends at serial s (bit 79); the frame's bits 0 to 63 are s - 79 to s - 16.
    const std::uint32_t s = bitSerial_;
    if (lastEndSerial_ == s - 16 || s - 79 <= resetSerial_ || s < 80) {
        return;  // assembled already, or its bits are not all of this signal
    }
    auto bits = [this, s](int first, int width) {
        int v = 0;
        for (int i = width - 1; i >= 0; --i) {
            v = v * 2 + bitValue_[(s - 79 + static_cast<std::uint32_t>(first + i)) & kBoundaryMask];
        }
        return v;
    };
    badDigit_ = bits(0, 4) > 9 || bits(16, 4) > 9 || bits(32, 4) > 9 || bits(48, 4) > 9;
    tc_.frames = bits(0, 4) + 10 * bits(8, 2);
    tc_.dropFrameFlag = bits(10, 1);
    tc_.separator = 58 + tc_.dropFrameFlag;
    tc_.colorFrameFlag = bits(11, 1);
    tc_.seconds = bits(16, 4) + 10 * bits(24, 3);
    tc_.bit27 = bits(27, 1);
    tc_.minutes = bits(32, 4) + 10 * bits(40, 3);
    tc_.bit43 = bits(43, 1);
    tc_.hours = bits(48, 4) + 10 * bits(56, 2);
    tc_.bit58 = bits(58, 1);
    tc_.bit59 = bits(59, 1);
    for (int g = 0; g < 8; ++g) {
        tc_.userBits[static_cast<std::size_t>(g)] = bits(4 + 8 * g, 4);
    }
    tc_.forward = 1;
    recovering_ = true;
    Decide();
    recovering_ = false;
    FormatUserBits();
    lastEndSerial_ = s - 16;
    FinishFrame();
    if (listener_ != nullptr && verdict_ != Verdict::kRejected) {
        ReportSpan(bitBoundary_[(s - 80) & kBoundaryMask],
                   bitBoundary_[(s - 16) & kBoundaryMask] - 1);
    }
    heldConfirmed_ = false;
    badDigit_ = false;
    verdict_ = Verdict::kRejected;
}

std::uint32_t LtcFrameAssembler::PackedUserBits(const DecodedTimecode& tc) {
    std::uint32_t bits = 0;
    for (int g = 7; g >= 0; --g) {
        bits =
            bits * 16 + static_cast<std::uint32_t>(tc.userBits[static_cast<std::size_t>(g)] & 15);
    }
    return bits;
}

void LtcFrameAssembler::ListBits(std::uint32_t bits) {
    rejected_ += hasPendingBits_ ? 1 : 0;
    hasPendingBits_ = false;
    unconfirmedBits_ = 0;
    hasListedBits_ = true;
    listedBits_ = bits;
}

void LtcFrameAssembler::FinishFrame() {
    if (verdict_ == Verdict::kPublished) {
        // All eight user-bit groups are in only now (group 8 after the time in forward play).
        // New user bits are listed once frames in a row have them: two for the first bits of a
        // signal, three to change from the bits listed (noise hits the same bit of two frames
        // in a row now and then). Meanwhile the frames are shown, and the last of them waits to
        // be listed. User bits that change with every frame (a counter, a second timecode)
        // never repeat: after kChangingAfter frames in a row without the bits listed and
        // without new bits confirmed, they are taken as they come until two frames have the
        // same again.
        const std::uint32_t bits = PackedUserBits(tc_);
        // The first frame's bits show at once, as its time does.
        const bool first = !hasListedBits_ && !hasPendingBits_;
        const std::uint32_t heldBits = PackedUserBits(heldFrame_);
        if (heldConfirmed_ && !bitsChanging_ && heldBits != bits &&
            (!hasListedBits_ || heldBits != listedBits_)) {
            // This frame confirms a held frame's time, but not its user bits, and the held frame
            // does not have the bits listed before either: one of the two was hit, and it is
            // the held frame that goes. (A jump that brings new user bits has them twice.)
            heldConfirmed_ = false;
            ++rejected_;
        }
        const bool known = hasListedBits_ && bits == listedBits_;
        const bool repeated = hasPendingBits_ && bits == pendingBits_;
        if (known || bitsChanging_ || (heldConfirmed_ && heldBits == bits)) {
            // The bits listed, bits taken as they come, or a confirmed frame's bits again.
            bitsChanging_ = bitsChanging_ && !known;
            ListBits(bits);
        } else if (repeated && pendingCount_ + 1 >= (hasListedBits_ ? 3 : 2)) {
            heldConfirmed_ = true;  // the frame that waited for its bits goes first
            hasPendingBits_ = false;
            ListBits(bits);
        } else {
            if (++unconfirmedBits_ >= kChangingAfter && !repeated) {
                bitsChanging_ = true;  // from the next frame on
            }
            rejected_ += hasPendingBits_ ? 1 : 0;
            pendingCount_ = repeated ? pendingCount_ + 1 : 1;
            hasPendingBits_ = true;
            pendingBits_ = bits;
            verdict_ = Verdict::kPendingBits;
        }
        tc_.frameDecoded = 1;  // the time itself has been shown
        if (verdict_ == Verdict::kPublished || first) {
            texts_.SetUserBits(tc_.userBitsText);
        }
    }
}

void LtcFrameAssembler::ReportFrame() {
    frameEnded_ = false;
    ReportSpan(bitBoundary_[frameStartSerial_ & kBoundaryMask],
               bitBoundary_[bitSerial_ & kBoundaryMask] - 1);
}

void LtcFrameAssembler::ReportSpan(std::int64_t start, std::int64_t end) {
    // A confirmed frame comes first, also before a frame that is held in its turn.
    if (heldConfirmed_) {
        heldConfirmed_ = false;
        List(heldFrame_, heldStart_, heldEnd_);
    }
    if (verdict_ == Verdict::kHeld || verdict_ == Verdict::kPendingBits) {
        heldFrame_ = tc_;
        // Not shown, so its text was not made; the listener reads it.
        heldFrame_.timecodeText = TimecodeText(tc_);
        heldStart_ = start;
        heldEnd_ = end;
        return;
    }
    List(tc_, start, end);
}

void LtcFrameAssembler::List(const DecodedTimecode& frame, std::int64_t start, std::int64_t end) {
    // Frames are listed in signal order, each once. A frame read back from the bit history and
    // confirmed could come round a second time from a stale held state (found by fuzzing: the
    // first frame of a forward signal listed again after the second); its end is not after the
    // last one listed, so it is dropped here. (Bits pushed without positions end at -1.)
    if (end >= 0 && end <= lastListedEnd_) {
        return;
    }
    lastListedEnd_ = std::max(lastListedEnd_, end);
    listener_->OnFrame(frame, start, end);
}

// Once per timecode second of forward play: remember how far the PC's local time of day is from
// the timecode's, so that the internal clock can continue the timecode. The time zone cancels.
void LtcFrameAssembler::JamCapture() {
    if (jamTarget_ == nullptr) {
        return;
    }
    const Clock::Reading now = clock_.Now();
    const std::int64_t t = now.epochSeconds - (tc_.hours * 3600 + tc_.minutes * 60 + tc_.seconds);
    int h = -1;
    int m = -1;
    int s = -1;
    if (!clock_.LocalTimeOfDay(t, h, m, s)) {
        h = m = s = -1;
    }
    jamTarget_->Jam(h * 3600 + m * 60 + s, now.millis);
}

}  // namespace orvane
