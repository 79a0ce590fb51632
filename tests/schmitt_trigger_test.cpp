// The Schmitt trigger on hand-built filtered signals: where it flips, and where each change goes.
#include "schmitt_trigger.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace orvane::test {
namespace {

struct Flipped {
    std::ptrdiff_t crossing, start;
    int level;
    bool operator==(const Flipped&) const = default;
};

void PrintTo(const Flipped& f, std::ostream* os) {
    *os << "{crossing " << f.crossing << ", start " << f.start << ", level " << f.level << "}";
}

std::vector<Flipped> Trigger(const std::vector<std::int32_t>& signal, std::int32_t hysteresis,
                             int h, bool sampleBySample = false) {
    // Three samples of zero before the signal, for the look back.
    std::vector<std::int32_t> y(3, 0);
    y.insert(y.end(), signal.begin(), signal.end());
    SchmittTrigger trigger(ConditionerKernels::Best());
    std::vector<Flipped> flips;
    auto note = [&flips](const SchmittTrigger::Flip& f) {
        flips.push_back({f.crossing, f.start, f.level});
    };
    if (sampleBySample) {
        const std::int32_t* end = y.data() + y.size();
        trigger.RunBack(end, 3 - static_cast<std::ptrdiff_t>(y.size()), hysteresis, h, note);
        for (Flipped& f : flips) {  // counted from the signal's first sample, as Run counts
            f.crossing += static_cast<std::ptrdiff_t>(signal.size());
            f.start += static_cast<std::ptrdiff_t>(signal.size());
        }
    } else {
        trigger.Run(y.data() + 3, signal.size(), hysteresis, h, note);
    }
    return flips;
}

TEST(SchmittTrigger, FlipsBeyondTheHysteresisAndPlacesTheChangeWhereTheSignalLeftZero) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> y;
        int h;  // Reach(h): 1 for h = 4, 3 for h = 15
        std::vector<Flipped> flips;
    };
    const Case cases[] = {
        {"a clean rise from zero goes where it left zero", {0, 0, 5, 40, 90}, 15, {{3, 2, 1}}},
        {"reaching the hysteresis exactly is not beyond it", {0, 10, 10, 0}, 4, {}},
        {"a fall then a rise", {50, 50, 0, -50, -50, 0, 50}, 4, {{0, 0, 1}, {3, 3, 0}, {6, 6, 1}}},
        {"a glitch back towards zero does not flip again", {50, 5, 50, -5, 50}, 4, {{0, 0, 1}}},
        {"a zero crossing beyond the reach is the edge before's tail",
         {-50, -2, 1, 2, 3, 4, 60},
         15,
         {{6, 3, 1}}},
        {"a rise from an exact zero starts after the last zero", {0, 0, 0, 30}, 15, {{3, 3, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trigger(c.y, 10, c.h), c.flips) << c.name;
        EXPECT_EQ(Trigger(c.y, 10, c.h, true), c.flips) << c.name << " (sample by sample)";
    }
}

// The vector search finds every crossing of a block of the widest size, where it falls in the
// block.
TEST(SchmittTrigger, FindsCrossingsAcrossAWholeBlock) {
    std::vector<std::int32_t> y(ConditionerKernels::kMaxBlock, 0);
    std::vector<Flipped> expected;
    int level = 0;
    for (std::ptrdiff_t at : {7, 63, 64, 130, 191, 255}) {
        level = 1 - level;
        for (std::size_t k = static_cast<std::size_t>(at); k < y.size(); ++k) {
            y[k] = level ? 100 : -100;
        }
        expected.push_back({at, at, level});
    }
    EXPECT_EQ(Trigger(y, 10, 4), expected);
}

}  // namespace
}  // namespace orvane::test
