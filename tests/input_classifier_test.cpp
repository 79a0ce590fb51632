// The input classifier on hand-built inputs: each kind of signal it must tell apart, by the
// shapes that separate them, not by the panel's levels.
#include "input_classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

// A biphase-mark level sequence: cells of `cell` samples, a change at every boundary and one in
// the middle of a 1; the bits from a fixed pattern.
std::vector<int> BiphaseLevels(int cells, int cell) {
    std::vector<int> level;
    int v = 1;
    for (int c = 0; c < cells; ++c) {
        const bool one = (c * 7 + c / 3) % 5 < 2;
        v = -v;
        for (int i = 0; i < cell; ++i) {
            if (one && i == cell / 2) {
                v = -v;
            }
            level.push_back(v);
        }
    }
    return level;
}

struct Kinds {
    bool alternating;
    bool returnsToBaseline;
    bool impulseTrain;
};

Kinds Classify(const std::vector<std::int32_t>& x) {
    InputClassifier c(ConditionerKernels::Portable());
    constexpr std::size_t kBlock = 256;
    for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock) {
        std::int32_t peak = 0;
        for (std::size_t i = at; i < at + kBlock; ++i) {
            peak = std::max(peak, std::abs(x[i]));
        }
        // In two parts, as the conditioner measures a block split across deliveries.
        c.Measure(x.data() + at, 100);
        c.Measure(x.data() + at + 100, kBlock - 100);
        c.EndBlock(peak);
    }
    return {c.Alternating(), c.ReturnsToBaseline(), c.ImpulseTrain()};
}

TEST(InputClassifier, TellsSignalKindsApart) {
    const std::vector<int> levels = BiphaseLevels(600, 20);
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0, 1);
    auto make = [&](auto sample) {
        std::vector<std::int32_t> x(levels.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<std::int32_t>(std::lround(sample(i)));
        }
        return x;
    };
    // Each level change as a step (square wave), as a step through a first-order high-pass of
    // 1.5 samples driven into the rails (spikes falling back), or as a one-sample impulse.
    auto change = [&](std::size_t i) { return i > 0 ? (levels[i] - levels[i - 1]) / 2 : 0; };
    double hp = 0;
    struct Case {
        const char* name;
        std::vector<std::int32_t> x;
        Kinds expected;
    };
    const Case cases[] = {
        {"square wave",
         make([&](std::size_t i) { return 10000.0 * levels[i]; }),
         {true, false, false}},
        {"square wave at 0 dB SNR",
         make([&](std::size_t i) { return 10000.0 * (levels[i] + gauss(random)); }),
         {false, false, false}},
        {"white noise",
         make([&](std::size_t) { return 10000.0 * gauss(random); }),
         {false, false, false}},
        {"overdriven spikes falling back to an offset baseline",
         make([&](std::size_t i) {
             hp = hp * std::exp(-1 / 1.5) + 2.0 * change(i);
             return 20000.0 * std::clamp(hp * 4 - 0.03, -1.0, 1.0);
         }),
         {true, true, false}},
        {"one impulse per change with a little noise",
         make([&](std::size_t i) { return 8000.0 * change(i) + 150.0 * gauss(random); }),
         {true, true, true}},
    };
    for (const Case& c : cases) {
        const Kinds k = Classify(c.x);
        EXPECT_EQ(k.alternating, c.expected.alternating) << c.name;
        EXPECT_EQ(k.returnsToBaseline, c.expected.returnsToBaseline) << c.name;
        EXPECT_EQ(k.impulseTrain, c.expected.impulseTrain) << c.name;
    }
}

TEST(InputClassifier, SilenceAndTooFewExcursionsTellNothing) {
    EXPECT_FALSE(Classify(std::vector<std::int32_t>(4096, 0)).alternating);
    std::vector<std::int32_t> two(4096, 0);
    two[1000] = 5000;
    two[2000] = -5000;
    EXPECT_FALSE(Classify(two).alternating);
}

}  // namespace
}  // namespace orvane::test
