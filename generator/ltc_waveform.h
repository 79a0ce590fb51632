// LTC's waveform from frames of bits: biphase mark, a level change at every bit cell's start and
// another in the middle of a one, the cells laid at the exact rate (frame k begins at sample
// k x rate / fps, counted in integers of the rate's fraction, so that hours of it keep their
// place), each change a raised-cosine edge of the rise time asked for (10 to 90 %), the two
// levels symmetric about zero.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace orvane {

class LtcWaveform {
  public:
    // `fpsNumerator / fpsDenominator` frames a second; `peak` of full scale (1.0); `riseSeconds`
    // from 10 to 90 % of an edge.
    LtcWaveform(int samplingRate, std::int64_t fpsNumerator, std::int64_t fpsDenominator,
                double peak, double riseSeconds);
    // The peak of full scale a level in dBFS stands for.
    static double Peak(double dbfs) { return std::pow(10.0, dbfs / 20); }

    // The next frame's bits, sent bit 0 first (or bit 79 first for reverse play), its samples
    // appended to `out` as far as they are settled. `stretch` samples longer than the rate gives
    // (shorter when negative): every later frame moves with it (a follower of another clock).
    void AddFrame(const std::array<bool, 80>& bits, bool reverse, std::vector<float>& out,
                  double stretch = 0);
    // The same, the frame ending at `end` (in samples) instead of where the rate puts it.
    void AddFrameEndingAt(const std::array<bool, 80>& bits, bool reverse, double end,
                          std::vector<float>& out);
    // The samples still pending after the last frame: its last edge settled.
    void Finish(std::vector<float>& out);

    // Where the next frame starts, in samples.
    double NextFrameStart() const;

  private:
    void Edge(double at);
    void Emit(std::int64_t upTo, std::vector<float>& out);

    int rate_;
    std::int64_t num_;
    std::int64_t den_;
    float peak_;
    double width_;  // an edge's whole length, in samples
    std::int64_t frame_ = 0;
    double shift_ = 0;          // the stretches so far
    float level_ = -1;          // the level after every edge emitted in full
    std::deque<double> edges_;  // edges not yet passed in full, in samples
    std::int64_t next_ = 0;     // the next sample to emit
};

}  // namespace orvane
