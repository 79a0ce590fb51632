// Wide samples, as a file or a sound card delivers them, through the conditioning into a
// decoder.
#pragma once

#include "signal_survey.h"

#include "input_front.h"
#include "level_change_queue.h"
#include "ltc_reader.h"
#include "quarter_feeder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// Wide samples at any rate from 3200 to 192000 Hz into a decoder, as a capture device would
// deliver them: rates above 96000 Hz are brought down by an integer factor behind an anti-alias
// filter (no LTC cell is longer than the slicer's 50-sample runs at 96000 Hz), then the signal is
// conditioned and fed. Frame positions are reported in input samples.
// Below 6000 Hz a half cell may be a single sample (at 4800 Hz and 30 fps every one is), a level
// the slicer cannot tell from a glitch (a one-sample level is no run): each sample is fed twice,
// which keeps every level and its place and gives it the lengths of twice the rate. From 6000 Hz
// (1.25 samples a half cell at 30 fps) the signal is read as it is: held there, a 25 fps signal
// made at 6000 Hz lost half its frames in the conditioning.
constexpr int HoldFactor(int samplingRate) {
    return samplingRate < 6000 ? 2 : 1;
}

class ConditionedCapture {
  public:
    ConditionedCapture(LtcReader& decoder, int samplingRate);
    ~ConditionedCapture();
    ConditionedCapture(const ConditionedCapture&) = delete;
    ConditionedCapture& operator=(const ConditionedCapture&) = delete;

    // The frame listener, told positions in input samples.
    void SetFrameListener(FrameListener* listener);
    // The input's measures are taken ahead, by an InputFront the caller runs over the samples it
    // feeds, before it feeds them (see SignalConditioner::MeasureAhead); false where they cannot
    // be (the rate is reduced first): then the conditioner takes its own.
    bool MeasureAhead();
    void AddMeasures(const InputBlockMeasures* measures, std::size_t n);
    // Mono samples, 16-bit full scale (floats: 1.0).
    void Feed(const std::int16_t* samples, std::size_t count);
    void Feed(const float* samples, std::size_t count);
    void Finish();
    // What the conditioner saw of the signal so far.
    const SignalSurvey& Survey() const;

    // From now on the conditioned samples wait to be taken (TakeConditioned) and decoded
    // (Decode, in order, on any one thread at a time), instead of going to the decoder as they
    // come: the decoding may run beside the conditioning. The conditioning hears the threshold
    // of a copy of the slicer that follows the conditioned samples as the decoder's slicer
    // will, a quarter of the capture buffer at a time, so the frames are the same. They are
    // handed over as runs, which the decoding side writes out as samples.
    void DecodeApart();
    using Run = LevelChangeQueue::Run;
    // The conditioned samples gathered since the last call, as runs, swapped into `into`; the
    // vector it held is cleared and gathers the next ones, so a caller that hands back the same
    // few vectors saves their allocation.
    void TakeConditioned(std::vector<Run>& into);
    void Decode(const std::vector<Run>& runs);
    // Apart: conditions the last samples (take them after this), then, once they are decoded,
    // FinishDecoding ends the signal.
    void FinishConditioning();
    void FinishDecoding();

  private:
    struct Impl;
    template <typename Sample>
    void Condition(const Sample* samples, std::size_t count);
    template <typename Sample>
    void ConditionBlock(const Sample* samples, std::size_t count);
    template <typename Sample>
    std::vector<Sample>& Pending();
    template <typename Sample>
    std::vector<Sample>& Held();
    // Room for `most` conditioned samples (none apart: they come as runs), then the `count` of
    // them written: to the decoder, or gathered for it.
    std::uint8_t* OutputSpace(std::size_t most);
    void Output(const std::uint8_t* samples, std::size_t count);
    int SliceThreshold() const;

    LtcReader& decoder_;
    int factor_;
    int hold_;           // each input sample fed this many times (see HoldFactor)
    std::size_t block_;  // input samples a capture device hands over at a time
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
