// When an output plays the samples handed to it: the output says how much of the stream it has
// played by a given moment, which places the stream's first sample on the steady clock; the
// median of the last 64 places keeps one late answer from moving it, and follows the sound
// card's clock against the steady one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace orvane {

class OutputClock {
  public:
    explicit OutputClock(int samplingRate) : nanosPerSample_(1e9 / samplingRate) {}
    // By `nanos` (steady clock) the output had played `playedNanos` of the stream.
    void OnPlayed(std::int64_t playedNanos, std::int64_t nanos) {
        origins_.push_back(nanos - playedNanos);
        if (origins_.size() > 64) {
            origins_.pop_front();
        }
        std::vector<std::int64_t> sorted(origins_.begin(), origins_.end());
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        origin_ = sorted[sorted.size() / 2];
    }
    // When sample `index` of the stream is heard; OnPlayed first.
    std::int64_t HeardAt(std::int64_t index) const {
        return origin_ + static_cast<std::int64_t>(static_cast<double>(index) * nanosPerSample_);
    }
    double NanosPerSample() const { return nanosPerSample_; }

  private:
    double nanosPerSample_;
    std::deque<std::int64_t> origins_;
    std::int64_t origin_ = 0;
};

}  // namespace orvane
