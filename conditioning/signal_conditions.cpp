#include "signal_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

double Dbfs(std::int32_t peak) {
    return 20 * std::log10(static_cast<double>(peak) / 32768.0);
}

double Share(const SignalSurvey& s, std::int64_t blocks) {
    return s.heardBlocks > 0 ? static_cast<double>(blocks) / static_cast<double>(s.heardBlocks)
                             : 0.0;
}

double MainsHz(const SignalSurvey& s) {
    return s.humHzSum / static_cast<double>(s.humBlocks) < 55 ? 50 : 60;
}

}  // namespace

std::vector<SignalCondition> SurveyConditions(const SignalSurvey& s) {
    std::vector<SignalCondition> out;
    if (s.humBlocks > 0 && Share(s, s.humBlocks) >= kShare) {
        const double mains = MainsHz(s);
        // Its level against the rest of the input (the LTC, and what noise there is).
        const double share =
            std::clamp(s.humShareSum / static_cast<double>(s.humBlocks), 1e-6, 1 - 1e-6);
        const double db = 10 * std::log10(share / (1 - share));
        out.push_back(
            {"mains_hum",
             {{"hz", mains}, {"db", db}},
             "mains hum " + Figure(mains, 0) + " Hz, " + Figure(db, 0) + " dB against the LTC"});
    }
    if (s.lowNoiseBlocks > 0 && Share(s, s.lowNoiseBlocks) >= kShare) {
        // (A clean signal puts at most 1.6 % of its energy there; the filter takes it away from
        // 4 %.)
        const double lowDb =
            10 * std::log10(std::max(1e-6, s.lowShareSum / static_cast<double>(s.lowNoiseBlocks)));
        out.push_back(
            {"low_frequency_noise",
             {{"low_band_db", lowDb}},
             "low-frequency noise (" + Figure(lowDb, 0) + " dB of the input under the band)"});
    }
    // Spikes summed or clocked on an input that rests on its baseline between them: white noise
    // at 0 dB has spells summed too, but never rests.
    const bool baseline = Share(s, s.baselineBlocks) >= kShare;
    const bool impulses = baseline && Share(s, s.Blocks(InputPath::kSummedSpikes) +
                                                   s.Blocks(InputPath::kImpulseClock)) >= kShare;
    if (impulses) {
        out.push_back({"impulses", {}, "spikes at the edges (a camera's input or adapter)"});
    } else if (baseline) {
        // Edges that fall back to the baseline, read by the trigger as they are.
        out.push_back({"high_passed", {}, "the line high-passed (each edge falls back)"});
    }
    if (Share(s, s.Blocks(InputPath::kLowPassInverse)) >= kShare) {
        if (s.cutoffHz > 0) {
            out.push_back(
                {"band_limited",
                 {{"cutoff_hz", s.cutoffHz}},
                 "the line low-passed near the bit rate (about " + Figure(s.cutoffHz, 0) + " Hz)"});
        } else {
            out.push_back({"band_limited", {}, "the line low-passed near the bit rate"});
        }
    }
    if (s.peak > 0 && Dbfs(s.peak) < -40) {
        out.push_back({"quiet",
                       {{"peak_dbfs", Dbfs(s.peak)}},
                       "input too quiet: " + Figure(Dbfs(s.peak), 0) + " dBFS"});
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
    return out;
}

std::string LikeliestCause(const SignalSurvey& recent) {
    // About -70 dBFS: the conditioner's floor; below it the input is silence.
    if (recent.recentPeak < 10) {
        return {};
    }
    if (recent.humBlocks > 0 && Share(recent, recent.humBlocks) >= kShare) {
        return "Mains hum " + Figure(MainsHz(recent), 0) + " Hz over the signal";
    }
    if (Dbfs(recent.recentPeak) < -40) {
        return "Input too quiet: " + Figure(Dbfs(recent.recentPeak), 0) + " dBFS";
    }
    if (recent.heardBlocks > 0 &&
        static_cast<double>(recent.clippedBlocks) >= 0.05 * recent.heardBlocks) {
        return "Input clipped";
    }
    return "No LTC on this input";
}

}  // namespace orvane
