// When an output plays the samples handed to it. A pulled output asks for samples as its buffer
// drains, so a sample handed over is heard at most a buffer later; the request that came latest
// for its place in the stream (the buffer then at its emptiest), of the last 64, sets the clock,
// which so follows the sound card's clock against the steady one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>

namespace orvane {

class OutputClock {
  public:
    // `aheadNanos`: how long after that request its first sample is heard (what the output
    // reports of its latency).
    OutputClock(int samplingRate, double aheadNanos)
        : nanosPerSample_(1e9 / samplingRate), ahead_(aheadNanos) {}
    // Sample `index` of the stream was asked for at `nanos` (steady clock).
    void OnRequest(std::int64_t index, std::int64_t nanos) {
        origins_.push_back(static_cast<double>(nanos) -
                           static_cast<double>(index) * nanosPerSample_);
        if (origins_.size() > 64) {
            origins_.pop_front();
        }
    }
    // When sample `index` is heard; OnRequest first.
    std::int64_t HeardAt(std::int64_t index) const {
        const double origin = *std::max_element(origins_.begin(), origins_.end());
        return static_cast<std::int64_t>(origin + ahead_ +
                                         static_cast<double>(index) * nanosPerSample_);
    }
    double NanosPerSample() const { return nanosPerSample_; }

  private:
    double nanosPerSample_;
    double ahead_;
    std::deque<double> origins_;
};

}  // namespace orvane
