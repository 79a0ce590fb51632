// What the reader hands out, as values: the frames it shows, the rates it measures, its state at
// every status tick and the internal clock's time. The presenter beside the panel turns them
// into texts; a host that wants frames only plugs in NoReaderSink. Each call carries the latest
// frame as the reader holds it (its flags and direction are read with every text shown).
#pragma once

#include "decoded_timecode.h"
#include "signal_status.h"
#include "timecode.h"

#include <array>
#include <optional>
#include <string>

namespace orvane {

// A rate measured from thirty sync intervals that agree.
struct RateDecision {
    FrameRate measured;
    // What the rate label shows from now on: nothing when the latest frame's drop-frame flag is
    // one the measured rate cannot have.
    std::optional<FrameRateEstimate::Label> label;
    int sliceThreshold;  // the slicer's threshold at the decision
    // The frame shown last, whose flags the rate goes with: drop frame, colour frame, bits 27,
    // 43, 58 and 59; and its direction.
    std::array<int, 6> flags;
    bool forward;
};

// The reader's state at a status tick.
struct ReaderState {
    bool decodeActive;
    bool jamSync;
    bool deviceLost;  // the capture device vanished and has not come back
};

class ReaderSink {
  public:
    virtual ~ReaderSink() = default;
    // The assembler shows the frame's time (`frame.timecodeText`).
    virtual void OnTimeShown(const DecodedTimecode& frame) = 0;
    // The frame's user bits are confirmed (`frame.userBitsText`).
    virtual void OnUserBitsShown(const DecodedTimecode& frame) = 0;
    // The source changed: the rate shown so far is no longer known.
    virtual void OnRateCleared(const DecodedTimecode& latest) = 0;
    virtual void OnRateDecided(const RateDecision& decision, const DecodedTimecode& latest) = 0;
    // Every 500 ms while the status timer runs.
    virtual void OnStatusTick(const ReaderState& state, const DecodedTimecode& latest) = 0;
    // The internal clock's time, "HH:MM:SS:FF", whenever its frame number changes while decoding.
    virtual void OnClockTime(const std::string& text, const DecodedTimecode& latest) = 0;
};

// What one lap's rate estimate changed, told to `sink`: `shown` is the frame shown last (the
// rate goes with its flags), `latest` the frame in the reader.
inline void TellRate(const FrameRateEstimate& rate, FrameRateEstimate::Outcome outcome,
                     int sliceThreshold, const DecodedTimecode& shown,
                     const DecodedTimecode& latest, ReaderSink& sink) {
    if (outcome.cleared) {
        sink.OnRateCleared(latest);
    }
    if (outcome.decided) {
        const RateDecision decision{*rate.MeasuredRate(),
                                    rate.Shown(),
                                    sliceThreshold,
                                    {shown.dropFrameFlag, shown.colorFrameFlag, shown.bit27,
                                     shown.bit43, shown.bit58, shown.bit59},
                                    shown.forward != 0};
        sink.OnRateDecided(decision, latest);
    }
}

struct NoReaderSink final : ReaderSink {
    void OnTimeShown(const DecodedTimecode&) override {}
    void OnUserBitsShown(const DecodedTimecode&) override {}
    void OnRateCleared(const DecodedTimecode&) override {}
    void OnRateDecided(const RateDecision&, const DecodedTimecode&) override {}
    void OnStatusTick(const ReaderState&, const DecodedTimecode&) override {}
    void OnClockTime(const std::string&, const DecodedTimecode&) override {}
};

}  // namespace orvane
