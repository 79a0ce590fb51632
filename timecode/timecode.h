// One timecode value and its arithmetic: hours, minutes, seconds and frames with the drop-frame
// flag, the standard frame rates, frame of the day both ways, steps and the text. Pure functions
// over plain values; nothing else in the program counts frames of a day or drop-frame labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// The standard LTC frame rates. The pulled-down rates run 1000/1001 of the whole ones and count
// the same frame numbers: 23.976 counts 24 a second, 29.97 counts 30.
enum class FrameRate { k23_976, k24, k25, k29_97, k30 };

// Frame numbers a second holds: 24, 25 or 30.
constexpr int FramesPerSecond(FrameRate rate) {
    switch (rate) {
        case FrameRate::k23_976:
        case FrameRate::k24:
            return 24;
        case FrameRate::k25:
            return 25;
        case FrameRate::k29_97:
        case FrameRate::k30:
            break;
    }
    return 30;
}

// The rate as the exact fraction numerator / denominator frames per second.
struct RateFraction {
    int numerator;
    int denominator;
};
constexpr RateFraction ExactRate(FrameRate rate) {
    switch (rate) {
        case FrameRate::k23_976:
            return {24000, 1001};
        case FrameRate::k24:
            return {24, 1};
        case FrameRate::k25:
            return {25, 1};
        case FrameRate::k29_97:
            return {30000, 1001};
        case FrameRate::k30:
            break;
    }
    return {30, 1};
}

// Drop-frame counting exists at the NTSC rate, 29.97, and as 30 drop-frame counted at 30 (some
// generators, and MIDI timecode's rate code 2); 23.976, 24 and 25 fps have none.
constexpr bool CanDropFrames(FrameRate rate) {
    return rate == FrameRate::k29_97 || rate == FrameRate::k30;
}

// "23.976fps", "24fps", "25fps", "29.97fps", "30fps".
std::string RateText(FrameRate rate);

struct Timecode {
    int hours = 0;    // 0..23
    int minutes = 0;  // 0..59
    int seconds = 0;  // 0..59
    int frames = 0;   // 0..FramesPerSecond - 1
    bool dropFrame = false;
    friend bool operator==(const Timecode&, const Timecode&) = default;
};

// Drop-frame counting skips frame numbers 00 and 01 at the start of every minute but every
// tenth, 18 numbers in ten minutes: it applies to a 30-frame count only.
//   minute 00: 00:00;00 .. 00:59;29   1800 numbers
//   minute 01: 01:00;02 .. 01:59;29   1798 numbers (00 and 01 do not exist)
//   ...
//   minute 09: 09:00;02 .. 09:59;29   1798
//   minute 10: 10:00;00 ..            1800 again: 17982 numbers in ten minutes
constexpr bool CountsDropFrames(const Timecode& t, int framesPerSecond) {
    return t.dropFrame && framesPerSecond == 30;
}

// The first frame number of a second: 2 in the first second of a drop-frame minute but every
// tenth, else 0.
constexpr int FirstFrameOfSecond(int minutes, int seconds, bool dropFrame) {
    return dropFrame && seconds == 0 && minutes % 10 != 0 ? 2 : 0;
}

// Frame numbers in a day at `framesPerSecond`, drop-frame counted or not.
constexpr std::int64_t FramesPerDay(int framesPerSecond, bool dropFrame) {
    return dropFrame && framesPerSecond == 30 ? 2589408 : std::int64_t{framesPerSecond} * 86400;
}

// Frames since midnight. Fields are taken as they are, so a time beyond the day's end counts
// beyond it.
std::int64_t FrameOfDay(const Timecode& t, int framesPerSecond);

// The time `n` frames after midnight, n brought into the day first (a negative n counts back
// from midnight).
Timecode FromFrameOfDay(std::int64_t n, int framesPerSecond, bool dropFrame);

// The time `frames` frames later (earlier when negative), round midnight either way.
Timecode Step(const Timecode& t, int framesPerSecond, std::int64_t frames);

// Whether every field is in range and the label exists (no dropped number).
bool IsValid(const Timecode& t, int framesPerSecond);

// "HH:MM:SS:FF", ';' before the frames when drop-frame: the one format of a time on the panel,
// in the file decoder's lines and in the reports. Fields beyond two digits print whole.
std::string Text(const Timecode& t);

// A time from "HH:MM:SS:FF" with ':' or ';' before the frames (';' sets the drop-frame flag);
// nothing for any other text (the no-signal texts).
std::optional<Timecode> ParseText(const std::string& text);

}  // namespace orvane
