#include "signal_conditions.h"

#include "timecode.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace orvane {

namespace {

// A path or the hum canceller counts when it ran for a fifth of the signal heard: long enough
// not to be a passing adaptation at a signal's start or a splice.
constexpr double kShare = 0.2;

std::string Figure(double v, int places) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, v);
    return text;
}

}  // namespace

std::vector<SignalCondition> SignalConditions(const SignalSurvey& s, const ContinuityReport& r) {
    std::vector<SignalCondition> out;
    const auto share = [&s](std::int64_t blocks) {
        return s.heardBlocks > 0 ? static_cast<double>(blocks) / static_cast<double>(s.heardBlocks)
                                 : 0.0;
    };
    if (share(s.humBlocks) >= kShare) {
        const double hz = s.humHzSum / static_cast<double>(s.humBlocks);
        const double mains = hz < 55 ? 50 : 60;
        out.push_back({"mains_hum", {{"hz", mains}}, "mains hum " + Figure(mains, 0) + " Hz"});
    }
    const bool impulses =
        share(s.Blocks(InputPath::kSummedSpikes) + s.Blocks(InputPath::kImpulseClock)) >= kShare;
    if (impulses) {
        out.push_back({"impulses", {}, "spikes at the edges (a camera's input or adapter)"});
    } else if (share(s.baselineBlocks) >= kShare) {
        // Edges that fall back to the baseline, read by the trigger as they are.
        out.push_back({"high_passed", {}, "the line high-passed (each edge falls back)"});
    }
    if (share(s.Blocks(InputPath::kLowPassInverse)) >= kShare) {
        out.push_back({"band_limited", {}, "the line low-passed near the bit rate"});
    }
    if (s.peak > 0) {
        const double peakDbfs = 20 * std::log10(static_cast<double>(s.peak) / 32768.0);
        if (peakDbfs < -40) {
            out.push_back({"quiet",
                           {{"peak_dbfs", peakDbfs}},
                           "input too quiet: " + Figure(peakDbfs, 0) + " dBFS"});
        }
    }
    if (s.heardBlocks > 0 && static_cast<double>(s.clippedBlocks) >= 0.05 * s.heardBlocks) {
        out.push_back({"clipped", {}, "clipped"});
    }
    if (s.heardBlocks > 0) {
        const double dc = static_cast<double>(s.dcSum) / static_cast<double>(s.heardBlocks);
        if (std::abs(dc) >= 0.02 * 32768) {
            const double percent = 100 * dc / 32768;
            out.push_back({"dc_offset",
                           {{"percent", percent}},
                           "DC offset " + Figure(percent, 1) + " % of full scale"});
        }
    }
    std::int64_t dropouts = 0;
    for (const ReportEvent& e : r.events) {
        dropouts += e.kind == "dropout" ? 1 : 0;
    }
    if (dropouts > 0) {
        out.push_back({"dropouts",
                       {{"count", static_cast<double>(dropouts)}},
                       std::to_string(dropouts) + (dropouts == 1 ? " dropout" : " dropouts")});
    }
    // The rate against the nearest standard one: off by more than half a per cent, the speed.
    if (r.rate > 0) {
        double nearest = 0;
        for (const FrameRate rate : {FrameRate::k23_976, FrameRate::k24, FrameRate::k25,
                                     FrameRate::k29_97, FrameRate::k30}) {
            const RateFraction f = ExactRate(rate);
            const double fps = static_cast<double>(f.numerator) / f.denominator;
            if (nearest == 0 || std::abs(r.rate - fps) < std::abs(r.rate - nearest)) {
                nearest = fps;
            }
        }
        const double percent = 100 * (r.rate / nearest - 1);
        if (std::abs(percent) > 0.5) {
            out.push_back(
                {"speed_off",
                 {{"percent", percent}},
                 "speed " + Figure(percent, 1) + " % off " + Figure(nearest, 2) + " fps"});
        }
    }
    return out;
}

}  // namespace orvane
