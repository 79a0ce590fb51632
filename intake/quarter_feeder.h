// Conditioned samples to the decoder a quarter of the capture buffer at a time, as a capture
// device's notifications hand them over, without a capture buffer: the threshold the
// conditioning hears from the slicer changes only at these boundaries, live and from a file.
#pragma once

#include "ltc_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class QuarterFeeder {
  public:
    // Opens the decoder's stream at `samplingRate`.
    QuarterFeeder(LtcReader& decoder, int samplingRate);
    virtual ~QuarterFeeder() = default;
    QuarterFeeder(const QuarterFeeder&) = delete;
    QuarterFeeder& operator=(const QuarterFeeder&) = delete;

    void Feed(const std::uint8_t* samples, std::size_t count);
    // Hands over a partly filled last quarter, then ends the signal, so that every sample is
    // decoded and the last frame listed.
    void Finish();

  protected:
    // One quarter (or the last, shorter) to the decoder; `index` is the notification point a
    // capture buffer of CaptureBufferBytes would have passed, 3 ending a lap. (Where that size is
    // not a multiple of four, as at 11025 Hz, the quarters move through the laps.)
    virtual void Hand(const std::uint8_t* samples, std::uint32_t n, long index);
    std::uint32_t LapSamples() const { return lap_; }
    LtcReader& decoder_;

  private:
    void Next(const std::uint8_t* samples, std::uint32_t n);

    std::uint32_t lap_;                  // CaptureBufferBytes
    std::uint32_t quarter_;              // lap_ / 4, truncated
    std::uint32_t position_ = 0;         // where the capture buffer would stand
    std::vector<std::uint8_t> pending_;  // samples of a quarter not yet complete
};

}  // namespace orvane
