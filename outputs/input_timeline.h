// Which time is at the input now: the decoded frames locked to the capture's sample clock.
#pragma once

#include "timecode.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace orvane {

// The capture's audio clock: which sample reaches the sound card at a given moment. Each block
// handed over says that its last sample was captured at most `latency` before it arrived; the
// block that arrived soonest after its samples (the least delayed of the last 64) sets the
// clock, so the hand-over's jitter does not move it and a restart finds the same phase.
class SampleClock {
  public:
    explicit SampleClock(int samplingRate = 48000) : rate_(samplingRate) {}
    // A block ending at sample position `endSample` (exclusive) arrived at `arrivedNanos`
    // (steady clock); `latencyNanos`: how long before it arrived its last sample was at the
    // sound card's input, as the capture reports.
    void OnBlock(std::int64_t endSample, std::int64_t arrivedNanos, std::int64_t latencyNanos);
    // The sample position at the input at `nanos`; nothing before the first block.
    std::optional<double> SampleAt(std::int64_t nanos) const;
    // The moment sample `position` was at the input.
    std::optional<std::int64_t> NanosOf(double position) const;
    int SamplingRate() const { return rate_; }

  private:
    int rate_;
    // For each recent block: the moment its sample 0 would have been at the input.
    std::deque<double> origins_;
};

// A frame decoded: its time, where its first sample lies, and how it runs on.
struct LockedFrame {
    Timecode time;
    int framesPerSecond = 25;
    bool forward = true;
    std::int64_t firstSample = 0;
    double samplesPerFrame = 1920;
};

// The time at the input at sample position `position`, `offsetSamples` later: the locked frame
// stepped on by the whole frames since its first sample (back in reverse play), and how far into
// that frame the position lies (0 to 1).
struct TimeAtInput {
    Timecode time;
    double phase = 0;
    std::int64_t framesSinceLocked = 0;
};
TimeAtInput TimeAt(const LockedFrame& frame, double position, double offsetSamples);

}  // namespace orvane
