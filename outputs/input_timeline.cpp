/*
 * Fits steady-clock nanoseconds to sample positions, and sample positions to a running timecode.
 * OnBlock gathers the origins that SampleAt and NanosOf both read, so between blocks the two are
 * each other's inverse up to rounding; TimeAt uses none of that state.
 */
#include "input_timeline.h"

#include <algorithm>
#include <cmath>

namespace orvane {

void SampleClock::OnBlock(std::int64_t endSample, std::int64_t arrivedNanos,
                          std::int64_t latencyNanos) {
    const double atInput = static_cast<double>(arrivedNanos - latencyNanos);
    // At 48000 Hz, a block ending at sample 48000 that was at the input at 1.5 s gives an origin
    // of 0.5 s.
    origins_.push_back(atInput - static_cast<double>(endSample) * 1e9 / rate_);
    if (origins_.size() > 64) {
        origins_.pop_front();
    }
}

std::optional<double> SampleClock::SampleAt(std::int64_t nanos) const {
    if (origins_.empty()) {
        return std::nullopt;
    }
    const double origin = *std::min_element(origins_.begin(), origins_.end());
    return (static_cast<double>(nanos) - origin) * rate_ / 1e9;
}

std::optional<std::int64_t> SampleClock::NanosOf(double position) const {
    if (origins_.empty()) {
        return std::nullopt;
    }
    const double origin = *std::min_element(origins_.begin(), origins_.end());
    return static_cast<std::int64_t>(std::llround(origin + position * 1e9 / rate_));
}

TimeAtInput TimeAt(const LockedFrame& frame, double position, double offsetSamples) {
    const double since = (position + offsetSamples - static_cast<double>(frame.firstSample)) /
                         std::max(1.0, frame.samplesPerFrame);
    // Floor rather than truncation: a quarter frame before firstSample gives -1 whole frames and
    // phase 0.75, never a negative phase.
    const double whole = std::floor(since);
    const auto frames = static_cast<std::int64_t>(whole);
    TimeAtInput at;
    at.framesSinceLocked = frames;
    at.phase = since - whole;
    at.time = Step(frame.time, frame.framesPerSecond, frame.forward ? frames : -frames);
    return at;
}

}  // namespace orvane
