// The internal clock that continues the timecode from the PC clock while jam sync is on and no
// frame is being decoded: local time shifted by the jam offsets of the last forward timecode
// second, with the frame counted from the millisecond at which that second began.
#pragma once

#include "host.h"
#include "shown_frames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class InternalClock final : public JamTarget {
  public:
    struct Inputs {
        int msPerFrame;          // 42, 40 or 34: the last measured frame duration
        int driftStep;           // -1, 0 or 1 ms per clock second
        bool decodeActive;       // a time is handed out only while decoding
        bool dropFrame = false;  // the timecode continued is drop-frame
    };

    // `toleranceMs`: how early in the PC second the seconds text may change before the
    // timecode second is due. The PC clock's update increment in ms, plus one.
    InternalClock(Clock& clock, int toleranceMs) : clock_(clock), tolerance_(toleranceMs) {}

    // One 10 ms tick: formats the seconds text once per clock second (moving the jam offsets by
    // the drift), and returns "HH:MM:SS:FF" when the frame number changed; nothing otherwise.
    std::optional<std::string> InternalClockTick(const Inputs& in);

    // The jam capture of the last forward timecode second (0, 0 until the first).
    void Jam(int secondOfDay, int millis) override {
        jamSeconds_ = secondOfDay;
        jamMillis_ = millis;
    }
    int JamOffsetSeconds() const { return jamSeconds_; }
    int JamOffsetMillis() const { return jamMillis_; }

    // The clock takes over from decoded timecode: the next tick formats the seconds text of the
    // timecode second in progress at once, instead of showing the text it formatted when it last
    // ran (before the decoding, possibly long ago) until the next second is due.
    void Resync() { resync_ = true; }

    int Tolerance() const { return tolerance_; }
    void SetTolerance(int ms) { tolerance_ = ms; }
    const std::string& ClockText() const { return clockText_; }
    std::int64_t LastClockSecond() const { return lastClockSecond_; }
    int LastClockFrame() const { return lastClockFrame_; }

  private:
    Clock& clock_;
    int tolerance_;
    std::string clockText_;             // "HH:MM:SS:" of the shifted time
    std::int64_t lastClockSecond_ = 0;  // shifted calendar second last formatted
    int lastClockFrame_ = 0;            // frame number last shown
    bool resync_ = false;
    int clockMinute_ = 0;  // minute and second of the seconds text, 0..59
    int clockSecond_ = 0;
    int jamSeconds_ = 0;  // local time of day minus timecode time of day, 0..86399
    int jamMillis_ = 0;   // UTC millisecond at which the timecode second began; the drift moves it
};

// The clock tolerance of this platform: the system clock's resolution (clock_getres of
// CLOCK_REALTIME) in whole milliseconds plus one; 35 when it cannot be read.
int SystemClockTolerance();

}  // namespace orvane
