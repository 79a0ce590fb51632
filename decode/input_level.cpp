/*
 * Reduces a block of samples to its peak and a count of samples at either end of the range, then
 * judges and words the result. Both MeasureLevel overloads report on the 16-bit scale, so Add can
 * merge them and PeakDbfs needs only one reference.
 */
#include "input_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvane {

double InputLevel::PeakDbfs() const {
    // Zero has no logarithm, hence minus infinity; 32768 gives 0 dBFS and 16384 about -6.0.
    return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -INFINITY;
}

bool InputLevel::Clips() const {
    return peak >= kClipPeak || railSamples > kClipRailSamples;
}

std::string InputLevel::Text() const {
    if (Silent()) {
        return "no input";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS%s", PeakDbfs(),
                  Clips() ? " CLIP" : (Low() ? " LOW" : ""));
    return text;
}

void InputLevel::Add(const InputLevel& other) {
    peak = std::max(peak, other.peak);
    railSamples += other.railSamples;
}

InputLevel MeasureLevel(const std::int16_t* samples, std::size_t count) {
    // Two plain reductions the compiler vectorises; a branch per sample would cost more than
    // the rest of the conversion.
    int lowest = 0;
    int highest = 0;
    int rails = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = samples[i];
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
        rails += (s == -32768) | (s == 32767);
    }
    // Negated as an int, -32768 becomes 32768, which 16 bits could not hold. An empty block gives
    // 0.
    return {std::max(-lowest, highest), rails};
}

InputLevel MeasureLevel(const std::uint8_t* samples, std::size_t count) {
    int lowest = 128;
    int highest = 128;
    int rails = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int v = samples[i];
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        rails += (v == 0) | (v == 255);
    }
    // Byte 0 gives 128 * 256 = 32768, byte 255 gives 127 * 256 = 32512.
    return {std::max(128 - lowest, highest - 128) * 256, rails};
}

}  // namespace orvane
