/*
 * Writes queued level changes out as samples, from samplesOut_ up to but not including upTo; out
 * needs room for that many.
 */
#include "level_change_queue.h"

#include <algorithm>

namespace orvane {

std::size_t LevelChangeQueue::Emit(std::int64_t upTo, std::uint8_t* out) {
    if (upTo <= samplesOut_) {
        return 0;
    }
    std::size_t written = 0;
    std::size_t used = emitted_;
    // A change exactly at upTo waits for the next call. With samplesOut_ 10, a change to 200 at 13
    // and upTo 15, three samples keep the old level and two are 200.
    for (; used < changes_.size() && changes_[used].at < upTo; ++used) {
        const Change& c = changes_[used];
        if (c.at > samplesOut_) {
            const auto n = static_cast<std::size_t>(c.at - samplesOut_);
            std::fill_n(out + written, n, emitting_);
            written += n;
            samplesOut_ = c.at;
        }
        emitting_ = c.value;
    }
    // The emitted changes go when all are emitted or many have gathered.
    emitted_ = used;
    if (emitted_ == changes_.size()) {
        changes_.clear();
        emitted_ = 0;
    } else if (emitted_ >= 64) {
        // Erasing shifts the remaining changes down, so it is done in batches.
        changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(emitted_));
        emitted_ = 0;
    }
    const auto n = static_cast<std::size_t>(upTo - samplesOut_);
    std::fill_n(out + written, n, emitting_);
    written += n;
    samplesOut_ = upTo;
    return written;
}

}  // namespace orvane
