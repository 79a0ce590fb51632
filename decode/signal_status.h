// Signal status, frame-rate estimate and direction: what the panel says about the signal.
#pragma once

#include "frame_assembler.h"
#include "host.h"

#include <cstdint>

namespace orvane {

// The display faces; the first two are seven-segment faces, which show the no-signal text in
// the digit and colon positions of a timecode.
enum DisplayFont : int { kClassic7Seg = 0, kModern7Seg = 1, kMSUIGothic = 2, kMeiryoUI = 3 };

// Distance in samples between the first two LTC sync words of one capture-buffer lap, found from
// 24 short runs in a row (the twelve ones of a sync word). 0 when two were not found.
struct SyncInterval {
    int frameLengthSamples = 0;
    int syncMarkIndex = 0;  // where the first sync word's ones end; the waveform starts here
};
SyncInterval SyncIntervalMeasure(const std::uint8_t* lap, int captureBufferBytes,
                                 int sliceThreshold);

// Averages 30 sync intervals into an integer frame rate and shows rate, flags, threshold and
// direction.
class FrameRateEstimate {
  public:
    static constexpr int kIntervalsPerEstimate = 30;

    // trunc(SamplingRate x 30.015) in integer arithmetic: exact at both rates (1440720 at
    // 48000 Hz, 2881440 at 96000 Hz). 30.015 is 30 intervals x 1.0005, so the quotient is the mean
    // rate raised by 0.05 % before truncation: 23.976 gives 23, 29.97 gives 29, 30 gives 30.
    void SetSamplingRate(int samplingRate) {
        fpsReference_ = static_cast<int>(static_cast<std::int64_t>(samplingRate) * 30015 / 1000);
    }

    void Estimate(int frameLengthSamples, const DecodedTimecode& tc, int sliceThreshold,
                  BoundTexts& texts, PanelSink& panel, PropertySink& properties);

    int IntervalSum() const { return intervalSum_; }
    int IntervalCount() const { return intervalCount_; }
    int MeasuredFps() const { return measuredFps_; }
    int FpsReference() const { return fpsReference_; }
    int MsPerFrame() const { return msPerFrame_; }
    int DriftStep() const { return driftStep_; }

  private:
    int intervalSum_ = 0;    // samples, sum of the intervals gathered so far
    int intervalCount_ = 0;  // 0..29
    int measuredFps_ = 0;    // last integer estimate
    int fpsReference_ = 0;
    int msPerFrame_ = 34;  // internal clock frame length, ms: 42, 40 or 34
    int driftStep_ = 0;    // internal clock drift, ms per second: -1, 0 or 1
};

// "%d" of the rate, with ".976" after 23 and ".97" after 29, then "fps".
std::string RateText(int measuredFps);

// The 500 ms status tick: status panes, source label and the no-signal blink.
class StatusTick {
  public:
    struct Inputs {
        bool decodeActive;
        bool jamSync;
        int displayFont;
        bool deviceLost = false;  // the panes keep the report of the lost device
    };
    void Tick(const Inputs& in, const DecodedTimecode& tc, BoundTexts& texts, PanelSink& panel,
              StatusSink& status);
    int BlinkPhase() const { return blinkPhase_; }

  private:
    int blinkPhase_ = 0;  // which text the next blink shows; never reset
};

}  // namespace orvane
