// The conditioner's output: level changes decided ahead of the samples, emitted as the unsigned
// 8-bit square wave a capture device would deliver (128 +/- 100, 128 while silent).
#pragma once

#include "sample_run.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class LevelChangeQueue {
  public:
    static constexpr std::uint8_t kHigh = 228;
    static constexpr std::uint8_t kLow = 28;
    static constexpr std::uint8_t kSilence = 128;

    LevelChangeQueue() { changes_.resize(256); }

    // The output takes `value` from sample `at` on (not before the last change queued).
    void Push(std::int64_t at, std::uint8_t value) {
        // The growing is out of line: inlined, as in a vector's push_back, it made every caller
        // save a handful of registers for a path taken a few times a run.
        if (size_ == changes_.size()) {
            Grow();
        }
        changes_[size_++] = {at, value};
    }
    // Where the last change not yet emitted goes, or the end of what was emitted.
    std::int64_t LastQueued() const {
        return size_ == emitted_ ? samplesOut_ : changes_[size_ - 1].at;
    }
    // The value the output has after the last change queued.
    std::uint8_t LastValue() const {
        return size_ == emitted_ ? emitting_ : changes_[size_ - 1].value;
    }
    // Takes back the last change queued.
    void PopBack() { --size_; }
    // The last change not yet emitted is a change of level at `at` or later.
    bool PendingLevelChangeFrom(std::int64_t at) const {
        return size_ > emitted_ && changes_[size_ - 1].at >= at &&
               changes_[size_ - 1].value != kSilence;
    }
    // Samples emitted so far: a change can no longer go before this.
    std::int64_t Emitted() const { return samplesOut_; }

    // Writes the samples up to `upTo` (exclusive) to `out` (none: to the runs alone, see
    // KeepRuns); returns how many.
    std::size_t Emit(std::int64_t upTo, std::uint8_t* out);

    using Run = SampleRun;
    // From now on the samples Emit writes are also appended to `runs` (none: not), as runs in
    // order; two in a row may have the same value. The caller empties it.
    void KeepRuns(std::vector<Run>* runs) { runs_ = runs; }

  private:
    struct Change {
        std::int64_t at;
        std::uint8_t value;
    };
    void Grow();

    std::vector<Change> changes_;  // the first size_ are queued, from index emitted_ on
    std::size_t size_ = 0;
    std::size_t emitted_ = 0;
    std::int64_t samplesOut_ = 0;
    std::uint8_t emitting_ = kSilence;  // value of the samples being emitted
    std::vector<Run>* runs_ = nullptr;
};

}  // namespace orvane
