// The conditioner's filter and trigger on hand-built inputs: the square wave it makes of each
// kind of input, checked against the biphase-mark levels the input was made from. (Noisy and
// band-limited inputs go through the whole decoder in the signal panel.)
#include "signal_conditioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kRate = 48000;
constexpr int kCell = 24;  // 25 fps
constexpr int kThreshold = 17;

// Biphase-mark levels (+1 / -1) of random bits, after a quarter second of silence (0).
std::vector<int> Levels(int cells, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int> levels(kRate / 4, 0);
    int level = 1;
    for (int c = 0; c < cells; ++c) {
        const bool one = random() % 2 != 0;
        for (int i = 0; i < kCell; ++i) {
            if (i == 0 || (one && i == kCell / 2)) {
                level = -level;
            }
            levels.push_back(level);
        }
    }
    return levels;
}

std::vector<std::int64_t> Changes(const std::vector<int>& v) {
    std::vector<std::int64_t> at;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] != v[i - 1]) {
            at.push_back(static_cast<std::int64_t>(i));
        }
    }
    return at;
}

// The conditioner's output for `in`, fed in blocks as a capture device hands them over.
std::vector<int> Condition(const std::vector<std::int16_t>& in) {
    SignalConditioner conditioner(kRate);
    conditioner.SetSliceThreshold(kThreshold);
    std::vector<std::uint8_t> out(in.size() + SignalConditioner::kHalfSpan +
                                  SignalConditioner::kPlacement + 1);
    std::size_t written = 0;
    for (std::size_t at = 0; at < in.size(); at += 1500) {
        const std::size_t n = std::min<std::size_t>(1500, in.size() - at);
        written += conditioner.Process(in.data() + at, n, out.data() + written);
    }
    written += conditioner.Finish(out.data() + written);
    EXPECT_EQ(written, in.size());
    std::vector<int> v(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        v[i] = out[i] == 128 ? 0 : out[i] > 128 ? 1 : -1;
    }
    return v;
}

TEST(SignalConditioner, MakesTheSquareWaveOfEachInputKind) {
    enum class Expect { kEdgesInPlace, kEdgesWithinOneSample, kEdgesDelayedAlike, kSilence };
    struct Case {
        const char* name;
        std::function<double(const std::vector<int>&, std::size_t, std::mt19937&)> sample;
        Expect expect;
    };
    std::normal_distribution<double> gauss;
    const Case cases[] = {
        {"square wave at -6 dBFS",
         [](const std::vector<int>& l, std::size_t i, std::mt19937&) { return 16000.0 * l[i]; },
         Expect::kEdgesInPlace},
        {"square wave at -60 dBFS",
         [](const std::vector<int>& l, std::size_t i, std::mt19937&) { return 33.0 * l[i]; },
         Expect::kEdgesInPlace},
        {"square wave on a DC offset of half its level",
         [](const std::vector<int>& l, std::size_t i, std::mt19937&) {
             return 8000.0 * l[i] + (l[i] != 0 ? 4000.0 : 0.0);
         },
         // Until the DC is followed (some eight blocks of 256), a crossing moves by a sample.
         Expect::kEdgesWithinOneSample},
        {"spikes behind a high-pass of a tenth of a cell",
         [](const std::vector<int>& l, std::size_t i, std::mt19937&) {
             // Each change decays back to the baseline with a time constant of 2.4 samples.
             double y = 0;
             for (std::size_t k = i; k > 0 && i - k < 40; --k) {
                 y += (l[k] - l[k - 1]) * 8000.0 * std::exp(-static_cast<double>(i - k) / 2.4);
             }
             return y;
         },
         Expect::kEdgesDelayedAlike},
        {"below the floor: -75 dBFS",
         [](const std::vector<int>& l, std::size_t i, std::mt19937&) { return 6.0 * l[i]; },
         Expect::kSilence},
        {"white noise",
         [&gauss](const std::vector<int>&, std::size_t, std::mt19937& r) {
             return 4000.0 * gauss(r);
         },
         Expect::kSilence},
    };
    for (const unsigned seed : {1u, 2u}) {
        const std::vector<int> levels = Levels(2000, seed);
        const std::vector<std::int64_t> edges = Changes(levels);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::vector<std::int16_t> in(levels.size());
            for (std::size_t i = 0; i < in.size(); ++i) {
                in[i] = static_cast<std::int16_t>(
                    std::clamp(std::lround(c.sample(levels, i, random)), -32768L, 32767L));
            }
            const std::vector<int> out = Condition(in);
            if (c.expect == Expect::kSilence) {
                // (A burst of hiss now and then: see HissStaysSilent.)
                EXPECT_GE(std::count(out.begin(), out.end(), 0) * 100,
                          static_cast<std::ptrdiff_t>(out.size()) * 99);
                continue;
            }
            // The silence before the signal stays silence.
            EXPECT_EQ(std::count(out.begin(), out.begin() + kRate / 4 - 1, 0), kRate / 4 - 1);
            // Past the first 400 cells (the input kind is told over some blocks), each input
            // change has one output change near it: at the same sample, within one, or all of
            // them moved alike (the delay of a filter).
            const std::vector<std::int64_t> got = Changes(out);
            const std::int64_t from = kRate / 4 + 400 * kCell;
            const std::int64_t to = static_cast<std::int64_t>(levels.size()) - 2 * kCell;
            std::int64_t low = kCell;
            std::int64_t high = -kCell;
            std::size_t matched = 0;
            for (const std::int64_t e : edges) {
                if (e < from || e >= to) {
                    continue;
                }
                const auto next = std::lower_bound(got.begin(), got.end(), e);
                std::int64_t d = next == got.end() ? kCell : *next - e;
                if (next != got.begin() && e - *std::prev(next) < std::abs(d)) {
                    d = *std::prev(next) - e;
                }
                low = std::min(low, d);
                high = std::max(high, d);
                ++matched;
            }
            const auto extra = std::count_if(got.begin(), got.end(), [&](std::int64_t g) {
                return g >= from + low && g < to + low;
            });
            EXPECT_EQ(static_cast<std::size_t>(extra), matched) << "changes without an input one";
            switch (c.expect) {
                case Expect::kEdgesInPlace:
                    EXPECT_EQ(low, 0);
                    EXPECT_EQ(high, 0);
                    break;
                case Expect::kEdgesWithinOneSample:
                    EXPECT_GE(low, -1);
                    EXPECT_LE(high, 1);
                    break;
                case Expect::kEdgesDelayedAlike:
                    EXPECT_LE(high - low, 2);
                    EXPECT_LE(std::max(-low, high), kCell / 4);
                    break;
                case Expect::kSilence:
                    break;
            }
        }
    }
}

TEST(SignalConditioner, HissStaysSilent) {
    // An idle input's hiss for a minute, at three levels: the slicer must not be fed bursts of
    // it (told per block of 256, whose correlation spread let 70 to 100 through a minute).
    for (const double sigma : {300.0, 3000.0, 20000.0}) {
        for (const unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(sigma) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::normal_distribution<double> gauss;
            std::vector<std::int16_t> in(60 * kRate);
            for (std::int16_t& v : in) {
                v = static_cast<std::int16_t>(
                    std::clamp(std::lround(sigma * gauss(random)), -32768L, 32767L));
            }
            const std::vector<int> out = Condition(in);
            int bursts = 0;
            for (std::size_t i = 1; i < out.size(); ++i) {
                bursts += out[i] != 0 && out[i - 1] == 0 ? 1 : 0;
            }
            EXPECT_LE(bursts, 3);
        }
    }
}

}  // namespace
}  // namespace orvane::test
