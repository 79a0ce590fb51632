// Samples of LTC made on demand, as an output asks for them: frames are encoded when the samples
// run short, so the frames follow the caller's clock. A count of frames ends it, or a stop asked
// for, after the frame in progress; after that, silence.
#pragma once

#include "frame_sequence.h"
#include "ltc_waveform.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace orvane {

class SampleMaker {
  public:
    // `frames`: how many to make; -1 for no end.
    SampleMaker(FrameSequence sequence, LtcWaveform waveform, long long frames)
        : sequence_(std::move(sequence)), waveform_(std::move(waveform)), left_(frames) {}

    // Writes `n` samples to `out`: LTC while there is any, then silence. Returns how many were
    // LTC.
    std::size_t Fill(float* out, std::size_t n);
    // The last frame ends after the one in progress.
    void Stop() { stop_ = true; }
    bool Done() const { return ended_ && at_ >= pending_.size(); }

  private:
    FrameSequence sequence_;
    LtcWaveform waveform_;
    long long left_;
    std::atomic<bool> stop_{false};
    std::vector<float> pending_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

}  // namespace orvane
