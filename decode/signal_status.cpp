#include "signal_status.h"

#include "sample_scan.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orvane {

SyncInterval SyncIntervalMeasure(const std::uint8_t* lap, int captureBufferBytes,
                                 int sliceThreshold) {
    // No dead band here: every sample counts for one of the two levels, 1 above 132.
    const auto n = static_cast<std::size_t>(captureBufferBytes);
    int level = 1;
    int run = 0;
    int shortRuns = 0;
    int marks[2] = {0, 0};
    int found = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end =
            level ? scan::FirstAtOrBelow(lap, i, n, 132) : scan::FirstAtOrAbove(lap, i, n, 133);
        run += static_cast<int>(std::min<std::size_t>(end - i, 1 << 20));
        i = end;
        if (i == n) {
            break;
        }
        if (run > sliceThreshold) {
            shortRuns = 0;
        } else if (++shortRuns == 24) {
            marks[found++] = static_cast<int>(i);
            shortRuns = 0;
            if (found == 2) {
                break;
            }
        }
        level = 1 - level;
        run = 0;
        ++i;
    }
    SyncInterval result;
    result.syncMarkIndex = marks[0];
    if (marks[0] != 0 && marks[1] != 0) {
        result.frameLengthSamples = marks[1] - marks[0];
    }
    return result;
}

std::string RateText(int measuredFps) {
    std::string text = std::to_string(measuredFps);
    if (text == "29") {
        text += ".97";
    } else if (text == "23") {
        text += ".976";
    }
    return text + "fps";
}

void FrameRateEstimate::Estimate(int frameLengthSamples, const DecodedTimecode& tc,
                                 int sliceThreshold, BoundTexts& texts, PanelSink& panel,
                                 PropertySink& properties) {
    if (frameLengthSamples == 0) {
        // One lap without two sync words starts the average again.
        intervalCount_ = 0;
        intervalSum_ = 0;
        return;
    }
    intervalSum_ += frameLengthSamples;
    if (++intervalCount_ != kIntervalsPerEstimate) {
        return;
    }
    if (intervalSum_ > 0) {
        measuredFps_ = fpsReference_ / intervalSum_;
    }

    // Pulled-down rates counted without dropped frames run 0.1 % slow, so the internal clock's
    // seconds last 1 ms longer; drop-frame counting at a whole rate runs fast, 1 ms shorter.
    struct ClockStep {
        int fps;
        int msPerFrame;
        int driftWithoutDf;
        int driftWithDf;
    };
    static constexpr ClockStep kSteps[] = {
        {23, 42, 1, 0}, {24, 42, 0, -1}, {25, 40, 0, -1}, {29, 34, 1, 0}, {30, 34, 0, -1}};
    const bool df = tc.dropFrameFlag != 0;
    msPerFrame_ = 34;  // any other rate: 34 ms frames, no drift
    driftStep_ = 0;
    for (const ClockStep& step : kSteps) {
        if (step.fps == measuredFps_) {
            msPerFrame_ = step.msPerFrame;
            driftStep_ = df ? step.driftWithDf : step.driftWithoutDf;
        }
    }

    const int flags[6] = {tc.dropFrameFlag, tc.colorFrameFlag, tc.bit27,
                          tc.bit43,         tc.bit58,          tc.bit59};
    for (int row = kRowDropFrame; row <= kRowBit59; ++row) {
        properties.SetPropertyValue(row, std::to_string(flags[row]));
    }
    const std::string rate = RateText(measuredFps_);
    properties.SetPropertyValue(kRowFrameRate, rate);
    texts.rate = rate + (df ? " DF" : " NDF");
    panel.PushTexts(texts);
    properties.SetPropertyValue(kRowThreshold, std::to_string(sliceThreshold) + "Bits");
    properties.SetPropertyValue(kRowDirection, tc.forward ? "Forward" : "Reverse");
    intervalCount_ = 0;
    intervalSum_ = 0;
}

void StatusTick::Tick(const Inputs& in, const DecodedTimecode& tc, BoundTexts& texts,
                      PanelSink& panel, StatusSink& status) {
    if (!in.decodeActive) {
        return;
    }
    const char* message = "Decode succeeded.";
    const char* state = "External";
    if (!tc.frameDecoded) {
        message = "Signal not found.";
        if (in.jamSync) {
            state = "Internal";  // the internal clock is showing
        } else {
            state = "Waiting";
            if (blinkPhase_) {
                texts.timecode = tc.timecodeText;
            } else {
                // The seven-segment faces show the text in the timecode's digit positions.
                // A stored face outside the four is drawn with the first face, so it waits like it.
                const bool ordinary = in.displayFont == kMSUIGothic || in.displayFont == kMeiryoUI;
                texts.timecode = ordinary ? "no signal" : "no:si:gn:al";
            }
            blinkPhase_ = 1 - blinkPhase_;
        }
    }
    if (!in.deviceLost) {
        status.SetPaneText(0, message);
        status.SetPaneText(1, state);
    }
    texts.source = state;
    panel.PushTexts(texts);
}

}  // namespace orvane
