// Wide samples, as a file or a sound card delivers them, through the conditioning into a
// decoder.
#pragma once

#include "fed_capture_buffer.h"
#include "input_front.h"
#include "ltc_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// Wide samples at any rate from 3200 to 192000 Hz into a decoder, as a capture device would
// deliver them: rates above 96000 Hz are brought down by an integer factor behind an anti-alias
// filter (no LTC cell is longer than the slicer's 50-sample runs at 96000 Hz), then the signal is
// conditioned and fed. Frame positions are reported in input samples.
class ConditionedCapture {
  public:
    ConditionedCapture(LtcDecoder& decoder, int samplingRate);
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

  private:
    struct Impl;
    template <typename Sample>
    void Condition(const Sample* samples, std::size_t count);
    template <typename Sample>
    void ConditionBlock(const Sample* samples, std::size_t count);
    template <typename Sample>
    std::vector<Sample>& Pending();

    LtcDecoder& decoder_;
    int factor_;
    std::size_t block_;  // input samples a capture device hands over at a time
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
