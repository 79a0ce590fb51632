// The slicer's threshold as the conditioning of a live capture follows it: written on the UI
// thread at every capture notification, read on the audio thread with every block. The one
// handle between the two; the capture buffer itself knows nothing of it.
#pragma once

#include "capture_sizes.h"

#include <atomic>

namespace orvane {

class SliceThresholdLink {
  public:
    explicit SliceThresholdLink(int samplingRate = 48000)
        : threshold_(StartingSliceThreshold(samplingRate)) {}

    void Set(int threshold) { threshold_.store(threshold, std::memory_order_relaxed); }
    int Get() const { return threshold_.load(std::memory_order_relaxed); }

  private:
    std::atomic<int> threshold_;
};

}  // namespace orvane
