// Whether a block of one channel looks like LTC, cheaply enough to ask of every track of a
// recorder's file: LTC crosses zero at every bit cell's edge and in the middle of a one, so the
// intervals between its crossings (band-passed to LTC's band, above mains hum and below most of
// a noise's hiss, with a hysteresis of a quarter of the block's peak) are half cells and whole
// cells, a quarter to two and a half times what the standard rates give (a tape shuttled or
// slowed), in two groups an octave apart. Program audio's intervals spread wide, a tone's sit
// in one group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

class LtcSignature {
  public:
    explicit LtcSignature(int samplingRate);

    // The `frames` samples of one channel, every `stride`-th value from `samples`.
    bool Test(const std::int16_t* samples, std::size_t frames, std::size_t stride) const;
    bool Test(const float* samples, std::size_t frames, std::size_t stride) const;

  private:
    template <typename Sample>
    bool Run(const Sample* samples, std::size_t frames, std::size_t stride, float scale) const;

    float pole_;      // the high-pass's
    float smooth_;    // the low-pass's
    double halfMin_;  // a half cell at 30 fps, in samples
    double cellMax_;  // a whole cell at 23.976 fps
};

}  // namespace orvane
