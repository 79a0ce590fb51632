// The edge regularizer on hand-built level changes: biphase-mark edges of a known bit pattern,
// disturbed as noise and band-limited lines disturb them, and the changes that come out.
#include "edge_regularizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kCell = 24;       // 25 fps at 48000 Hz
constexpr int kThreshold = 18;  // three quarters of it, as the slicer finds
constexpr std::int64_t kStart = 100;

// The level changes of `cells` biphase-mark cells of random bits: one at every cell boundary,
// one in the middle of a 1.
std::vector<std::int64_t> BiphaseEdges(int cells, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::int64_t> edges;
    for (int c = 0; c < cells; ++c) {
        const std::int64_t at = kStart + std::int64_t{c} * kCell;
        edges.push_back(at);
        if (random() % 2 != 0) {
            edges.push_back(at + kCell / 2);
        }
    }
    return edges;
}

// The output of the edges through a regularizer, as samples.
std::vector<std::uint8_t> Regularize(const std::vector<std::int64_t>& edges,
                                     int threshold = kThreshold) {
    LevelChangeQueue queue;
    EdgeRegularizer regularizer(queue);
    regularizer.SetSliceThreshold(threshold);
    int level = 0;
    for (const std::int64_t at : edges) {
        level = 1 - level;
        regularizer.Edge(at, level);
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(edges.back() + 4 * kCell));
    queue.Emit(static_cast<std::int64_t>(out.size()), out.data());
    return out;
}

// Where the output changes value.
std::vector<std::int64_t> Changes(const std::vector<std::uint8_t>& out) {
    std::vector<std::int64_t> at;
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i] != out[i - 1]) {
            at.push_back(static_cast<std::int64_t>(i));
        }
    }
    return at;
}

// Largest distance of a change from the clean edge nearest to it, and whether the counts match.
struct Fit {
    bool sameCount;
    std::int64_t worst;
};
Fit Compare(const std::vector<std::int64_t>& got, const std::vector<std::int64_t>& clean,
            std::size_t from) {
    Fit fit{got.size() == clean.size(), 0};
    for (std::size_t i = from; i < std::min(got.size(), clean.size()); ++i) {
        fit.worst = std::max(fit.worst, std::abs(got[i] - clean[i]));
    }
    return fit;
}

TEST(EdgeRegularizer, DisturbedEdgesComeOutOnTheCellClock) {
    struct Case {
        const char* name;
        // Makes the trigger's edges from the clean ones.
        std::vector<std::int64_t> (*disturb)(const std::vector<std::int64_t>&);
        std::int64_t worst;  // largest distance allowed from the clean edges, after settling
    };
    const Case cases[] = {
        {"clean edges stay where they are", [](const std::vector<std::int64_t>& e) { return e; },
         0},
        {"a level that comes back within two samples is dropped",
         [](const std::vector<std::int64_t>& e) {
             std::vector<std::int64_t> d;
             for (std::size_t i = 0; i < e.size(); ++i) {
                 d.push_back(e[i]);
                 // After every whole cell past the settling, a two-sample glitch in it.
                 if (i > 200 && i + 1 < e.size() && e[i + 1] - e[i] == kCell && i % 7 == 0) {
                     d.push_back(e[i] + 9);
                     d.push_back(e[i] + 11);
                 }
             }
             return d;
         },
         0},
        {"an edge lost between two whole cells is put back halfway",
         [](const std::vector<std::int64_t>& e) {
             std::vector<std::int64_t> d;
             for (std::size_t i = 0; i < e.size(); ++i) {
                 const bool wholeAround = i > 200 && i + 1 < e.size() && e[i] - e[i - 1] == kCell &&
                                          e[i + 1] - e[i] == kCell;
                 if (!(wholeAround && i % 97 == 0)) {
                     d.push_back(e[i]);
                 }
             }
             return d;
         },
         // The change goes exactly where the edge was; the over-long run is learnt as a whole
         // cell, which makes the cell a little long for some sixteen runs after it, and the
         // clock pulls those edges up to 3 samples late.
         3},
        {"edges moved by noise are pulled most of the way to the clock",
         [](const std::vector<std::int64_t>& e) {
             std::vector<std::int64_t> d = e;
             for (std::size_t i = 200; i < d.size(); i += 9) {
                 d[i] += i % 2 == 0 ? 3 : -3;
             }
             return d;
         },
         1},
        {"a band-limited line's delay after a half cell following a whole one is taken off",
         [](const std::vector<std::int64_t>& e) {
             std::vector<std::int64_t> d = e;
             for (std::size_t i = 2; i < d.size(); ++i) {
                 if (e[i - 1] - e[i - 2] == kCell && e[i] - e[i - 1] == kCell / 2) {
                     d[i] += 3;
                 }
             }
             return d;
         },
         1},
    };
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::vector<std::int64_t> clean = BiphaseEdges(2000, seed);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const std::vector<std::int64_t> disturbed = c.disturb(clean);
            // The first changes go through as they come while the cell is learnt; from the
            // 600th edge (about 400 cells in) the clock has it.
            const Fit fit = Compare(Changes(Regularize(disturbed)), clean, 600);
            EXPECT_TRUE(fit.sameCount);
            EXPECT_LE(fit.worst, c.worst);
        }
    }
}

TEST(EdgeRegularizer, EveryRunPassesUntilTheThresholdFitsTheCell) {
    // Play at half speed: cells of 48 samples against a threshold for 24. The slicer must see
    // every run to find the cell, glitches and over-long runs included.
    std::vector<std::int64_t> slow;
    for (int c = 0; c < 400; ++c) {
        slow.push_back(kStart + std::int64_t{c} * 2 * kCell);
    }
    std::vector<std::int64_t> withGlitch = slow;
    withGlitch.insert(withGlitch.begin() + 300, {slow[299] + 20, slow[299] + 22});
    const std::vector<std::int64_t> got = Changes(Regularize(withGlitch));
    // (While the cell estimate grows from nothing it passes the cell the threshold fits, and
    // for a few runs the long ones are split; from then on it has the slow cell.)
    ASSERT_GE(got.size(), 300u);
    EXPECT_TRUE(std::equal(got.end() - 300, got.end(), withGlitch.end() - 300));
}

TEST(EdgeRegularizer, SilenceUntilTheNextEdgeWhichStartsAtTheTriggersLevel) {
    for (const int level : {0, 1}) {
        SCOPED_TRACE(level);
        LevelChangeQueue queue;
        EdgeRegularizer regularizer(queue);
        regularizer.SetSliceThreshold(kThreshold);
        EXPECT_TRUE(regularizer.Silent());
        regularizer.Edge(10, 1 - level);
        regularizer.Edge(34, level);
        regularizer.Silence(50);
        EXPECT_TRUE(regularizer.Silent());
        regularizer.Edge(80, level);
        EXPECT_FALSE(regularizer.Silent());
        std::vector<std::uint8_t> out(100);
        ASSERT_EQ(queue.Emit(100, out.data()), 100u);
        const std::uint8_t high = LevelChangeQueue::kHigh;
        const std::uint8_t low = LevelChangeQueue::kLow;
        EXPECT_EQ(out[0], LevelChangeQueue::kSilence);
        EXPECT_EQ(out[10], level == 0 ? high : low);
        EXPECT_EQ(out[34], level == 0 ? low : high);
        EXPECT_EQ(out[50], LevelChangeQueue::kSilence);
        EXPECT_EQ(out[79], LevelChangeQueue::kSilence);
        EXPECT_EQ(out[80], level == 1 ? high : low);
        // All of it was emitted.
        EXPECT_EQ(queue.Emit(100, out.data()), 0u);
    }
}

// Steady: edges on the cell clock for a while, as a clean signal's; not while noise moves them
// by more than a sample, adds glitches or loses edges.
TEST(EdgeRegularizer, SteadyOnlyWhileTheEdgesStayOnTheClock) {
    struct Case {
        const char* name;
        int jitter;       // samples, uniform either way
        int glitchEvery;  // edges between glitches (0: none)
        bool steady;
    };
    const Case cases[] = {
        {"clean", 0, 0, true},
        {"edges moved by up to three samples", 3, 0, false},
        {"a glitch every 8 edges", 0, 8, false},
    };
    for (const Case& c : cases) {
        std::mt19937 random(5);
        LevelChangeQueue queue;
        EdgeRegularizer regularizer(queue);
        regularizer.SetSliceThreshold(kThreshold);
        int level = 0;
        int n = 0;
        std::vector<std::uint8_t> out(1 << 16);
        for (const std::int64_t at : BiphaseEdges(2000, 3)) {
            const auto moved =
                at + (c.jitter > 0
                          ? static_cast<std::int64_t>(random() % (2 * c.jitter + 1)) - c.jitter
                          : 0);
            level = 1 - level;
            regularizer.Edge(moved, level);
            if (c.glitchEvery > 0 && ++n % c.glitchEvery == 0) {
                regularizer.Edge(moved + 2, 1 - level);
                regularizer.Edge(moved + 3, level);
            }
            queue.Emit(std::max<std::int64_t>(0, moved - 4 * kCell), out.data());
        }
        EXPECT_EQ(regularizer.Steady(), c.steady) << c.name;
    }
}

}  // namespace
}  // namespace orvane::test
