// Takes away what lies under the LTC band (mains hum and its first harmonics, the low end of pink
// noise) before the trigger, while there is enough of it to move the baseline the trigger works
// around; mains hum found in it has its harmonics cancelled first (see MainsHum), up to those
// that reach into the band.
#pragma once

#include "conditioning_stage.h"
#include "mains_hum.h"

#include <cstddef>
#include <cstdint>

namespace orvane {

// Biphase-mark LTC carries its information between half the bit rate (a run of zeros) and the
// bit rate (ones), and hardly anything below a quarter of it: over 8-block windows a clean
// signal puts 0.1 to 1.5 % of its energy under a sixteenth of the bit rate (white noise at 0 dB
// no more than 1.6 %), hum 10 dB below the LTC 7 to 11 %, pink noise 9 dB below it 1 to 5 %.
// Once four windows in a row hold more than 4 %, a two-pole Butterworth high-pass at an eighth of
// the bit rate takes 50 Hz down by 29 dB and leaves the cells' droop to the edge regularizer, as
// for a band-limited line; it goes again after sixteen windows in a row below 1 %. A clean signal
// never reaches it, so its edges stay where they were; steeper filters (a fourth order) left too
// much droop and ringing for the trigger. The share is measured on sums of 32 samples (at most
// two thirds of a bit cell at 96000 Hz), so watching costs about one instruction a sample.
class LowBandFilter final : public ConditioningStage {
  public:
    static constexpr std::size_t kChunk = 32;

    explicit LowBandFilter(int samplingRate) : hum_(samplingRate, kChunk) {}

    // The bit cell the slicer measures, in samples.
    void SetCell(double cellSamples);
    // `n` samples of the input after DC removal: measured, and filtered in place while the
    // filter is on (mains hum cancelled first while it is found).
    void Process(std::int32_t* x, std::size_t n) override;
    int Latency() const override { return 0; }
    // Mains hum is being cancelled.
    bool HumOn() const { return hum_.On(); }
    double HumHz() const { return hum_.Frequency(); }
    double HumShare() const { return hum_.Share(); }
    // What lies under the band is being taken away (hum among it, or not).
    bool On() const { return on_; }
    // The share of the input's energy under a sixteenth of the bit rate, over the last window.
    double LowShare() const { return lastShare_; }
    // A block of the input ended; `squareSum` is its energy.
    void EndBlock(std::int64_t squareSum);

  private:
    // A two-pole section (b2 is b0) and its state.
    struct Biquad {
        double b0 = 0, b1 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Step(double v) {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    void Measure(const std::int32_t* x, std::size_t n);
    void Filter(std::int32_t* x, std::size_t n);

    double cell_ = 0;
    Biquad lowPass_;  // the measure at a sixteenth of the bit rate, on the chunk sums
    std::int64_t chunkSum_ = 0;
    std::size_t inChunk_ = 0;
    double low_ = 0;    // energy under the band in the window so far
    double total_ = 0;  // the input's energy in the window so far
    int blocks_ = 0;    // blocks in the window so far
    int above_ = 0;     // windows in a row above the share that turns the filter on
    int below_ = 0;     // windows in a row below the share that turns it off
    bool on_ = false;
    double lastShare_ = 0;
    Biquad highPass_;        // at an eighth of the bit rate
    std::int32_t last_ = 0;  // the last input sample, for the high-pass's start
    double chunks_ = 0;      // chunks measured in the window so far
    MainsHum hum_;
};

}  // namespace orvane
