// Turns unsigned 8-bit samples of a biphase-mark signal into bits.
#pragma once

#include "capture_sizes.h"
#include "frame_assembler.h"
#include "sample_run.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

// Every bit cell begins with a level change; a 0 is one run of a whole cell, a 1 two runs of half
// a cell. The slicer measures runs, classifies each against SliceThreshold and adapts that
// threshold from a run-length histogram every 95 level changes, so it follows the sampling rate
// and the frame rate by itself.
class BitSlicer {
  public:
    // Samples 122..132 lie in the dead band around silence (128): they belong to no run.
    static constexpr int kDeadBandLow = 122;
    static constexpr int kDeadBandHigh = 132;
    static constexpr int kMaxRun = 50;
    static constexpr int kChangesPerEstimate = 95;

    explicit BitSlicer(LtcFrameAssembler& assembler) : assembler_(&assembler) {}
    // A slicer that decides no bits: it follows the threshold alone, as the slicer it copies
    // would over the same samples.
    BitSlicer() : assembler_(nullptr) {}

    // Runs the slicer over `count` samples in order; bits go to the assembler as decided.
    void SliceSamples(const std::uint8_t* samples, std::size_t count);
    // The same over `n` runs of samples of one value each, without reading them: a square wave
    // comes as runs.
    void SliceRuns(const SampleRun* runs, std::size_t n);

    // The input ended (the end of a file): its last run ends a cell, as silence would.
    void EndOfSignal();

    // Set at every stream open: SamplingRate / 3200 gives 15 at 48000 Hz, 30 at 96000 Hz.
    // A threshold of 3 or less at an open (a rate below 12800 Hz) means cells of a few samples,
    // whose runs SplitShortRuns parts.
    void SetThreshold(int threshold) {
        sliceThreshold_ = threshold;
        fewSamplesPerCell_ = threshold <= kFewSamplesThreshold;
    }
    int Threshold() const { return sliceThreshold_; }

    // Histogram peak rule; public so that it can be checked on prepared histograms.
    // Returns the new threshold, or `current` when the histogram has no usable peak.
    static int EstimateThreshold(const std::array<int, kMaxRun + 1>& histogram, int current);
    // The rule for cells of a few samples: the threshold parts the runs into two classes.
    static int SplitShortRuns(const std::array<int, kMaxRun + 1>& histogram, int current);

    int Level() const { return level_; }
    int RunLength() const { return runLength_; }
    int SilenceCount() const { return silenceCount_; }
    int HalfBitPending() const { return halfBitPending_; }
    int TransitionCount() const { return transitionCount_; }
    const std::array<int, kMaxRun + 1>& Histogram() const { return runHistogram_; }
    // Samples sliced since the program started; positions of frames are counted in these.
    std::int64_t SamplesSliced() const { return samplesSliced_; }

  private:
    void SignalLossReset() {
        halfBitPending_ = 0;
        shifted_ = 0;
        parityKnown_ = false;
        if (assembler_ != nullptr) {
            assembler_->SignalLost();
        }
    }
    void OnLevelChange(int run, std::int64_t position) {
        // Runs of 0 (a one-sample level) and over-long ones (51, or 50 after growing beyond:
        // the count alternates) are classified but not counted in the histogram; the over-long
        // ones are counted apart as they grow beyond (see Reestimate).
        // (An over-long level ends at 50 or 51: the common case reads no member.)
        if (run >= kMaxRun) [[unlikely]] {
            if (run == kMaxRun && !beyond_) {
                ++runHistogram_[kMaxRun];
            }
            beyond_ = false;
        } else if (run >= 1) {
            ++runHistogram_[run];
        }
        if (transitionCount_++ > kChangesPerEstimate - 2) {
            Reestimate();
        }
        if (assembler_ != nullptr) {
            DecideBit(run, position);
        }
    }
    // A sample of silence at `at`. Longer silence than a half cell means the signal is gone;
    // the count is then held at the threshold, so the reset repeats every second sample while
    // silence lasts.
    void SilentSample(int& silence, int& run, std::int64_t at) {
        if (silence++ > sliceThreshold_) {
            // The last cell of a signal ends in silence, not in a level change: the start of the
            // silence ends it (in reverse play that cell is the last frame's bit 0).
            if (run > sliceThreshold_ / 3) {
                OnLevelChange(run, at - silence + 1);
            }
            silence = sliceThreshold_;
            run = 0;
            beyond_ = false;
            SignalLossReset();
            cellStartKnown_ = false;
        }
    }
    // `k` samples of silence after the signal went: the count goes threshold + 1, threshold (a
    // reset), threshold + 1, ... sample by sample, so a stretch of it is taken at once.
    void SilenceGone(int& silence, std::size_t k) {
        if (silence > sliceThreshold_ || k >= 2) {
            SignalLossReset();
            cellStartKnown_ = false;
        }
        silence = sliceThreshold_ +
                  static_cast<int>((static_cast<std::size_t>(silence - sliceThreshold_) + k) % 2);
    }
    void Reestimate();
    void DecideBit(int run, std::int64_t position);
    // `count` samples continue the level: the run grows.
    void Grow(int& run, std::size_t count) {
        const int grown = run + static_cast<int>(std::min<std::size_t>(count, 64));
        if (grown <= kMaxRun + 1) {
            run = grown;
        } else {
            GrowBeyond(run, count);
        }
    }
    void GrowBeyond(int& run, std::size_t count);
    void SliceDeadBand(std::size_t count);
    static bool InDeadBand(unsigned x) {
        return x - kDeadBandLow <= unsigned{kDeadBandHigh - kDeadBandLow};
    }

    LtcFrameAssembler* assembler_;  // none: the threshold is followed alone

    int level_ = 0;           // 1 above the dead band, 0 below it
    int runLength_ = 0;       // samples of the current level after the first one, 0..51
    bool beyond_ = false;     // the current level grew past 51
    int overlong_ = 0;        // levels that grew past 51 since the last estimate
    int silenceCount_ = 0;    // dead-band samples in a row, held at the threshold
    int halfBitPending_ = 0;  // 1 after an odd number of half-cell runs: pairs the halves of a 1
    int shifted_ = 0;  // 1 when the last whole cell found a half pending: ones decided mid-cell
    bool parityKnown_ = false;  // a whole cell has set shifted_ since the signal (re)started
    // The assembler has been told where a cell began since the signal started or came back
    // after silence; until then the first bit's cell has no start (its frame was listed as
    // starting at sample 0, or where the signal before the silence ended).
    bool cellStartKnown_ = false;
    std::int64_t levelStart_ = 0;     // where the current level began (a change, or after silence)
    int transitionCount_ = 0;         // level changes since the last estimate, 0..94
    int sliceThreshold_ = 0;          // runs longer than this are whole cells
    bool fewSamplesPerCell_ = false;  // opened at a rate below 12800 Hz
    std::array<int, kMaxRun + 1> runHistogram_{};  // [k]: runs of length k, 1..50
    std::int64_t samplesSliced_ = 0;
};

}  // namespace orvane
