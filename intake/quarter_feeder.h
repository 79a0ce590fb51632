// Conditioned samples to the decoder a quarter of the capture buffer at a time, as a capture
// device's notifications hand them over, without a capture buffer: the threshold the
// conditioning hears from the slicer changes only at these boundaries, live and from a file.
#pragma once

#include "ltc_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class QuarterFeeder {
  public:
    // Opens the decoder's stream at `samplingRate`.
    QuarterFeeder(LtcDecoder& decoder, int samplingRate);

    void Feed(const std::uint8_t* samples, std::size_t count);
    // Hands over a partly filled last quarter, then ends the signal, so that every sample is
    // decoded and the last frame listed.
    void Finish();

  private:
    void Hand(const std::uint8_t* samples, std::uint32_t n);

    LtcDecoder& decoder_;
    std::uint32_t lap_;      // samples in a lap: CaptureBufferBytes
    std::uint32_t quarter_;  // lap_ / 4, truncated
    // Where a capture buffer of lap_ bytes would stand after the samples handed over: the
    // quarter the last one lies in names the notification, index 3 ending a lap. (Where lap_ is
    // not a multiple of four, as at 11025 Hz, the quarters move through the laps.)
    std::uint32_t position_ = 0;
    std::vector<std::uint8_t> pending_;  // samples of a quarter not yet complete
};

}  // namespace orvane
