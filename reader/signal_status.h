// The sync-interval measurement of a lap and the frame-rate estimate built from it.
#pragma once

#include "decoded_timecode.h"
#include "timecode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// Distance in samples between the first two LTC sync words of one capture-buffer lap, found from
// 24 short runs in a row (the twelve ones of a sync word). 0 when two were not found.
struct SyncInterval {
    int frameLengthSamples = 0;
    int syncMarkIndex = 0;  // where the first sync word's ones end; the waveform starts here
};
SyncInterval SyncIntervalMeasure(const std::uint8_t* lap, int captureBufferBytes,
                                 int sliceThreshold);

// Averages 30 sync intervals into a frame rate, and keeps the rate the label shows.
//
// Only intervals within kTolerance of a standard frame period (23.976, 24, 25, 29.97 or 30 fps)
// are gathered: a sync word missed or found in noise, or a gap in the signal, gives an interval
// that no standard rate has, and averaged in it moved the truncated estimate across a whole
// frame rate (25 read as 24, 0 dB noise as 144). Thirty gathered intervals make an estimate
// when most of them belong to one rate family (23.976/24, 25, 29.97/30); within the family the
// trimmed mean decides to the sample (2000 or 2002 samples at 48000 Hz for 24 or 23.976 fps).
class FrameRateEstimate {
  public:
    static constexpr int kIntervalsPerEstimate = 30;
    // How far an interval may lie from a standard frame period, in parts per thousand: a tape
    // machine's varispeed or a sound card's clock stays well inside, the nearest other family
    // (24 against 25 fps) is 40 parts away.
    static constexpr int kTolerancePerMille = 10;
    // Intervals of the leading family needed out of the 30 for an estimate.
    static constexpr int kAgreeing = 24;
    // Laps in a row whose interval belongs to another family than the rate shown: the source
    // changed. Four laps are half a second; a sync word missed or found in noise gives an
    // interval of no family at all, and two in a row of one other family were never seen.
    static constexpr int kOtherFamilyLaps = 4;

    // The frame periods at `samplingRate`.
    void SetSamplingRate(int samplingRate);

    // What one lap's interval changed: the label went back to no rate (the source changed),
    // and thirty intervals agreed on a rate (MeasuredRate, Shown); both can happen in one lap.
    struct Outcome {
        bool cleared = false;
        bool decided = false;
    };
    // `markAt`: where the lap's first sync word ended, in samples since the stream opened (0 when
    // not known); `tc` the latest frame.
    Outcome Estimate(int frameLengthSamples, const DecodedTimecode& tc, std::int64_t markAt = 0);

    int IntervalCount() const { return intervalCount_; }
    int Rejected() const { return rejected_; }
    // The last estimate; nothing before the first.
    std::optional<FrameRate> MeasuredRate() const { return measured_; }
    // The rate the label shows, with the drop-frame flag; nothing while it shows no rate.
    struct Label {
        FrameRate rate;
        bool dropFrame;
    };
    std::optional<Label> Shown() const {
        return label_ ? std::optional<Label>(Label{*label_, labelDropFrame_ != 0}) : std::nullopt;
    }
    int SamplingRate() const { return samplingRate_; }
    int MsPerFrame() const { return msPerFrame_; }
    int DriftStep() const { return driftStep_; }

  private:
    // The family (0 23.976/24, 1 25, 2 29.97/30) of the standard rate whose period `interval` is
    // within the tolerance of; -1 for none.
    int FamilyOf(int interval) const;
    // The rate of the 30 gathered intervals; nothing when they do not agree.
    std::optional<FrameRate> Decide();
    // Whether the frame shown, or this lap's interval, says that the source is no longer the
    // one whose rate the label shows.
    bool SourceChanged(int family, const DecodedTimecode& tc);

    std::array<int, kIntervalsPerEstimate> intervals_{};       // samples, gathered so far
    std::array<int, kIntervalsPerEstimate> families_{};        // FamilyOf each of them
    std::array<std::int64_t, kIntervalsPerEstimate> marks_{};  // where each lap's was measured
    int intervalCount_ = 0;                                    // 0..29
    int rejected_ = 0;                   // intervals at no standard period, since the stream opened
    std::optional<FrameRate> measured_;  // the last estimate
    int samplingRate_ = 48000;
    int msPerFrame_ = 34;             // internal clock frame length, ms: 42, 40 or 34
    int driftStep_ = 0;               // internal clock drift, ms per second: -1, 0 or 1
    std::optional<FrameRate> label_;  // the rate the label shows; nothing while it shows none
    int labelDropFrame_ = 0;
    int otherFamilyLaps_ = 0;  // laps in a row with an interval of another family than the label's
};

// The rate label's text: "25fps NDF", "29.97fps DF"; "-" for no rate.
std::string RateLabelText(const std::optional<FrameRateEstimate::Label>& label);

}  // namespace orvane
