// The frame the assembler works on, as its bits arrive.
#pragma once

#include "timecode.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvane {

// The latest frame as received. Numeric fields are overwritten in place while bits arrive, so
// between frames some already hold values of the frame in progress; the texts, the flags and
// FrameDecoded are what the rest of the program reads.
struct DecodedTimecode {
    int hours = 0;                  // tens x 10 + units as received, not range-checked
    int minutes = 0;                // likewise
    int seconds = 0;                // likewise
    int frames = 0;                 // likewise; a units nibble of 12 gives 12 + tens x 10
    int separator = 0;              // ':' or ';' (58 + DropFrameFlag), 0 before any frame
    std::array<int, 8> userBits{};  // groups 1..8, each 0..15
    int dropFrameFlag = 0;          // frame bit 10
    int colorFrameFlag = 0;         // frame bit 11
    int bit27 = 0;
    int bit43 = 0;
    int bit58 = 0;
    int bit59 = 0;
    std::uint8_t forward = 1;  // 1: last sync word read in forward play, 0: reverse
    std::string timecodeText = "00:00:00:00";
    std::string userBitsText;            // "%X" x 8, group 8 leftmost
    int frameDecoded = 0;                // set at every frame end, cleared by a signal-loss reset
    bool userBitsConfirmed = true;       // the shown frame's bits repeated (not taken as they come)
    std::uint8_t unconfirmedGroups = 0;  // taken as they come: groups neither kept nor counted on
    bool restored = false;  // failed the checks, listed from the frames either side of it
};

// The frame's time as a timecode value.
inline Timecode TimeOf(const DecodedTimecode& tc) {
    return {tc.hours, tc.minutes, tc.seconds, tc.frames, tc.separator == ';'};
}

// The frame's time as text (see Text); before any frame (no separator yet), "HH:MM:SS".
std::string TimecodeText(const DecodedTimecode& tc);

}  // namespace orvane
