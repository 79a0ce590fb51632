#include "frame_assembler.h"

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
        tc_.forward = static_cast<std::uint8_t>(bit);
        if (bit) {
            frameStartSerial_ = bitSerial_;  // bit 0 begins where bit 79 ends
        }
        return;
    }
    if (tc_.forward) {
        switch (bitCount_) {
            case 18:
                tc_.frames = r;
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
                break;
            case 70:
                ub[6] = r;
                break;
            case 72:
                tc_.hours += (r >> 2) * 10;
                if (tc_.frames == 0) {
                    JamCapture();
                }
                PublishTimecode();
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
            PublishTimecode();
            FormatUserBits();
            EndFrame();
            break;
        default:
            break;
    }
}

void LtcFrameAssembler::PublishTimecode() {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc_.hours, tc_.minutes, tc_.seconds,
                  tc_.separator, tc_.frames);
    tc_.timecodeText = text;
    texts_.timecode = tc_.timecodeText;
    panel_.PushTexts(texts_);
}

// The user bits reach the screen with the next push, not now.
void LtcFrameAssembler::FormatUserBits() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 0; i < 8; ++i) {
        text[i] = kHex[tc_.userBits[7 - i] & 15];
    }
    tc_.userBitsText.assign(text, 8);
    texts_.userBits = tc_.userBitsText;
}

void LtcFrameAssembler::EndFrame() {
    // BitCount stays at 78: in both directions a 0 comes before the next twelve ones.
    inFrame_ = 0;
    tc_.frameDecoded = 1;
    frameEnded_ = listener_ != nullptr;
}

void LtcFrameAssembler::ReportFrame() {
    frameEnded_ = false;
    listener_->OnFrame(tc_, bitBoundary_[frameStartSerial_ & kBoundaryMask],
                       bitBoundary_[bitSerial_ & kBoundaryMask] - 1);
}

// Once per timecode second of forward play: remember how far the PC's local time of day is from
// the timecode's, so that the internal clock can continue the timecode. The time zone cancels.
void LtcFrameAssembler::JamCapture() {
    const Clock::Reading now = clock_.Now();
    tc_.jamOffsetMillis = now.millis;
    const std::int64_t t = now.epochSeconds - (tc_.hours * 3600 + tc_.minutes * 60 + tc_.seconds);
    int h = -1;
    int m = -1;
    int s = -1;
    if (!clock_.LocalTimeOfDay(t, h, m, s)) {
        h = m = s = -1;
    }
    tc_.jamOffsetSeconds = h * 3600 + m * 60 + s;
}

}  // namespace orvane
