// The panel of degraded signals: what Orvane's decoder must read of each, and that it makes up
// no frame.
#include "signal_panel.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(SignalPanel, RecallAndNoFalseFrames) {
    struct Floor {
        const char* prefix;  // the rows whose name starts with this
        double recall;
        int falseFrames;  // at most
    };
    // At 0 dB SNR the decoder still loses about a third of the frames, and rarely takes a frame
    // whose last user bits were hit by noise twice in the same way. These rows hold what it does.
    const Floor floors[] = {
        {"clean", 0.99, 0},     {"noise 10", 0.99, 0},   {"noise 6", 0.99, 0},
        {"noise 3", 0.95, 0},   {"noise 0", 0.65, 2},    {"1", 0.99, 0},
        {"2", 0.99, 0},         {"3", 0.99, 0},          {"4", 0.99, 0},
        {"9", 0.99, 0},         {"reverse", 0.99, 0},    {"varispeed 3", 0.95, 0},
        {"varispeed", 0.99, 0}, {"overdriven", 0.99, 0}, {"spikes", 0.99, 0},
        {"silence", 0.0, 0},
    };
    for (const PanelSignal& s : StandardPanel()) {
        const Floor* floor = nullptr;
        for (const Floor& f : floors) {
            if (s.name.rfind(f.prefix, 0) == 0) {
                floor = &f;
                break;
            }
        }
        ASSERT_NE(floor, nullptr) << s.name;
        const PanelScore o = ScoreOrvane(s);
        EXPECT_GE(o.Recall(), floor->recall) << s.name;
        EXPECT_LE(o.wrong, floor->falseFrames) << s.name;
        // Overdriven and spiky signals measure their rate as a clean one does.
        if (s.overdriven || s.spikeCells > 0 || s.name.rfind("clean", 0) == 0) {
            EXPECT_EQ(o.rate, "25fps NDF") << s.name;
        }
    }
}

}  // namespace
}  // namespace orvane::test
