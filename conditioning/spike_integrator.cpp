#include "spike_integrator.h"

#include <algorithm>
#include <bit>

namespace orvane {

void SpikeIntegrator::Process(std::int32_t* x, std::size_t n) {
    const auto t = static_cast<unsigned>(std::max(threshold_, 2));
    const int leak = std::bit_width(16 * t);
    const int follow = std::bit_width(4 * t) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        integral_ +=
            std::int64_t{x[i]} * 256 - ((integral_ + (std::int64_t{1} << (leak - 1))) >> leak);
        centreLevel_ += (integral_ - centreLevel_ + (std::int64_t{1} << (follow - 1))) >> follow;
        x[i] = static_cast<std::int32_t>(
            std::clamp<std::int64_t>((integral_ - centreLevel_) / 256, -1000000, 1000000));
    }
}

}  // namespace orvane
