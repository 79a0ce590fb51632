// Whether a quarter second of input is two levels, from the measures of hand-built signals.
#include "input_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

namespace orvane::test {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;

// Feeds a second of `sample(i)` in blocks; returns the verdict of each quarter completed.
std::vector<bool> Quarters(const std::function<double(int)>& sample) {
    InputShape shape(kRate);
    std::vector<bool> verdicts;
    for (int at = 0; at + kBlock <= kRate; at += kBlock) {
        InputBlockMeasures m;
        for (int i = at; i < at + kBlock; ++i) {
            const auto x = static_cast<std::int64_t>(std::lround(sample(i) * 8000));
            m.absSum += std::llabs(x);
            m.squareSum += x * x;
        }
        if (shape.Add(m, kBlock)) {
            verdicts.push_back(shape.TwoLevels());
        }
    }
    return verdicts;
}

// A biphase-like square wave: level changes every 24 or 12 samples, with a two-sample ramp.
double Square(int i, int period = 24, double phase = 0) {
    const double t = std::fmod(i + phase, 2.0 * period) / period;  // 0..2
    const double ramp = 2.0 / period;
    if (t < ramp)
        return -1 + 2 * t / ramp;
    if (t < 1)
        return 1;
    if (t < 1 + ramp)
        return 1 - 2 * (t - 1) / ramp;
    return -1;
}

TEST(InputShape, TellsATwoLevelInputFromWhatTheEqualiserIsFor) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 1);
    struct Case {
        const char* name;
        std::function<double(int)> sample;
        bool twoLevels;
    } cases[] = {
        {"square wave", [](int i) { return Square(i); }, true},
        {"square wave, 20 dB SNR", [&](int i) { return Square(i) + 0.1 * gauss(random); }, true},
        {"two square waves of one level", [](int i) { return Square(i) + Square(i, 19, 7); },
         false},
        {"a second square wave 6 dB down", [](int i) { return Square(i) + 0.5 * Square(i, 20, 3); },
         false},
        {"square wave, 0 dB SNR", [&](int i) { return Square(i) + gauss(random); }, false},
        {"sine", [](int i) { return std::sin(i * 0.26); }, false},
        {"noise", [&](int) { return gauss(random); }, false},
        {"silence", [](int) { return 0.0; }, false},
    };
    for (const Case& c : cases) {
        const std::vector<bool> verdicts = Quarters(c.sample);
        ASSERT_EQ(verdicts.size(), 3u) << c.name;  // 187 blocks: three whole quarters
        for (const bool v : verdicts) {
            EXPECT_EQ(v, c.twoLevels) << c.name;
        }
    }
}

TEST(InputShape, AResetStartsTheQuarterAfresh) {
    InputShape shape(kRate);
    InputBlockMeasures noisy;  // a block of Gaussian-like shape: (mean |x|)^2 / mean x^2 = 0.64
    noisy.absSum = 800 * kBlock;
    noisy.squareSum = 1'000'000LL * kBlock;
    InputBlockMeasures square;  // two levels
    square.absSum = 1000 * kBlock;
    square.squareSum = 1'000'000LL * kBlock;
    for (int i = 0; i < 40; ++i) {
        shape.Add(noisy, kBlock);
    }
    shape.Reset();
    bool done = false;
    for (int i = 0; i < 47 && !done; ++i) {
        done = shape.Add(square, kBlock);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(shape.TwoLevels());
}

}  // namespace
}  // namespace orvane::test
