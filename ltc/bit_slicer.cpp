#include "bit_slicer.h"

#include "sample_scan.h"

#include <algorithm>
#include <cmath>

namespace orvane {

void BitSlicer::SliceSamples(const std::uint8_t* samples, std::size_t count) {
    // The common case, a sample continuing the current run, touches only these locals.
    int level = level_;
    int run = runLength_;
    int silence = silenceCount_;
    const std::int64_t base = samplesSliced_;
    std::size_t i = 0;
    while (i < count) {
        // Skip the samples that continue the current level outside the dead band.
        const std::size_t end = level ? scan::FirstAtOrBelow(samples, i, count, kDeadBandHigh)
                                      : scan::FirstAtOrAbove(samples, i, count, kDeadBandLow);
        if (end != i) {
            if (silence != 0 && !cellStartKnown_) {
                levelStart_ = base + static_cast<std::int64_t>(i);  // the level after silence
            }
            silence = 0;
            // No LTC cell is longer than 50 samples at the rates we capture; a longer level is
            // not timecode. Past 51 the count alternates between 50 and 51, resetting at each
            // return to 50, so the reset repeats every second sample while the level lasts.
            Grow(run, end - i);
            i = end;
            if (i == count) {
                break;
            }
        }
        const unsigned x = samples[i];
        if (InDeadBand(x) && silence >= sliceThreshold_ && run == 0) {
            // Silence after the signal went: the count goes threshold + 1, threshold (a reset),
            // threshold + 1, ... sample by sample, so a stretch of it is taken at once.
            const std::size_t end =
                scan::FirstOutside(samples, i, count, kDeadBandLow, kDeadBandHigh);
            SilenceGone(silence, end - i);
            i = end;
            continue;
        }
        if (InDeadBand(x)) {
            SilentSample(silence, run, base + static_cast<std::int64_t>(i));
            ++i;
            continue;
        }
        // Outside the dead band and not the current level: a level change.
        silence = 0;
        level = 1 - level;
        OnLevelChange(run, base + static_cast<std::int64_t>(i));
        levelStart_ = base + static_cast<std::int64_t>(i);
        run = 0;
        ++i;
    }
    level_ = level;
    runLength_ = run;
    silenceCount_ = silence;
    samplesSliced_ = base + static_cast<std::int64_t>(count);
}

void BitSlicer::SliceRuns(const SampleRun* runs, std::size_t n) {
    // As in SliceSamples, the common case touches only locals.
    int level = level_;
    int run = runLength_;
    std::int64_t at = samplesSliced_;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t value = runs[k].value;
        std::size_t count = runs[k].count;
        if (count == 0) {
            continue;
        }
        if (InDeadBand(value)) {
            runLength_ = run;
            samplesSliced_ = at;
            SliceDeadBand(count);
            run = runLength_;
            at = samplesSliced_;
            continue;
        }
        // A level, which changes at its first sample or continues.
        if (silenceCount_ != 0 && !cellStartKnown_) {
            levelStart_ = at;  // the level after silence
        }
        silenceCount_ = 0;
        const int high = value > kDeadBandHigh ? 1 : 0;
        if (level != high) {
            level = high;
            OnLevelChange(run, at);
            levelStart_ = at;
            run = 0;
            ++at;
            if (--count == 0) {
                continue;
            }
        }
        Grow(run, count);
        at += static_cast<std::int64_t>(count);
    }
    level_ = level;
    runLength_ = run;
    samplesSliced_ = at;
}

// Samples in the dead band: silence, counted as SliceSamples counts it.
void BitSlicer::SliceDeadBand(std::size_t count) {
    const std::int64_t base = samplesSliced_;
    for (std::size_t i = 0; i < count; ++i) {
        if (silenceCount_ >= sliceThreshold_ && runLength_ == 0) {
            SilenceGone(silenceCount_, count - i);
            break;
        }
        SilentSample(silenceCount_, runLength_, base + static_cast<std::int64_t>(i));
    }
    samplesSliced_ = base + static_cast<std::int64_t>(count);
}

// A level longer than any cell: past 51 the count alternates between 50 and 51 (see
// SliceSamples).
void BitSlicer::GrowBeyond(int& run, std::size_t count) {
    const std::size_t beyond = count - static_cast<std::size_t>(kMaxRun + 1 - run);
    run = beyond % 2 ? kMaxRun : kMaxRun + 1;
    if (!beyond_) {
        beyond_ = true;
        ++overlong_;
    }
    SignalLossReset();
}

void BitSlicer::EndOfSignal() {
    if (runLength_ > sliceThreshold_ / 3 && runLength_ <= kMaxRun) {
        OnLevelChange(runLength_, samplesSliced_);
    }
    runLength_ = 0;
}

// Where a quarter of the levels or more were longer than any cell, the input was no timecode
// (mains hum before a line begins: its residue's levels of 25 to 50 samples made a peak, and the
// line's first frame was read at a threshold of 26 or 37), and the threshold is kept. Counted
// at 50, as half of them were before (the count alternates), they made the peak there instead
// as a line began under 60 Hz hum: the threshold went to 36 for 25 fps, two frames lost.
void BitSlicer::Reestimate() {
    if (overlong_ * 4 < kChangesPerEstimate) {
        sliceThreshold_ = fewSamplesPerCell_ ? SplitShortRuns(runHistogram_, sliceThreshold_)
                                             : EstimateThreshold(runHistogram_, sliceThreshold_);
    }
    runHistogram_.fill(0);
    transitionCount_ = 0;
    overlong_ = 0;
}

void BitSlicer::DecideBit(int run, std::int64_t position) {
    // The first level after silence or a loss begins the first cell (a whole one or a one's
    // first half): its first sample is that cell's start. (The change from silence itself ends
    // no level, and an over-long level is no cell.)
    if (!cellStartKnown_ && run >= 1) {
        if (run < kMaxRun) {
            assembler_->StartCellAt(levelStart_, levelStart_ - 80 * (kMaxRun + 1));
        }
        cellStartKnown_ = true;  // (after an over-long level the boundary is left as it was)
    }
    if (run > sliceThreshold_) {
        // Between two whole cells come the halves of the ones, in pairs. An odd number of them
        // means a half cell was added or lost (a misplaced edge read a half as a whole cell, or
        // the other way): the ones since the last 0 may be one too many or too few, and the
        // bits after them out of place. The bits decided there are doubtful.
        if (parityKnown_ && halfBitPending_ != shifted_) {
            assembler_->MarkDoubt();
        }
        parityKnown_ = true;
        shifted_ = halfBitPending_;
        assembler_->PushBit(0, position);
    } else {
        // If noise adds or drops one half-cell run, the pairing shifts by half a cell and each 1
        // is emitted at the end of its first half instead; the bit sequence stays the same. Only
        // the sample positions notice: the second half then ends the cell of the 1 just emitted.
        if (halfBitPending_) {
            assembler_->PushBit(1, position);
        } else if (shifted_) {
            assembler_->MoveLastBoundary(position);
        }
        halfBitPending_ = 1 - halfBitPending_;
    }
}

// The largest run length that is a peak seen from above: H(p+1) < H(p) and H(p) >= H(p-1).
// With zeros in the signal that is the whole-cell run, and the threshold lands at three
// quarters of a cell: peak 23 (25 fps at 48000 Hz) gives 17, peak 19 (30 fps) gives 14.
// The scan runs from 49 down; peaks at 50 and at 1 are never found.
// A peak counts only if the runs within two of it are a tenth of all: the whole cells of frames
// with every user bit set are still about a sixth of the runs, spread over a few lengths in a
// band-limited signal, while edges misplaced or lost in a degraded signal leave peaks of a few
// counts (3 to 5 in 95) above the whole cell, which took the threshold far past it.
int BitSlicer::EstimateThreshold(const std::array<int, kMaxRun + 1>& h, int current) {
    int total = 0;
    for (const int n : h) {
        total += n;
    }
    bool fallingAbove = h[50] < h[49];  // falling(49)
    // The runs within two of the peak p = n + 1, h[max(1, n - 1)] to h[min(50, n + 3)], slid
    // down with n.
    int mass = h[47] + h[48] + h[49] + h[50];
    for (int n = 48; n >= 1; --n) {
        const bool falling = h[n + 1] < h[n];
        if (fallingAbove && !falling && mass * 10 >= total) {
            return n * 3 / 4 + 1;  // n is p - 1 for the peak p = n + 1
        }
        fallingAbove = falling;
        if (n >= 3) {
            mass += h[static_cast<std::size_t>(n - 2)];
        }
        if (n + 3 <= kMaxRun) {
            mass -= h[static_cast<std::size_t>(n + 3)];
        }
    }
    return current;
}

// Where a cell is a few samples (below 12800 Hz), the halves and the whole cells are levels a
// sample or two apart, each spread over two lengths by where the edges fall between samples,
// and a peak's length misplaces the threshold by a sample: at 11025 Hz and 30 fps whole cells
// are runs of 3 and 4, and the peak at 4 put the threshold at 3. The cell is fitted instead:
// for each way of parting the levels into halves and wholes, the cell c that puts them closest
// to c / 2 and c (least squares); the parting that fits best gives the cell, and the threshold
// is three quarters of it less the level's first sample. (Measuring the cell from the samples
// the levels cover has two answers, as a whole level taken for a half lengthens the cell; and
// the best parting alone misreads a level just between: at 9600 Hz and 29.97 fps a cell is
// 4.004 samples and the rare halves of 3 are as far from 2 as from 4.)
int BitSlicer::SplitShortRuns(const std::array<int, kMaxRun + 1>& h, int current) {
    // Runs longer than three whole cells are no cells (an over-long level, a misread gap).
    const int longest = std::min(kMaxRun, 3 * (current + 2));
    double bestCell = 0;
    double bestMisfit = -1;
    for (int threshold = 1; threshold < longest; ++threshold) {
        // In level lengths L = run + 1: c = (sum over halves of L / 2 + over wholes of L) /
        // (halves / 4 + wholes), the minimum of sum (L - c / 2)^2 + sum (L - c)^2.
        double num = 0, den = 0, halves = 0, wholes = 0;
        for (int run = 1; run <= longest; ++run) {
            const double n = h[static_cast<std::size_t>(run)];
            num += run <= threshold ? n * (run + 1) / 2 : n * (run + 1);
            den += run <= threshold ? n / 4 : n;
            (run <= threshold ? halves : wholes) += n;
        }
        if (halves == 0 || wholes == 0) {
            continue;
        }
        const double cell = num / den;
        double misfit = 0;
        for (int run = 1; run <= longest; ++run) {
            const double n = h[static_cast<std::size_t>(run)];
            const double d = run + 1 - (run <= threshold ? cell / 2 : cell);
            misfit += n * d * d;
        }
        if (bestMisfit < 0 || misfit < bestMisfit) {
            bestCell = cell;
            bestMisfit = misfit;
        }
    }
    if (bestMisfit < 0) {
        return current;
    }
    return std::max(1, static_cast<int>(std::floor(0.75 * bestCell - 1)));
}

}  // namespace orvane
