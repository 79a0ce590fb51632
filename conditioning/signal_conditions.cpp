#include "signal_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

// A path or the hum canceller counts when it ran for a fifth of the signal heard: long enough
// not to be a passing adaptation at a signal's start or a splice.
constexpr double kShare = 0.2;

// Noise is said from 14 dB down: white noise at 10 dB reads 10 to 12 (a low-passed line's curves
// add a little), pink noise at 0 to 12 dB 18 to 22 (its little power high up), a clean line
// 35 and more.
constexpr double kNoisySnrDb = 14;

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
        const double share =
            std::clamp(s.lowShareSum / static_cast<double>(s.lowNoiseBlocks), 1e-6, 1 - 1e-6);
        const double lowDb = 10 * std::log10(share);
        // The LTC against the noise, taking the noise as pink (falling as 1/f from 10 Hz, a
        // third of its power under the band at 25 fps) and the LTC's own share there as 1.6 %:
        // the share is 0.32 n + 0.016 l of n + l. (Pink noise at 0 to 15 dB reads 0 to 13.)
        const double snr =
            10 * std::log10(std::max(0.32 - share, 1e-3) / std::max(share - 0.016, 1e-4));
        out.push_back({"low_frequency_noise",
                       {{"snr_db", snr}, {"low_band_db", lowDb}},
                       "low-frequency noise, SNR " + Figure(snr, 0) + " dB (" + Figure(lowDb, 0) +
                           " dB of the input under the band)"});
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
    // (A spike train's power is not the line's: against it, an adapter's faint hiss reads 12 dB.)
    if (const double snr = s.noise.SnrDb(); snr < kNoisySnrDb && !impulses) {
        out.push_back({"noise", {{"snr_db", snr}}, "noise, SNR " + Figure(snr, 0) + " dB"});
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
