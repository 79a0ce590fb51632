// The input's level as the user needs to judge it: its peak over a capture lap in dBFS, whether
// it clips, whether it is too quiet to trust, or whether nothing comes in at all.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

struct InputLevel {
    int peak = 0;         // largest |sample| in 16-bit units, 0..32768
    int railSamples = 0;  // samples at the converter's limits, -32768 or 32767 (8-bit: 0 or 255)

    // Full scale 0 dB; -inf for digital silence.
    double PeakDbfs() const;
    // Within 0.5 dB of full scale, or more than a few samples stuck at a limit: a square wave's
    // flat top is not clipping, a top flattened by the converter is.
    bool Clips() const;
    // Below -50 dBFS: the conditioning still reads LTC there, but the cable or the gain is
    // probably wrong, and hum or crosstalk of that level is no longer far below it.
    bool Low() const { return peak > 0 && peak < kLowPeak; }
    bool Silent() const { return peak == 0; }

    // "-6.0 dBFS", "-0.1 dBFS CLIP", "-55.2 dBFS LOW" or "no input".
    std::string Text() const;

    // Merges another stretch of input into this one.
    void Add(const InputLevel& other);

    // 32768 x 10^(-0.5 / 20): the top half decibel.
    static constexpr int kClipPeak = 30934;
    // 32768 x 10^(-50 / 20).
    static constexpr int kLowPeak = 104;
    // Samples at a limit that make a clipped lap: one or two may be a true peak.
    static constexpr int kClipRailSamples = 3;
};

// The level of 16-bit samples.
InputLevel MeasureLevel(const std::int16_t* samples, std::size_t count);
// The level of unsigned 8-bit samples (128 is silence), as a buffer without 16-bit input has it.
InputLevel MeasureLevel(const std::uint8_t* samples, std::size_t count);

}  // namespace orvane
