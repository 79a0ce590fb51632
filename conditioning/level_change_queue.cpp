#include "level_change_queue.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// Writes `n` samples of `value` at out[at]; may write up to 15 more, as far as out[end - 1]. The
// runs are a dozen samples or so: a library fill per run cost more than the writing.
void FillRun(std::uint8_t* out, std::size_t at, std::size_t n, std::size_t end,
             std::uint8_t value) {
    std::uint8_t pattern[16];
    std::memset(pattern, value, sizeof pattern);
    const std::size_t rounded = (n + 15) & ~std::size_t{15};
    if (at + rounded > end) {
        std::fill_n(out + at, n, value);
        return;
    }
    for (std::size_t k = 0; k < rounded; k += 16) {
        std::memcpy(out + at + k, pattern, 16);
    }
}

}  // namespace

void LevelChangeQueue::Grow() {
    changes_.resize(std::max<std::size_t>(256, 2 * changes_.size()));
}

std::size_t LevelChangeQueue::Emit(std::int64_t upTo, std::uint8_t* out) {
    if (upTo <= samplesOut_) {
        return 0;
    }
    // Each run is written in whole 16-byte pieces where it ends before the last of them: the
    // run after it writes over the excess.
    const auto total = static_cast<std::size_t>(upTo - samplesOut_);
    std::size_t written = 0;
    std::size_t used = emitted_;
    // The loop works on locals: the bytes written may alias any member, and the members were
    // read again after every run.
    const Change* changes = changes_.data();
    const std::size_t size = size_;
    std::int64_t samplesOut = samplesOut_;
    std::uint8_t emitting = emitting_;
    for (; used < size && changes[used].at < upTo; ++used) {
        const Change& c = changes[used];
        if (c.at > samplesOut) {
            const auto n = static_cast<std::size_t>(c.at - samplesOut);
            if (out != nullptr) {
                FillRun(out, written, n, total, emitting);
            }
            if (runs_ != nullptr) {
                runs_->push_back({emitting, static_cast<std::uint32_t>(n)});
            }
            written += n;
            samplesOut = c.at;
        }
        emitting = c.value;
    }
    samplesOut_ = samplesOut;
    emitting_ = emitting;
    // The emitted changes go when all are emitted or many have gathered.
    emitted_ = used;
    if (emitted_ == size_) {
        size_ = 0;
        emitted_ = 0;
    } else if (emitted_ >= 64) {
        std::copy(changes_.begin() + static_cast<std::ptrdiff_t>(emitted_),
                  changes_.begin() + static_cast<std::ptrdiff_t>(size_), changes_.begin());
        size_ -= emitted_;
        emitted_ = 0;
    }
    const auto n = static_cast<std::size_t>(upTo - samplesOut_);
    if (out != nullptr) {
        std::fill_n(out + written, n, emitting_);
    }
    if (runs_ != nullptr && n > 0) {
        runs_->push_back({emitting_, static_cast<std::uint32_t>(n)});
    }
    written += n;
    samplesOut_ = upTo;
    return written;
}

}  // namespace orvane
