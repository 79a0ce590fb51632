// LTC behind a high-pass whose time constant is a fraction of a cell (a camera's input) arrives
// as one spike per level change, ringing after it from some adapters; the spike's area is the
// step. Their running sum restores the steps: it leaks over some sixteen cells, and its own mean,
// followed over about three cells, is taken off so that it swings around zero as a square wave
// does. Fixed point with eight bits of fraction, so that a -60 dBFS signal keeps its steps.
#pragma once

#include "conditioning_stage.h"

#include <cstddef>
#include <cstdint>

namespace orvane {

class SpikeIntegrator final : public ConditioningStage {
  public:
    // Starts the sum afresh (the input changed kind).
    void Reset() {
        integral_ = 0;
        centreLevel_ = 0;
    }
    // The slicer's threshold (about three quarters of a cell, in samples), which sets the leak
    // and the mean's time constant.
    void SetThreshold(int threshold) { threshold_ = threshold; }
    // Replaces each of `n` samples by the sum so far.
    void Process(std::int32_t* x, std::size_t n) override;
    int Latency() const override { return 0; }

  private:
    std::int64_t integral_ = 0;     // the running sum, x 256
    std::int64_t centreLevel_ = 0;  // its mean, x 256
    int threshold_ = 15;
};

}  // namespace orvane
