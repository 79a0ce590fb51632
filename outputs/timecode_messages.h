// The bytes the timecode outputs send: MIDI timecode (quarter-frame and full-frame messages) and
// Art-Net's ArtTimeCode packet. Pure functions of a timecode value.
#pragma once

#include "timecode.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

// MTC's rate code (the two bits above the hours): 0 24 fps, 1 25, 2 30 drop-frame, 3 30.
// MTC has no 23.976 or 29.97 non-drop: they go as 24 and 30, the frame numbers unchanged.
int MtcRateCode(FrameRate rate, bool dropFrame);

// The eight quarter-frame messages (F1 0nnndddd, piece n of the time) of one sequence, each two
// bytes, in the order sent: pieces 0 to 7 in forward play, 7 to 0 in reverse. All eight carry
// `time`, the time latched when the sequence starts.
std::array<std::array<std::uint8_t, 2>, 8> QuarterFrames(const Timecode& time, int rateCode,
                                                         bool forward = true);

// The full-frame message: F0 7F 7F 01 01 hh mm ss ff F7, the rate code in hh's bits 5 and 6.
std::array<std::uint8_t, 10> FullFrame(const Timecode& time, int rateCode);

// ArtTimeCode's type: 0 film (24), 1 EBU (25), 2 drop-frame (29.97), 3 SMPTE (30); 23.976 goes
// as film and 29.97 non-drop as SMPTE.
int ArtNetType(FrameRate rate, bool dropFrame);
inline constexpr int kArtNetPort = 6454;

// The ArtTimeCode packet: "Art-Net" and a NUL, OpCode 0x9700 low byte first, protocol version 14
// high byte first, a filler, stream id 0, then frames, seconds, minutes, hours and type.
std::array<std::uint8_t, 19> ArtTimeCode(const Timecode& time, int type);

}  // namespace orvane
