// An adaptive equaliser for lines that bend the LTC's square wave out of shape: filtered near the
// bit rate (a low-pass at 0.7 of it leaves the ones' half cells a sixth of the zeros' runs, a
// fourth-order high-pass at a quarter of it turns each run into a droop and a ring), or buried
// in noise whose low end moves the baseline.
//
// Whatever the line did, LTC was a signal of two levels. A filter of about a cell's length is
// fitted, sample by sample, so that its output keeps a constant magnitude (the constant modulus
// criterion: its error is y (1 - y^2) on the output scaled to unit power), with no knowledge of
// the bits: that is what a two-level signal does and a filtered or noisy one does not. Started as
// a delay of half its length (two cells), it converges within a few hundred cells.
//
// It is no use on a camera's impulses or a high-pass's spikes (their own paths sum or clock
// them), and on a clean square wave it would only add the noise of its fit, so the conditioner
// starts it only for a signal whose edges mostly fall off the cell clock (see
// SignalConditioner::FollowEqualizer), and stops it when the signal ends or the input is two
// levels again (see InputShape).
#pragma once

#include "conditioning_stage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class BlindEqualizer final : public ConditioningStage {
  public:
    static constexpr int kMaxTaps = 128;  // two cells at 96000 Hz and 23.976 fps

    // The bit cell the slicer measures, in samples: sets the filter's length when it starts.
    void SetCell(double cellSamples) { cell_ = cellSamples; }
    // `x` holds at least kMaxTaps samples before it, the input so far: the filter starts as the
    // delay it is seeded with, so its first output is the input itself.
    void Start(const std::int32_t* x);
    // The same with a fixed filter, `weights` (oldest input first, at most kMaxTaps) from
    // start to end: one designed for the line (see low_pass_inverse), not fitted.
    void StartFixed(const std::int32_t* x, std::vector<double> weights);
    // A fixed filter running gives way to the fit, from the delay Start seeds (the inputs it
    // holds, and its lag, stay).
    void Refit();
    void Stop() { on_ = false; }
    bool On() const { return on_; }
    // A fixed filter runs (StartFixed), not the fit.
    bool Fixed() const { return on_ && !fitted_; }
    // The filter's delay, in samples (0 while off).
    int Lag() const { return on_ ? lag_ : 0; }
    // `n` new samples at x[0..n): the output for each is written Lag() samples before it, in
    // place (the samples there have been read), so that the signal stays where it was.
    void Process(std::int32_t* x, std::size_t n) override;
    int Latency() const override { return Lag(); }

  private:
    double Scale() const { return power_ > 1 ? std::sqrt(power_) : 1; }
    // The filter's length for the cell set: two cells.
    int Taps() const;
    // A delay of half of `taps`: the newest input is the last tap.
    static std::vector<double> Delay(std::size_t taps);
    void Seed(const std::int32_t* x, std::vector<double> weights);

    bool on_ = false;
    bool fitted_ = true;
    double cell_ = 20;
    int taps_ = 0;
    int lag_ = 0;
    double power_ = 0;  // the input's, followed
    std::vector<double> weights_;
    // The last taps_ inputs, scaled, twice over so that each filter reads one contiguous stretch.
    std::vector<double> history_;
    std::vector<double> scales_;  // the scale each of those inputs was taken at
    int at_ = 0;
    // A fixed filter fades in from the delayed input over its first fadeLength_ outputs: the
    // line's delay it takes away moved the edges at once, by 7 samples for a 1600 Hz low-pass,
    // and the run it fell in came a half cell short (the first frame lost).
    int fade_ = 0;
    int fadeLength_ = 0;
};

}  // namespace orvane
