// LTC that follows a time told from elsewhere: the time read at an input, sent on as clean LTC.
// The teller says which frame is to start at the output when (on the steady clock) and how long
// a frame lasts; the output asks for samples and says when the first of them is heard. Each
// frame then starts where the told frame does: its length is bent by at most 2 % to stay there,
// and a frame whose time does not follow the one before (the input jumped, or it ran away from
// us by more than the bend takes up) is placed exactly, its length between half and one and a
// half frames. Without a time told, silence.
#pragma once

#include "ltc_frame_bits.h"
#include "ltc_waveform.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

struct FollowLock {
    FrameContent content;  // the frame told: its time, user bits and flags
    FrameRate rate = FrameRate::k25;
    bool forward = true;
    std::int64_t startNanos = 0;  // steady clock: when that frame is to start at the output
    double periodNanos = 40e6;    // how long a frame lasts
};

class FrameFollower {
  public:
    // `peak` of full scale (1.0); `riseSeconds` from 10 to 90 % of an edge.
    FrameFollower(int samplingRate, double peak, double riseSeconds);

    // From any thread: the time to follow, or none (the frame in progress ends, then silence).
    void SetLock(const FollowLock& lock);
    void Stop();

    // On the output's thread: `n` samples, the first heard at `firstHeardNanos` (steady clock),
    // each next one `nanosPerSample` later. Never waits for the other threads.
    void Fill(float* out, std::size_t n, std::int64_t firstHeardNanos, double nanosPerSample);

  private:
    void Start(const FollowLock& lock, double from);
    void AddFrame(const std::optional<FollowLock>& lock);

    int rate_;
    double peak_;
    double rise_;

    std::mutex mutex_;
    std::optional<FollowLock> told_;

    // The output's thread's own.
    std::optional<FollowLock> lock_;  // the last copy taken of told_
    std::int64_t position_ = 0;       // the stream's sample at the next Fill's first
    std::int64_t firstHeard_ = 0;     // as this Fill was told
    double nanosPerSample_ = 0;
    std::optional<LtcWaveform> wave_;  // the run of frames under way
    std::int64_t origin_ = 0;          // the stream's sample at the run's sample 0
    bool ending_ = false;              // the run's last frame is made
    FrameRate runRate_ = FrameRate::k25;
    bool runForward_ = true;
    Timecode next_;  // the next frame's time in the run
    bool first_ = true;
    std::vector<float> pending_;  // the run's samples made, from the stream's pendingAt_
    std::int64_t pendingAt_ = 0;
};

}  // namespace orvane
