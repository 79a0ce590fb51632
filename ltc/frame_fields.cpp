/*
 * Flags and user bits go straight into the caller's frame, while time digits stay in the writer
 * until ComposeTime joins them, so call it once all eight are written.
 */
#include "frame_fields.h"

#include "frame_assembler.h"

namespace orvane {

void FrameFieldWriter::Write(FrameField field, int value, DecodedTimecode& tc) {
    // Relies on the eight digit fields being numbered 0 to 7, ahead of all others.
    if (field <= FrameField::kHourTens) {
        digits_[static_cast<std::size_t>(field)] = value;
        return;
    }
    switch (field) {
        case FrameField::kDropFrame:
            tc.dropFrameFlag = value;
            tc.separator = 58 + value;  // ':' or ';'
            break;
        case FrameField::kColorFrame:
            tc.colorFrameFlag = value;
            break;
        case FrameField::kBit27:
            tc.bit27 = value;
            break;
        case FrameField::kBit43:
            tc.bit43 = value;
            break;
        case FrameField::kBit58:
            tc.bit58 = value;
            break;
        case FrameField::kBit59:
            tc.bit59 = value;
            break;
        // The user-bit groups land here, kUserBits1 at index 0; a new field needs its own case.
        default:
            tc.userBits[static_cast<std::size_t>(field) -
                        static_cast<std::size_t>(FrameField::kUserBits1)] = value;
            break;
    }
}

bool FrameFieldWriter::ComposeTime(DecodedTimecode& tc) const {
    tc.frames = digits_[0] + 10 * digits_[1];
    tc.seconds = digits_[2] + 10 * digits_[3];
    tc.minutes = digits_[4] + 10 * digits_[5];
    tc.hours = digits_[6] + 10 * digits_[7];
    // Four-bit units can reach 15: units 12 with tens 2 gives 32 and false, with tc already
    // filled.
    return digits_[0] <= 9 && digits_[2] <= 9 && digits_[4] <= 9 && digits_[6] <= 9;
}

}  // namespace orvane
