// The 80 bits of an LTC frame as SMPTE 12M lays them out: time in BCD with its user-bit groups
// between, the flags, the binary group flags (whose bits differ at 25 fps) and the sync word.
#pragma once

#include "timecode.h"

#include <array>
#include <cstdint>

namespace orvane {

struct FrameContent {
    Timecode time;                  // dropFrame sets the drop-frame flag
    std::array<int, 8> userBits{};  // groups 1 to 8, each 0..15
    bool colorFrame = false;
    // Binary group flags: what the user bits hold (BGF0, BGF2) and whether the time is the
    // clock's (BGF1).
    bool bgf0 = false;
    bool bgf1 = false;
    bool bgf2 = false;
};

// Bit k of the frame, bit 0 first on the wire. The polarity-correction bit (27, or 59 at 25 fps)
// is set so that the frame holds an even number of zeros: every frame then starts on the same
// level.
std::array<bool, 80> FrameBits(const FrameContent& c, FrameRate rate);

// The user bits carrying a date and time zone as SMPTE 309M lays them out: the day, month and
// two-digit year in BCD in groups 1 to 6, the zone's code in groups 7 and 8. `zoneMinutes`: the
// zone's offset east of UTC; one without a code of its own gets the user-defined one.
std::array<int, 8> DateUserBits(int year, int month, int day, int zoneMinutes);

}  // namespace orvane
