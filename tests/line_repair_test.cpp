// The stages that repair a line before the trigger: mains hum found and cancelled, and the blind
// equaliser, fed hand-built signals.
#include "blind_equalizer.h"
#include "mains_hum.h"
#include "signal_conditioner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kChunk = 32;
constexpr std::size_t kWindow = 2048;

// Hum at `hz` with harmonics 2, 3 and 7 (the 7th in the LTC band at 60 Hz), `amplitude` peak of
// the fundamental.
double Hum(std::size_t i, double hz, double amplitude) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (const auto& [k, a] : {std::pair{1, 1.0}, {2, 0.2}, {3, 0.5}, {7, 0.2}}) {
        v += a * std::sin(2 * std::numbers::pi * hz * k * t + k);
    }
    return amplitude * v;
}

// Feeds `x` through MainsHum in windows as the low-band filter does (the chunk means, the
// window's power, a low share of one in five), cancelling in place; returns the hum found.
struct HumRun {
    bool on = false;
    double hz = 0;
};
HumRun Feed(MainsHum& hum, std::vector<std::int32_t>& x, double lowShare = 0.2) {
    for (std::size_t w = 0; w + kWindow <= x.size(); w += kWindow) {
        double power = 0;
        for (std::size_t c = w; c < w + kWindow; c += kChunk) {
            double sum = 0;
            for (std::size_t i = c; i < c + kChunk; ++i) {
                sum += x[i];
                power += static_cast<double>(x[i]) * x[i];
            }
            if (hum.Watching()) {
                hum.Watch(sum / kChunk);
            }
        }
        hum.Cancel(x.data() + w, kWindow);
        hum.EndWindow(power / kWindow, lowShare);
    }
    return {hum.On(), hum.On() ? hum.Frequency() : 0};
}

// The amplitude of `x` at `hz` over [from, to).
double AmplitudeAt(const std::vector<double>& x, double hz, std::size_t from, std::size_t to) {
    double re = 0, im = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

TEST(MainsHum, FindsTheLineFollowsItAndCancelsItsHarmonics) {
    for (const double hz : {49.8, 50.0, 50.3, 59.7, 60.4}) {
        MainsHum hum(kRate, kChunk);
        // Biphase-mark cells of 20 samples (LTC at 30 fps) under hum 6 dB over them, 4 s.
        std::mt19937 random(7);
        std::vector<std::int32_t> x(4 * kRate);
        std::vector<double> square(x.size());
        double level = 1000;
        bool one = false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i % 20 == 0) {
                level = -level;
                one = random() % 2 != 0;
            } else if (i % 20 == 10 && one) {
                level = -level;
            }
            square[i] = level;
            x[i] = static_cast<std::int32_t>(std::lround(level + Hum(i, hz, 1600)));
        }
        const HumRun run = Feed(hum, x);
        ASSERT_TRUE(run.on) << hz;
        EXPECT_NEAR(run.hz, hz, 0.05) << hz;
        // Over the last second each harmonic is at least 20 dB down.
        std::vector<double> left(x.size());
        std::vector<double> hums(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            left[i] = x[i] - square[i];
            hums[i] = Hum(i, hz, 1600);
        }
        for (const int k : {1, 2, 3, 7}) {
            const double before = AmplitudeAt(hums, k * hz, 3 * kRate, x.size());
            const double after = AmplitudeAt(left, k * hz, 3 * kRate, x.size());
            EXPECT_LT(20 * std::log10(after / before), -20) << hz << " harmonic " << k;
        }
    }
}

TEST(MainsHum, StaysOffWithoutALine) {
    // Noise falling as 1/f (a sum of one-pole low-passes) and a two-level signal: no line.
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<std::int32_t> x(4 * kRate);
    double a = 0, b = 0, level = 1000;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double g = gauss(random);
        a = 0.999 * a + 0.05 * g;
        b = 0.99 * b + 0.1 * g;
        level = i % 12 == 0 && random() % 2 ? -level : level;
        x[i] = static_cast<std::int32_t>(std::lround(level + 400 * (a + b)));
    }
    MainsHum hum(kRate, kChunk);
    EXPECT_FALSE(Feed(hum, x).on);
    // Nor is it looked for where under 1 % of the input lies under the band.
    MainsHum quiet(kRate, kChunk);
    std::vector<std::int32_t> y(kRate);
    for (std::size_t i = 0; i < y.size(); ++i) {
        y[i] = static_cast<std::int32_t>(std::lround(Hum(i, 50, 1000)));
    }
    Feed(quiet, y, 0.0);
    EXPECT_FALSE(quiet.Watching());
}

TEST(BlindEqualizer, LeavesATwoLevelLineInItsPlace) {
    // Already two levels: the fit has nothing to take away, and the output is the input, where
    // it was.
    std::mt19937 random(9);
    std::vector<std::int32_t> x(kRate);
    std::int32_t level = 3000;
    for (std::size_t i = 0; i < x.size(); ++i) {
        level = i % 12 == 0 && random() % 2 ? -level : level;
        x[i] = level;
    }
    const std::vector<std::int32_t> input = x;
    BlindEqualizer eq;
    eq.SetCell(24);
    eq.Start(x.data() + 512);
    for (std::size_t at = 512; at < x.size(); at += 256) {
        eq.Run(x.data() + at, std::min<std::size_t>(256, x.size() - at));
    }
    for (std::size_t i = 0; i + eq.Lag() < x.size(); ++i) {
        ASSERT_NEAR(x[i], input[i], 30) << i;
    }
}

TEST(BlindEqualizer, SquaresALowPassedLine) {
    // A random two-level signal, half cells of 12 samples, through a two-pole low-pass at
    // a third of the half-cell rate.
    std::mt19937 random(5);
    std::vector<double> line(6 * kRate);
    double level = 1;
    double y1 = 0, y2 = 0;
    const double w = 2 * std::numbers::pi * (kRate / 24.0 / 3) / kRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w);
    const double b0 = (1 - c) / 2 / (1 + alpha), a1 = -2 * c / (1 + alpha),
                 a2 = (1 - alpha) / (1 + alpha);
    double x1 = 0, x2 = 0;
    for (double& v : line) {
        const std::size_t i = static_cast<std::size_t>(&v - line.data());
        level = i % 12 == 0 && random() % 2 ? -level : level;
        const double y = b0 * (level + 2 * x1 + x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = level;
        y2 = y1;
        y1 = y;
        v = 8000 * y;
    }
    std::vector<std::int32_t> x(line.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<std::int32_t>(std::lround(line[i]));
    }
    const std::vector<std::int32_t> input = x;
    BlindEqualizer eq;
    eq.SetCell(24);
    constexpr std::size_t kStart = 256;
    eq.Start(x.data() + kStart);
    ASSERT_TRUE(eq.On());
    EXPECT_EQ(eq.Lag(), 24);
    for (std::size_t at = kStart; at < x.size(); at += 256) {
        eq.Run(x.data() + at, std::min<std::size_t>(256, x.size() - at));
    }
    // Over the last second the output's magnitude spreads far less about its mean than the
    // line's did.
    const auto spread = [](const std::vector<std::int32_t>& v, std::size_t from, std::size_t to) {
        double sum = 0, square = 0;
        for (std::size_t i = from; i < to; ++i) {
            sum += std::abs(v[i]);
            square += static_cast<double>(v[i]) * v[i];
        }
        const double n = static_cast<double>(to - from);
        const double mean = sum / n;
        return std::sqrt(square / n - mean * mean) / mean;
    };
    const std::size_t from = x.size() - kRate, to = x.size() - 64;
    EXPECT_LT(spread(x, from, to), 0.6 * spread(input, from, to));
}

TEST(BlindEqualizer, ItsLagIsHandedOnAtTheEnd) {
    // Biphase cells of 24 samples (25 fps) under white noise at 3.5 dB, to the end of the input:
    // the equaliser is running when it ends, and Finish writes its lag too, within kMostHeld;
    // every sample comes out.
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, 4000);
    std::vector<std::int16_t> in(4 * kRate);
    double level = 6000;
    bool one = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (i % 24 == 0) {
            level = -level;
            one = random() % 2 != 0;
        } else if (i % 24 == 12 && one) {
            level = -level;
        }
        in[i] = static_cast<std::int16_t>(std::clamp(level + gauss(random), -32768.0, 32767.0));
    }
    SignalConditioner conditioner(kRate);
    conditioner.SetSliceThreshold(18);
    std::vector<std::uint8_t> out(in.size() + SignalConditioner::kMostHeld);
    std::size_t written = 0;
    for (std::size_t at = 0; at < in.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, in.size() - at);
        const std::size_t w = conditioner.Process(in.data() + at, n, out.data() + written);
        EXPECT_LE(w, n + SignalConditioner::kMostHeld);
        written += w;
    }
    const std::size_t last = conditioner.Finish(out.data() + written);
    EXPECT_GT(last, static_cast<std::size_t>(SignalConditioner::kHalfSpan +
                                             SignalConditioner::kPlacement));
    EXPECT_LE(last, static_cast<std::size_t>(SignalConditioner::kMostHeld));
    EXPECT_EQ(written + last, in.size());
}

}  // namespace
}  // namespace orvane::test
