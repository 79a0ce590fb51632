// LTC behind a high-pass whose time constant is a fraction of a cell (a camera's input) arrives
// as one spike per level change, ringing after it from some adapters; the spike's area is the
// step. Their running sum restores the steps: it leaks over some sixteen cells, and its own mean,
// followed over about three cells, is taken off so that it swings around zero as a square wave
// does. Fixed point with eight bits of fraction, so that a -60 dBFS signal keeps its steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

class SpikeIntegrator {
  public:
    // Starts the sum afresh (the input changed kind).
    void Reset() {
        integral_ = 0;
        centreLevel_ = 0;
    }
    // Replaces each of `n` samples by the sum so far; `threshold` is the slicer's (about three
    // quarters of a cell, in samples), which sets the leak and the mean's time constant.
    void Run(std::int32_t* x, std::size_t n, int threshold);

  private:
    std::int64_t integral_ = 0;     // the running sum, x 256
    std::int64_t centreLevel_ = 0;  // its mean, x 256
};

}  // namespace orvane
