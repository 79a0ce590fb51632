// What the frame assembler shows, handed on as values; and at the start of each forward
// timecode second, where the timecode stands against the PC clock, for the internal clock.
#pragma once

#include "host.h"
#include "ltc_frame.h"
#include "reader_sink.h"

namespace orvane {

// Told at frame 0 of every forward timecode second where the timecode stands against the PC
// clock: the internal clock continues the timecode from there when the signal goes.
class JamTarget {
  public:
    virtual ~JamTarget() = default;
    // `secondOfDay`: local time of day minus timecode time of day, 0..86399 (-3661 when the
    // local time could not be read); `millis`: the UTC millisecond at which the second began.
    virtual void Jam(int secondOfDay, int millis) = 0;
};

class ShownFrames final : public ShownFrameSink {
  public:
    ShownFrames(ReaderSink& sink, Clock& clock) : sink_(sink), clock_(clock) {}
    void SetJamTarget(JamTarget* target) { jamTarget_ = target; }

    void OnSecondBegins(const Timecode& time) override;
    void OnTimeShown(const DecodedTimecode& frame) override { sink_.OnTimeShown(frame); }
    void OnUserBitsShown(const DecodedTimecode& frame) override { sink_.OnUserBitsShown(frame); }

  private:
    ReaderSink& sink_;
    Clock& clock_;
    JamTarget* jamTarget_ = nullptr;  // the internal clock; null: nobody jams
};

}  // namespace orvane
