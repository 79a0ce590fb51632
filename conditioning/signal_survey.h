// What the conditioner saw of a signal over its whole length, as counts: how long each path ran,
// how long mains hum was cancelled and at what frequency, the input's peak, clipping and DC.
// What a report says was wrong with the signal is read from it.
#pragma once

#include "input_path.h"
#include "noise_meter.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvane {

struct SignalSurvey {
    static constexpr std::int32_t kClipped = 32440;  // within 0.1 dB of full scale (16 bits)

    std::int64_t blocks = 0;                   // blocks of input seen
    std::int64_t heardBlocks = 0;              // above the floor and not hiss
    std::array<std::int64_t, 6> pathBlocks{};  // of those, per path (InputPath's order)
    std::int64_t humBlocks = 0;                // mains hum being cancelled
    double humHzSum = 0;                       // its frequency, summed over those blocks
    double humShareSum = 0;          // the share of the input's power in its fundamental, summed so
    std::int32_t peak = 0;           // the largest |sample| after DC removal
    std::int64_t clippedBlocks = 0;  // heard blocks whose peak reached kClipped
    std::int64_t dcSum = 0;          // the DC followed, summed over the heard blocks
    double cutoffHz = 0;             // the low-pass a picked inverse undoes, as judged; 0: none
    std::int32_t recentPeak = 0;     // the largest |sample| of the last two seconds or so
    std::int64_t lowNoiseBlocks = 0;  // heard blocks with what lies under the band taken away,
                                      // no hum among it
    double lowShareSum = 0;           // the share of energy under the band, over those blocks
    std::int64_t baselineBlocks = 0;  // heard blocks whose input returns to its baseline between
                                      // edges (a line through a strong high-pass)
    NoiseCounts noise;                // the heard blocks' second differences (see NoiseMeter)

    // One block's facts.
    void Add(const PathFacts& facts, InputPath path, std::int32_t blockPeak, std::int32_t dc,
             double humHz, bool returnsToBaseline, bool lowBandOn, double lowShare, double humShare,
             const NoiseCounts* noiseBlock) {
        ++blocks;
        peak = std::max(peak, blockPeak);
        if (!IsHeard(facts) && path != InputPath::kImpulseClock) {
            return;
        }
        ++heardBlocks;
        ++pathBlocks[static_cast<std::size_t>(path)];
        clippedBlocks += blockPeak >= kClipped ? 1 : 0;
        dcSum += dc;
        baselineBlocks += returnsToBaseline ? 1 : 0;
        if (noiseBlock != nullptr) {
            noise.Add(*noiseBlock);
        }
        if (facts.humCancelled) {
            ++humBlocks;
            humHzSum += humHz;
            humShareSum += humShare;
        } else if (lowBandOn) {
            ++lowNoiseBlocks;
            lowShareSum += lowShare;
        }
    }
    std::int64_t Blocks(InputPath path) const { return pathBlocks[static_cast<std::size_t>(path)]; }

    // What came after `earlier` (a survey of the same signal, taken before): the counts between
    // the two, and the peak of the last two seconds as the peak.
    SignalSurvey Since(const SignalSurvey& earlier) const {
        SignalSurvey d = *this;
        d.peak = recentPeak;
        d.blocks -= earlier.blocks;
        d.heardBlocks -= earlier.heardBlocks;
        for (std::size_t i = 0; i < pathBlocks.size(); ++i) {
            d.pathBlocks[i] -= earlier.pathBlocks[i];
        }
        d.humBlocks -= earlier.humBlocks;
        d.humHzSum -= earlier.humHzSum;
        d.humShareSum -= earlier.humShareSum;
        d.clippedBlocks -= earlier.clippedBlocks;
        d.dcSum -= earlier.dcSum;
        d.baselineBlocks -= earlier.baselineBlocks;
        d.lowNoiseBlocks -= earlier.lowNoiseBlocks;
        d.lowShareSum -= earlier.lowShareSum;
        d.noise.Subtract(earlier.noise);
        return d;
    }
};

}  // namespace orvane
