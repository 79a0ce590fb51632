// Signal conditioning in front of the slicer: wide samples in (16-bit full scale), unsigned
// 8-bit capture samples out, one sample out for each sample in and in the same place.
//
// The slicer reads an 8-bit signal against a dead band of 122..132, which hides a quiet signal
// and lets noise flip levels. So the signal is conditioned first:
//  - DC is removed (a block mean followed slowly), and what lies under the LTC band (mains
//    hum, the low end of pink noise) while there is enough of it to move the baseline; mains
//    hum's harmonics are cancelled, those in the band too;
//  - a line whose edges mostly fall off the cell clock (noise at 0 dB, pink noise at 6 dB, a
//    line filtered near the bit rate) goes through a blind equaliser fitted to make it two
//    levels again (see FollowEqualizer);
//  - a moving average over about half a bit cell, the length following the bit cell the slicer
//    measures (varispeed included), filters the noise: a matched filter for the half-cell
//    symbols gains about 10 dB at 25 fps and 48000 Hz;
//  - a Schmitt trigger whose hysteresis follows the signal's level (automatic gain) decides the
//    level, and each change is placed where the filtered signal crossed zero, so a clean edge
//    stays where it was;
//  - below a floor (an idle input, silence), and for white noise (an idle input's hiss), the
//    output is silence, 128, so the noise floor never turns into bits;
//  - LTC behind a strong high-pass (a camera's input: each edge a spike back to the baseline,
//    ringing after it from some adapters) is summed back into steps before the filter;
//  - a train of impulses a sample or two wide (a camera adapter's), once an ImpulseClock has
//    found their half-cell clock, has its changes decided by that clock instead of the trigger,
//    which noise at a sixth of the impulses' size defeats. Spikes that are being summed into
//    steps go to the clock too where they are band-limited impulses narrow beside the half cell
//    (a camera's behind a low-pass: the sum drifts with the noise); the clock reads the input
//    before the sum.
// The output is a square wave at 128 +/- 100, or 128 while silent.
#pragma once

#include "blind_equalizer.h"
#include "conditioner_kernels.h"
#include "edge_regularizer.h"
#include "filtered_level.h"
#include "impulse_clock.h"
#include "input_front.h"
#include "input_kind.h"
#include "input_path.h"
#include "input_shape.h"
#include "level_change_queue.h"
#include "low_band_filter.h"
#include "low_pass_inverse.h"
#include "schmitt_trigger.h"
#include "signal_survey.h"
#include "spike_integrator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace orvane {

class SignalConditioner {
  public:
    // Samples of latency inside the conditioner; Process emits nothing for the first of them
    // and Finish emits them, so positions are unchanged.
    static constexpr int kHalfSpan = 16;   // the widest filter reaches this far each way
    static constexpr int kPlacement = 96;  // how far back a level change may be placed
    static constexpr int kBlock = static_cast<int>(kInputBlock);  // statistics are per block
    // Filtered samples kept to look back on: a filter's length for an edge, as far as nothing is
    // emitted for a signal's first edges.
    static constexpr int kTail = kPlacement + 2 * kHalfSpan + 4;
    // Input kept: at most 8192 + a window and the impulse clock's reach before the trim, a block
    // of input, the end's padding.
    static constexpr std::size_t kCapacity =
        8192 + 2 * kHalfSpan + 2 + ImpulseClock::kReach + kBlock + kHalfSpan + 64;
    // The most samples held back at any time: the filters' and the placement's, and the blind
    // equaliser's lag while it runs. Process writes at most `count` + kMostHeld - kHalfSpan -
    // kPlacement (the equaliser stopping hands its lag on), Finish at most kMostHeld.
    static constexpr int kMostHeld = kHalfSpan + kPlacement + BlindEqualizer::kMaxTaps / 2;
    // Mean absolute filtered level below which the input is silence: about -70 dBFS.
    static constexpr int kFloor = 10;

    explicit SignalConditioner(int samplingRate,
                               const ConditionerKernels& kernels = ConditionerKernels::Best());

    // The slicer's threshold (samples above which a run is a whole bit cell, about three
    // quarters of a cell); the filter spans about half a bit cell.
    void SetSliceThreshold(int threshold);

    // Appends `count` samples; writes the conditioned samples that are final to `out` (room for
    // `count` + kMostHeld is enough; none: they go to the runs alone, see KeepRuns) and returns
    // how many.
    std::size_t Process(const std::int16_t* in, std::size_t count, std::uint8_t* out);
    std::size_t Process(const float* in, std::size_t count, std::uint8_t* out);  // 1.0 = 32768

    // From now on the input's measures come from an InputFront the caller runs over the same
    // samples, ahead of Process (on another thread, say), instead of from the conditioner's own:
    // the measures of every block a Process call completes must have been added before it.
    void MeasureAhead() { measuredAhead_ = true; }
    void AddMeasures(const InputBlockMeasures* measures, std::size_t n) {
        measures_.insert(measures_.end(), measures, measures + n);
    }
    // The input ended: writes the samples still held (at most kMostHeld).
    std::size_t Finish(std::uint8_t* out);

    // Samples from an input sample to its conditioned sample as last processed: the filters'
    // and the placement's, and the equaliser's lag while it runs. The outputs take the time at
    // the input from it.
    int Latency() const { return kHalfSpan + kPlacement + StagesLatency(); }

    // The path the input takes now, and the facts it was chosen from (as of the last block).
    PathFacts Facts() const;
    InputPath Path() const { return ChooseInputPath(Facts()); }
    // The signal so far, block by block.
    const SignalSurvey& Survey() const { return survey_; }

    // From now on the samples written are also told to `runs` as runs of a value (see
    // LevelChangeQueue::KeepRuns).
    void KeepRuns(std::vector<LevelChangeQueue::Run>* runs) { output_.KeepRuns(runs); }

  private:
    template <typename Sample>
    std::size_t Run(const Sample* in, std::size_t count, std::uint8_t* out);
    void Condition(std::size_t centres);
    void KeepRaw(std::size_t n, bool summing);
    // The in-place stages' latency: the equaliser's lag while it runs.
    int StagesLatency() const {
        return lowBand_.Latency() + equalizer_.Latency() + integrator_.Latency();
    }
    void FollowBlock(const InputBlockMeasures& block);
    void FollowEqualizer(const InputBlockMeasures& block);
    void JudgeLowPass(const InputBlockMeasures& block);
    void ForgetTrouble();  // the quarters judged troubled start afresh
    bool FellBelowTrigger(const std::int32_t* y, std::ptrdiff_t from, std::size_t n,
                          std::int32_t hysteresis);
    void FollowImpulses(const ImpulseClock::Samples& input);
    void ClockEdge(const ImpulseClock::Change& change);

    const ConditionerKernels& kernels_;
    int samplingRate_;
    InputFront front_{kernels_};  // the input's measures, unless they are taken ahead
    bool measuredAhead_ = false;
    // Of the blocks not yet complete here, from measuresRead_ on.
    std::vector<InputBlockMeasures> measures_;
    std::size_t measuresRead_ = 0;
    InputVerdict verdict_;  // the input classifier's after the last block
    int half_ = 5;          // the moving average spans 2 x half_ + 1 samples
    int wantedHalf_ = 5;

    // Input after DC removal, from absolute index base_ on.
    std::vector<std::int32_t> x_;
    // The same before spikes are summed, for the impulse clock: kept only while x_ holds summed
    // samples (until then x_ is the input itself, and the clock reads it).
    std::vector<std::int32_t> raw_;
    bool keepingRaw_ = false;
    // The end of the last block summed, an absolute index.
    std::int64_t summedTo_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t base_ = 0;
    std::size_t xEnd_ = 0;  // x_ holds input up to here
    std::int64_t samplesIn_ = 0;
    std::int64_t centre_ = 0;  // next sample to be filtered and decided

    DcFollower dc_;
    LowBandFilter lowBand_;     // hum and low-frequency noise, while there is enough of it
    BlindEqualizer equalizer_;  // a line bent out of shape, once its edges fall off the clock
    // A line low-passed near the bit rate is looked for once after the signal starts: its mean
    // frequency over its first block, then over that and the stretch after it (see
    // low_pass_inverse).
    enum class LowPassJudgement { kWaiting, kTaking, kJudged };
    LowPassJudgement lowPass_ = LowPassJudgement::kWaiting;
    double activeSquares_ = 0;  // the sums of x^2 and of x[i] x[i - 1] since the signal started
    double activeLags_ = 0;
    std::vector<std::int32_t> stretch_;  // the stretch taken, once it is looked for
    std::size_t stretchWanted_ = 0;
    // The edges of the signal since it started or the last quarter second was judged.
    EdgeRegularizer::EdgeCounts troubled_;
    int troubledSamples_ = 0;
    int troubledQuarters_ = 0;  // quarters in a row judged troubled
    InputKind kind_;
    InputShape shape_;  // whether the input itself is two levels
    SpikeIntegrator integrator_;
    ImpulseClock impulses_;  // decides the changes of an impulse train once it has its clock

    FilteredLevel level_;      // and the trigger's hysteresis
    bool aboveFloor_ = false;  // the filtered level, as of the last block decided
    bool active_ = false;

    SchmittTrigger trigger_{kernels_};

    LevelChangeQueue output_;
    EdgeRegularizer edges_{output_};
    std::vector<std::int32_t> ys_;  // the filtered blocks, the current one from yAt_ on
    std::size_t yAt_ = kTail;
    std::int64_t quietSince_ = -1;  // where the filtered signal last fell near zero
    bool inDropout_ = false;        // the level fell to a dropout and has not risen since
    int threshold_ = 15;            // the slicer's, as last told
    SignalSurvey survey_;
    NoiseMeter noise_;
    std::array<std::int32_t, 8> quarterPeaks_{};  // the peaks of the last quarter seconds,
                                                  // the one under way first
    int quarterSamples_ = 0;                      // into the quarter under way
};

}  // namespace orvane
