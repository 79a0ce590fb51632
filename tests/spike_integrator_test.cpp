// The spike integrator on hand-built spike trains: the steps the spikes stand for come back,
// whatever the spikes' size, and an offset does not stay.
#include "spike_integrator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kCell = 24;       // 25 fps at 48000 Hz
constexpr int kThreshold = 18;  // three quarters of it

// One spike per biphase-mark level change, alternating in sign, of area `area` spread over two
// samples, on an offset; the level each sample should be summed back to (+1 / -1) beside it.
struct Train {
    std::vector<std::int32_t> x;
    std::vector<int> level;
};
Train SpikeTrain(int cells, std::int32_t area, std::int32_t offset, unsigned seed) {
    std::mt19937 random(seed);
    Train t;
    int level = -1;
    auto change = [&] {
        level = -level;
        t.x.push_back(offset + level * area / 2);
        t.x.push_back(offset + level * (area - area / 2));
        t.level.push_back(0);  // half the spike: the sum passes zero here
        t.level.push_back(level);
    };
    for (int c = 0; c < cells; ++c) {
        const bool one = random() % 2 != 0;
        for (int i = 0; i < kCell; ++i) {
            if (i == 0 || (one && i == kCell / 2)) {
                change();
                ++i;
            } else {
                t.x.push_back(offset);
                t.level.push_back(level);
            }
        }
    }
    return t;
}

TEST(SpikeIntegrator, SumsSpikesBackIntoSteps) {
    struct Case {
        const char* name;
        std::int32_t area;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"spikes at -6 dBFS", 16000, 0},
        {"spikes at -60 dBFS, eight bits of fraction keep them", 32, 0},
        {"spikes on an offset of a tenth of their area", 8000, 800},
        {"spikes on a negative offset", 8000, -400},
    };
    for (const unsigned seed : {1u, 2u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            Train t = SpikeTrain(400, c.area, c.offset, seed);
            SpikeIntegrator integrator;
            integrator.SetThreshold(kThreshold);
            // In pieces of odd sizes, as blocks arrive.
            for (std::size_t at = 0; at < t.x.size(); at += 97) {
                integrator.Process(t.x.data() + at, std::min<std::size_t>(97, t.x.size() - at));
            }
            // After the first 100 cells, every sample from the end of a spike on has the sign
            // of its step, at least a quarter of the step's height away from zero.
            int wrong = 0;
            for (std::size_t i = 100 * kCell; i < t.x.size(); ++i) {
                if (t.level[i] != 0 && std::int64_t{t.x[i]} * t.level[i] * 4 < c.area) {
                    ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(SpikeIntegrator, AnOffsetAloneDecaysToNothing) {
    // A constant offset (DC the remover has not yet followed) sums to a ramp; the leak (over
    // some 21 cells here) and the mean taken off bring it back to zero.
    std::vector<std::int32_t> x(400 * kCell, 1000);
    SpikeIntegrator integrator;
    integrator.SetThreshold(kThreshold);
    integrator.Process(x.data(), x.size());
    EXPECT_GT(x[kCell], 1000);
    EXPECT_LE(std::abs(x.back()), 10);
    integrator.Reset();
    std::vector<std::int32_t> zeros(100, 0);
    integrator.Process(zeros.data(), zeros.size());
    EXPECT_EQ(zeros.back(), 0);
}

}  // namespace
}  // namespace orvane::test
