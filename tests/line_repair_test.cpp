// The stages that repair a line before the trigger: mains hum found and cancelled, the blind
// equaliser and the inverse of a low-passed line, fed hand-built signals.
#include "blind_equalizer.h"
#include "low_pass_inverse.h"
#include "mains_hum.h"
#include "signal_conditioner.h"
#include "signal_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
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
HumRun Feed(orvane::MainsHum& hum, std::vector<std::int32_t>& x, double lowShare = 0.2) {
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
        orvane::MainsHum hum(kRate, kChunk);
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
    orvane::MainsHum hum(kRate, kChunk);
    EXPECT_FALSE(Feed(hum, x).on);
    // Nor is it looked for where under 1 % of the input lies under the band.
    orvane::MainsHum quiet(kRate, kChunk);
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
        eq.Process(x.data() + at, std::min<std::size_t>(256, x.size() - at));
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
        eq.Process(x.data() + at, std::min<std::size_t>(256, x.size() - at));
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

namespace orvane::test {
namespace {

// Biphase-mark cells of `cell` samples with random bits (a change at each cell's start, and one
// in the middle of a one), at +/-1, through a Butterworth low-pass at `cutoff` bit rates.
std::vector<std::int32_t> BiphaseLine(double cell, double cutoff, int order, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<double> line(static_cast<std::size_t>(400 * cell));
    double level = 1;
    for (std::size_t k = 0; (k + 1) * cell <= static_cast<double>(line.size()); ++k) {
        const bool one = random() % 2 != 0;
        const auto start = static_cast<std::size_t>(std::lround(k * cell));
        const auto middle = static_cast<std::size_t>(std::lround((k + 0.5) * cell));
        const auto end = static_cast<std::size_t>(std::lround((k + 1) * cell));
        level = -level;
        for (std::size_t i = start; i < end; ++i) {
            if (one && i == middle) {
                level = -level;
            }
            line[i] = level;
        }
    }
    if (cutoff > 0) {
        ButterworthLowPass(line, kRate, cutoff * kRate / cell, order);
    }
    std::vector<std::int32_t> x(line.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<std::int32_t>(std::lround(8000 * line[i]));
    }
    return x;
}

TEST(LowPassInverse, DesignUndoesTheLowPassInTheBand) {
    // The filter times the low-pass it inverts is a delay of half its length, within 1.5 dB and
    // a twentieth of a cycle, at the zeros' and the ones' fundamentals, where the inverse asks
    // for no more than about 15 dB across the band fitted (to 1.2 bit rates). (The ridge makes
    // steeper ones depart from the inverse by several dB, 4.5 at 0.5 bit rates for the 5th order
    // at 0.7; they are still tried, and the dispersion judges them.)
    constexpr double kCell = 20;
    constexpr int kTaps = 40;
    constexpr double cutoff = 0.9;
    for (const int order : {2, 3, 5}) {
        {
            const std::vector<double> w = low_pass_inverse::Design(kCell, kTaps, order, cutoff);
            ASSERT_EQ(w.size(), static_cast<std::size_t>(kTaps));
            for (const double rate : {0.5, 1.0}) {
                const double f = rate / kCell;  // cycles per sample
                std::complex<double> response = 0;
                for (int k = 0; k < kTaps; ++k) {  // w[k] weighs the input kTaps - 1 - k back
                    response += w[static_cast<std::size_t>(k)] *
                                std::polar(1.0, -2 * std::numbers::pi * f * (kTaps - 1 - k));
                }
                // The analogue low-pass's response at that frequency.
                std::complex<double> h = 1;
                const std::complex<double> s(0, rate / cutoff);
                for (int k = 0; k < order; ++k) {
                    const auto pole =
                        std::polar(1.0, std::numbers::pi * (2 * k + 1 + order) / (2 * order));
                    h *= -pole / (s - pole);
                }
                const std::complex<double> total =
                    response * h * std::polar(1.0, 2 * std::numbers::pi * f * (kTaps / 2));
                EXPECT_NEAR(20 * std::log10(std::abs(total)), 0, 1.5)
                    << order << " " << cutoff << " " << rate;
                EXPECT_NEAR(std::arg(total) / (2 * std::numbers::pi), 0, 0.05)
                    << order << " " << cutoff << " " << rate;
            }
        }
    }
}

TEST(LowPassInverse, PicksAnInverseOnlyForALowPassedLine) {
    constexpr double kCell = 20;  // 30 fps
    constexpr std::size_t kFrom = low_pass_inverse::kReach;
    constexpr std::size_t kLength = 1000;
    for (const unsigned seed : {1U, 2U, 3U}) {
        for (const int order : {5, 6}) {
            const std::vector<std::int32_t> x = BiphaseLine(kCell, 0.7, order, seed);
            const auto inverse = low_pass_inverse::Pick(x.data() + kFrom, kLength, kRate);
            ASSERT_TRUE(inverse.has_value()) << seed << " " << order;
            EXPECT_EQ(inverse->cell, kCell) << seed << " " << order;
            EXPECT_EQ(inverse->weights.size(), 60U);
            // Over the rest of the line too its output is far nearer two levels than the line.
            const std::size_t later = kFrom + kLength, n = x.size() - later;
            EXPECT_LT(low_pass_inverse::Dispersion(inverse->weights, x.data() + later, n),
                      0.7 * low_pass_inverse::Dispersion({1.0}, x.data() + later, n))
                << seed << " " << order;
        }
        // A clean line is two levels already; noise is no nearer two levels through any filter.
        const std::vector<std::int32_t> clean = BiphaseLine(kCell, 0, 0, seed);
        EXPECT_FALSE(low_pass_inverse::Pick(clean.data() + kFrom, kLength, kRate));
        std::mt19937 random(seed);
        std::normal_distribution<double> gauss(0, 3000);
        std::vector<std::int32_t> noise(kFrom + kLength);
        for (std::int32_t& v : noise) {
            v = static_cast<std::int32_t>(std::lround(gauss(random)));
        }
        EXPECT_FALSE(low_pass_inverse::Pick(noise.data() + kFrom, kLength, kRate));
    }
}

TEST(LowPassInverse, MeanFrequency) {
    // A sine's is its own frequency, in cycles per sample.
    for (const double f : {0.01, 0.05, 0.2}) {
        double squares = 0, lags = 0, before = 0;
        for (int i = 0; i < 48000; ++i) {
            const double v = std::sin(2 * std::numbers::pi * f * i);
            squares += v * v;
            lags += v * before;
            before = v;
        }
        EXPECT_NEAR(low_pass_inverse::MeanFrequency(squares, lags), f, f / 100);
    }
    EXPECT_EQ(low_pass_inverse::MeanFrequency(0, 0), 0);
}

}  // namespace
}  // namespace orvane::test
