// Samples in whole blocks, however they arrive: what a capture device hands over comes in blocks
// of one size, and the file path keeps to them so that a file decodes the same whatever the size
// of its reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvane {

// Hands `samples` to `take(block pointer, block)` in whole blocks of `block`, keeping what falls
// short of one in `pending` for the next call. A block lying whole in `samples` is handed over
// from there, without a copy.
template <typename Sample, typename Take>
void InWholeBlocks(std::vector<Sample>& pending, std::size_t block, const Sample* samples,
                   std::size_t count, Take&& take) {
    while (count > 0) {
        if (pending.empty() && count >= block) {
            take(samples, block);
            samples += block;
            count -= block;
            continue;
        }
        const std::size_t n = std::min(block - pending.size(), count);
        pending.insert(pending.end(), samples, samples + n);
        samples += n;
        count -= n;
        if (pending.size() == block) {
            take(pending.data(), block);
            pending.clear();
        }
    }
}

}  // namespace orvane
