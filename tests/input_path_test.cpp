// The conditioner's one decision of the input's path: a table of facts and the path each gives,
// and the path the conditioner takes on signals of each kind (the panel's models, several seeds).
#include "input_path.h"
#include "signal_conditioner.h"
#include "signal_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

TEST(InputPath, TheFactsChooseThePathAndItsStages) {
    struct Case {
        PathFacts facts;
        InputPath path;
        bool ownPath;
        PathStages stages;
    };
    PathFacts heard;
    heard.aboveFloor = true;
    const auto with = [heard](auto set) {
        PathFacts f = heard;
        set(f);
        return f;
    };
    const PathStages none;
    const PathStages sum{.sum = true};
    const PathStages equalise{.equalise = true};
    const Case cases[] = {
        {PathFacts{}, InputPath::kSilent, false, none},
        {heard, InputPath::kTrigger, false, none},
        {with([](PathFacts& f) { f.white = true; }), InputPath::kSilent, false, none},
        {with([](PathFacts& f) { f.summing = true; }), InputPath::kSummedSpikes, true, sum},
        {with([](PathFacts& f) { f.shortImpulses = f.impulseTrain = true; }), InputPath::kTrigger,
         true, none},
        // A locked clock goes on below the floor: its impulses are small beside it.
        {[] {
             PathFacts f;
             f.impulsesLocked = f.impulseTrain = true;
             return f;
         }(),
         InputPath::kImpulseClock, true, none},
        // Under the clock the spikes' sum goes on, ready for when it lets go.
        {with([](PathFacts& f) { f.impulsesLocked = f.impulseTrain = f.summing = true; }),
         InputPath::kImpulseClock, true, sum},
        {with([](PathFacts& f) { f.equalizerOn = true; }), InputPath::kEqualised, false, equalise},
        {with([](PathFacts& f) { f.equalizerOn = f.inverseFixed = true; }),
         InputPath::kLowPassInverse, false, equalise},
        // Gone quiet, the output is silence; the equaliser runs until the block's end stops it.
        {with([](PathFacts& f) { f.equalizerOn = f.white = true; }), InputPath::kSilent, false,
         equalise},
        {with([](PathFacts& f) { f.humCancelled = true; }), InputPath::kTrigger, true, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseInputPath(c.facts), c.path) << PathName(c.path);
        EXPECT_EQ(HasOwnPath(c.facts), c.ownPath) << PathName(c.path);
        EXPECT_EQ(StagesOf(c.facts), c.stages) << PathName(c.path);
    }
}

// The path the conditioner held longest over the signal's second half, blocks of 1500 samples
// as a capture device hands them over.
std::string MostlyTaken(const PanelSignal& s) {
    const std::vector<short> in = MakePanelSignal(s, nullptr);
    SignalConditioner conditioner(s.rate);
    conditioner.SetSliceThreshold(s.rate * 3 / (4 * 80 * static_cast<int>(s.fps + 0.5)));
    std::vector<std::uint8_t> out(1500 + SignalConditioner::kMostHeld);
    std::map<std::string, int> held;
    for (std::size_t at = 0; at < in.size(); at += 1500) {
        const std::size_t n = std::min<std::size_t>(1500, in.size() - at);
        conditioner.Process(in.data() + at, n, out.data());
        if (2 * at > in.size()) {
            ++held[PathName(conditioner.Path())];
        }
    }
    std::string most;
    for (const auto& [name, blocks] : held) {
        if (most.empty() || blocks > held[most]) {
            most = name;
        }
    }
    return most;
}

TEST(InputPath, EachKindOfSignalTakesItsPath) {
    struct Case {
        PanelSignal signal;
        const char* path;
    };
    std::vector<Case> cases;
    for (const unsigned seed : {1u, 2u, 3u}) {
        cases.push_back({{.name = "clean", .seed = seed}, "trigger"});
        cases.push_back({{.name = "spikes", .spikeCells = 0.05, .seed = seed}, "summed spikes"});
        cases.push_back({{.name = "camera",
                          .fps = 24,
                          .seed = seed,
                          .model = PanelSignal::Model::kCameraImpulses,
                          .impulseArea = 0.46,
                          .impulseNoise = 0.01},
                         "impulse clock"});
        cases.push_back({{.name = "low-passed at 0.7 of the bit rate",
                          .peakDb = -6,
                          .seed = seed,
                          .lowPassHz = 0.7 * 80 * 25,
                          .lowPassOrder = 7},
                         "low-pass inverse"});
        cases.push_back({{.name = "white noise 0 dB", .snrDb = 0, .seed = seed}, "equalised"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(MostlyTaken(c.signal), c.path) << c.signal.name << " seed " << c.signal.seed;
    }
}

}  // namespace
}  // namespace orvane::test
