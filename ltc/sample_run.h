// The conditioned signal as runs: what the slicer takes besides samples, and what the
// conditioning's level-change queue hands out.
#pragma once

#include <cstdint>

namespace orvane {

// A stretch of samples of one value.
struct SampleRun {
    std::uint8_t value;
    std::uint32_t count;
};

}  // namespace orvane
