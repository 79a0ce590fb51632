// The impulse clock on hand-built impulse trains: one band-limited impulse per biphase-mark level
// change, alternating in sign, at any instant between samples, under noise up to a sixth of the
// impulse's area. Once found, the clock decides every change to within a sample; it lets go
// where the train stops, and finds no clock in hiss or in a train of one interval only.
#include "impulse_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kBlock = 256;
constexpr std::int64_t kLead = 1000;  // quiet input before the train

struct Train {
    std::vector<std::int32_t> x;
    std::vector<double> changes;  // the impulses' instants
};

// `cells` cells of `cell` samples (a fraction allowed), ones where `ones` says (random bits if
// empty), each change an impulse of `area` (16-bit full scale x samples) through a windowed sinc
// cut at 0.48 of the rate; Gaussian noise of `noise` on every sample; `tail` quiet samples after.
Train ImpulseTrain(int cells, double cell, double area, double noise, unsigned seed,
                   const std::vector<bool>& ones = {}, int tail = 2000) {
    std::mt19937 random(seed);
    Train t;
    double at = static_cast<double>(kLead) + 0.37;
    for (int c = 0; c < cells; ++c) {
        const bool one =
            ones.empty() ? random() % 2 != 0 : ones[static_cast<std::size_t>(c) % ones.size()];
        t.changes.push_back(at);
        if (one) {
            t.changes.push_back(at + cell / 2);
        }
        at += cell;
    }
    std::vector<double> y(static_cast<std::size_t>(at) + static_cast<std::size_t>(tail), 0.0);
    double sign = 1;
    for (const double c : t.changes) {
        const auto centre = static_cast<std::int64_t>(std::floor(c));
        for (std::int64_t i = centre - 16; i <= centre + 16; ++i) {
            const double d = static_cast<double>(i) - c;
            const double sinc =
                d == 0 ? 0.96 : std::sin(std::numbers::pi * 0.96 * d) / (std::numbers::pi * d);
            const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * d / 17) +
                                  0.08 * std::cos(2 * std::numbers::pi * d / 17);
            y[static_cast<std::size_t>(i)] += sign * area * sinc * window;
        }
        sign = -sign;
    }
    std::normal_distribution<double> gauss(0.0, noise);
    for (const double v : y) {
        t.x.push_back(static_cast<std::int32_t>(std::lround(v + gauss(random))));
    }
    return t;
}

struct Followed {
    std::int64_t foundAt = -1;  // the end of the block in which the clock was found
    std::vector<ImpulseClock::Change> changes;
    std::int64_t lostAt = -1;
};

// A high-pass's spikes: each change a step on a whole sample, its spike decaying with a time
// constant of 0.6 samples, no sample before it. Cells of `cell` samples, random bits.
Train SpikeTrain(int cells, int cell, double peak, unsigned seed) {
    std::mt19937 random(seed);
    Train t;
    std::int64_t at = kLead;
    for (int c = 0; c < cells; ++c) {
        t.changes.push_back(static_cast<double>(at));
        if (random() % 2 != 0) {
            t.changes.push_back(static_cast<double>(at + cell / 2));
        }
        at += cell;
    }
    std::vector<double> y(static_cast<std::size_t>(at + 2000), 0.0);
    double sign = 1;
    for (const double c : t.changes) {
        for (int k = 0; k < 8; ++k) {
            y[static_cast<std::size_t>(c) + static_cast<std::size_t>(k)] +=
                sign * peak * std::exp(-k / 0.6);
        }
        sign = -sign;
    }
    for (const double v : y) {
        t.x.push_back(static_cast<std::int32_t>(std::lround(v)));
    }
    return t;
}

// Searches block by block until the clock is found, then follows it, as the conditioner does.
Followed Follow(const Train& t, bool bandLimitedOnly = false) {
    ImpulseClock clock;
    Followed f;
    const ImpulseClock::Samples x{t.x.data(), 0};
    std::vector<ImpulseClock::Change> out(64);
    for (std::int64_t from = 4; from + kBlock + 16 <= static_cast<std::int64_t>(t.x.size());
         from += kBlock) {
        if (!clock.Locked()) {
            if (f.lostAt >= 0) {
                break;
            }
            if (clock.Search(x, from, from + kBlock, bandLimitedOnly)) {
                f.foundAt = from + kBlock;
                f.changes.push_back(clock.Last());
            }
        }
        while (clock.Locked()) {
            const std::size_t n = clock.Follow(x, from + kBlock + 16, out.data(), out.size());
            f.changes.insert(f.changes.end(), out.begin(), out.begin() + static_cast<long>(n));
            if (n + 1 < out.size()) {
                break;
            }
        }
        if (!clock.Locked() && f.foundAt >= 0) {
            f.lostAt = clock.LostAt();
        }
    }
    return f;
}

TEST(ImpulseClock, DecidesEveryChangeOnceFound) {
    struct Case {
        const char* name;
        double cell;
        double area;
        double noise;
    };
    const Case cases[] = {
        {"24 fps at 48000 Hz, no noise", 25.0, 15000, 0},
        {"a camera's generator 0.32 % slow", 25.08, 15000, 300},
        {"noise at a sixth of the area", 25.08, 15000, 2500},
        {"0.5 % fast, at a twentieth", 24.875, 15000, 750},
        {"30 fps at 48000 Hz", 20.0, 15000, 1500},
        {"23.976 fps at 96000 Hz", 50.05, 30000, 2500},
        {"-40 dBFS, noise at a sixth", 25.08, 330, 55},
    };
    for (const Case& c : cases) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const Train t = ImpulseTrain(400, c.cell, c.area, c.noise, seed);
            const Followed f = Follow(t);
            // Found within two frames (at the noisiest, sixteen impulses in a row that stand out
            // take a frame or so to come).
            ASSERT_GE(f.foundAt, 0);
            EXPECT_LT(f.foundAt, kLead + static_cast<std::int64_t>(160 * c.cell) + kBlock);
            // From where it was found, every change is decided once, within a sample of its
            // instant, with the level its impulse's sign gives.
            std::size_t k = 0;
            while (k < t.changes.size() &&
                   t.changes[k] < static_cast<double>(f.changes[0].at) - 2) {
                ++k;
            }
            ASSERT_EQ(f.changes.size(), t.changes.size() - k);
            int worst = 0;
            for (const ImpulseClock::Change& change : f.changes) {
                const double error = static_cast<double>(change.at) - t.changes[k];
                worst = std::max(worst, static_cast<int>(std::ceil(std::abs(error) - 0.5)));
                EXPECT_EQ(change.level, k % 2 == 0 ? 1 : 0);
                ++k;
            }
            EXPECT_LE(worst, 1);
            // And it lets go after the last, within two half cells.
            EXPECT_GT(f.lostAt, static_cast<std::int64_t>(t.changes.back()));
            EXPECT_LE(f.lostAt, static_cast<std::int64_t>(t.changes.back() + c.cell + 1));
        }
    }
}

TEST(ImpulseClock, FindsNoClockWhereThereIsNone) {
    struct Case {
        const char* name;
        Train train;
    };
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0.0, 3000.0);
    Train hiss;
    for (int i = 0; i < 48000; ++i) {
        hiss.x.push_back(static_cast<std::int32_t>(std::lround(gauss(random))));
    }
    const Case cases[] = {
        {"hiss", hiss},
        // A run of ones alone (or of zeros alone) could be half cells or whole ones.
        {"ones only", ImpulseTrain(300, 25, 15000, 300, 1, {true})},
        {"zeros only", ImpulseTrain(300, 25, 15000, 300, 1, {false})},
        {"noise at half the area", ImpulseTrain(300, 25, 15000, 7500, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Follow(c.train).foundAt, -1);
    }
}

// Spikes summed back into steps are read better that way when each rises within a sample (a
// high-pass of edges on whole samples); the clock takes them only when asked for band-limited
// impulses if they are wider, as a camera's impulses are, and more so behind a low-pass.
TEST(ImpulseClock, TakesBandLimitedImpulsesOnlyWhenAsked) {
    Train lowPassed = ImpulseTrain(300, 25.08, 15000, 150, 3);
    // A two-pole Butterworth low-pass at a quarter of the rate (12000 Hz at 48000 Hz): the
    // bilinear transform's coefficients at that cutoff.
    const double b0 = 0.29289;
    const double a2 = 0.17157;
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;
    for (std::int32_t& v : lowPassed.x) {
        const double y = b0 * (v + 2 * x1 + x2) - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = static_cast<std::int32_t>(std::lround(y));
    }
    struct Case {
        const char* name;
        Train train;
        bool taken;  // when asked for band-limited impulses only
    };
    const Case cases[] = {
        {"camera impulses", ImpulseTrain(300, 25.08, 15000, 150, 3), true},
        {"low-passed camera impulses", lowPassed, true},
        {"spikes rising within a sample", SpikeTrain(300, 24, 15000, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Follow(c.train).foundAt, -1);
        EXPECT_EQ(Follow(c.train, true).foundAt != -1, c.taken);
    }
}

}  // namespace
}  // namespace orvane::test
