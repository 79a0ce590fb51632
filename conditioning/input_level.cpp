#include "input_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvane {

double InputLevel::PeakDbfs() const {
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

namespace {

// Two plain reductions the compiler vectorises; a branch per sample would cost more than the
// rest of the conversion. `zero` is silence, `low` and `high` the converter's limits, `scale`
// turns a distance from silence into 16-bit units.
template <typename Sample>
InputLevel Measure(const Sample* samples, std::size_t count, int zero, int low, int high,
                   int scale) {
    int lowest = zero;
    int highest = zero;
    int rails = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int v = samples[i];
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        rails += (v == low) | (v == high);
    }
    return {std::max(zero - lowest, highest - zero) * scale, rails};
}

}  // namespace

InputLevel MeasureLevel(const std::int16_t* samples, std::size_t count) {
    return Measure(samples, count, 0, -32768, 32767, 1);
}

InputLevel MeasureLevel(const std::uint8_t* samples, std::size_t count) {
    return Measure(samples, count, 128, 0, 255, 256);
}

}  // namespace orvane
