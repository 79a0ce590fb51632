#include "edge_regularizer.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace {

// Longer runs are not whole cells of any signal fed (a cell at 96000 Hz and 23.976 fps is 50
// samples, at a fifth of the speed 250).
constexpr std::int64_t kLongestCell = 256;

// Per cent: where the clock's half cell and the mean run's part more than this, the speed
// changed and the clock starts again from the mean. Interference moves them apart by 1 to 3 %
// (an overdriven capture at 30 fps); after a change of speed the clock lagged the mean by tens of
// per cent and lost the first frames at the new speed.
constexpr std::int64_t kClockLag = 5;

}  // namespace

void EdgeRegularizer::SetSliceThreshold(int threshold) {
    // A third of a half cell, and a little more than one and a half cells.
    minRun_ = std::max(2, threshold / 4);
    maxRun_ = 2 * threshold + 2;
    threshold_ = threshold;
}

void EdgeRegularizer::Silence(std::int64_t at) {
    out_.Push(std::max(at, out_.LastQueued()), LevelChangeQueue::kSilence);
    silent_ = true;
    Unsteady();
    edges_ = {-1, -1};
}

void EdgeRegularizer::TakeBackFrom(std::int64_t at) {
    while (!silent_ && out_.PendingLevelChangeFrom(at)) {
        out_.PopBack();
        outLevel_ = 1 - outLevel_;
    }
    silent_ = out_.LastValue() == LevelChangeQueue::kSilence;
    edges_ = {-1, -1};
    Unsteady();
}

void EdgeRegularizer::Edge(std::int64_t at, int level) {
    ++counts_.edges;
    at = std::max(at, out_.LastQueued());
    if (silent_) {
        // The output starts at the trigger's level.
        silent_ = false;
        outLevel_ = 1 - level;
        edges_ = {-1, -1};
        Queue(at);
        return;
    }
    const std::int64_t previous = edges_[1];
    if (previous >= 0) {
        const std::int64_t run = at - previous;
        // The cell, in sixteenths, followed over the runs: it tells whether the slicer's
        // threshold has found the cell, and paces the clock. Until the threshold fits (at the
        // start, after a change of speed) the runs longer than the threshold are taken for whole
        // cells, and every run goes through, so that the slicer can find the cell. Once it fits,
        // each run is judged against the cell itself (a whole one beyond three quarters of it,
        // else a half counted twice): a band-limited line spreads the runs so far (half cells of
        // 7 to 14 samples, whole ones of 17 to 22 at 29.97 fps, 48000 Hz, 300 to 2000 Hz) that
        // against a threshold a sample or two low the long half cells counted as whole ones made
        // the cell, and the clock, a tenth short; the runs it then made kept the slicer's
        // threshold low (half the frames of such a line were lost).
        if (settled_) {
            // The run before this one, once this one shows that it was not the start of a
            // level that comes straight back (whose runs are noise, dropped below).
            const std::int64_t before = previous - edges_[0];
            if (run >= minRun_ && edges_[0] >= 0 && before < kLongestCell) {
                const bool whole = before * 16 * 4 > 3 * wholeCell_;
                wholeCell_ += ((whole ? before : 2 * before) * 16 - wholeCell_) / 16;
                if (whole) {
                    wholeRuns_ = std::min(wholeRuns_ + 1, 1000);
                }
                // (A run longer than any cell lost an edge: it tells nothing of the cell.)
                if (before <= maxRun_) {
                    FollowClockCell(before, whole ? 2 : 1);
                }
            }
        } else if (run > threshold_ && run < kLongestCell) {
            // The first whole cell seeds the mean: grown from nothing by a sixteenth a run,
            // it was still 2 to 8 % short when the clock was first trusted, and the edges it
            // moved cost the first frames of some signals (ten of an overdriven capture).
            if (wholeCell_ == 0) {
                wholeCell_ = run * 16;
            }
            wholeCell_ += (run * 16 - wholeCell_) / 16;
            wholeRuns_ = std::min(wholeRuns_ + 1, 1000);
            clockHalf_ = 0;  // the clock starts afresh from this mean
        }
        const std::int64_t expected = 3 * wholeCell_ / 4;
        const bool settled = std::abs(expected - threshold_ * 16) * 4 <= threshold_ * 16;
        settled_ = settled;
        if (!settled) {
            wholeRuns_ = 0;
            Unsteady();
            Queue(at);
            return;
        }
        // A level that went and came back within a third of a half cell was noise: neither
        // change happened. (Both are still queued: the run is far shorter than kPlacement.)
        if (run < minRun_ && out_.PendingLevelChangeFrom(previous)) {
            Unsteady();
            out_.PopBack();
            outLevel_ = 1 - outLevel_;
            edges_ = {-1, edges_[0]};
            return;
        }
        // A run longer than any cell means an edge was lost in noise. The bits around it are
        // lost either way, but the slicer learns its threshold from the runs it sees: an
        // over-long one would pull the threshold away from the cell, so a change goes halfway.
        if (run > maxRun_ && previous + run / 2 >= out_.Emitted() &&
            previous + run / 2 > out_.LastQueued()) {
            Unsteady();
            outLevel_ = 1 - outLevel_;
            out_.Push(previous + run / 2,
                      outLevel_ ? LevelChangeQueue::kHigh : LevelChangeQueue::kLow);
        }
        // Every edge of LTC lies on a half-cell clock. An edge more than a sample away from
        // where the clock puts it moved in noise: it is pulled most of the way back, so noise
        // does not spread the runs the slicer learns its threshold from. A clean edge is left
        // where it is, and sets the clock.
        // The clock is trusted once the mean cell has been followed over some 40 whole cells.
        // It counts in 1/256 samples, as does its half cell.
        const std::int64_t half = clockHalf_ > 0 ? clockHalf_ / 256 : wholeCell_ * 8;
        const std::int64_t distance = at * 256 - clock_;
        // One or two half cells on, to the nearest whole number of them.
        const std::int64_t cells = 2 * distance < 3 * half ? 1 : 2;
        if (wholeRuns_ >= 40 && half >= 2 * 256 && 2 * distance >= half &&
            2 * distance < 5 * half) {
            const std::int64_t predicted = clock_ + cells * half;
            // A band-limited line moves each edge by an amount that follows the runs before it
            // (a high-pass droops over a whole cell, a low-pass slows the flank after a short
            // run): 1 to 3.5 samples at 2000 Hz and 24 fps, the same every time. That part of
            // the error is learnt per pair of runs and taken off before the clock judges the
            // rest, which is noise; noise alone teaches nothing, its mean is zero.
            const std::size_t context = static_cast<std::size_t>(2 * (lastCells_ - 1) + cells - 1);
            lastCells_ = cells;
            const std::int64_t step =
                (at * 256 - predicted - interference_[context]) / kInterferenceFollow;
            const std::int64_t learnt = interference_[context] + step;
            interference_[context] = learnt;
            // (The sum is kept, not read back from the entries: a read of the entry just stored
            // at a run-dependent index stalled the processor on every edge.)
            interferenceSum_ += step;
            // Only the differences between the pairs are interference: a part common to all of
            // them is where the clock stands, which the corrections themselves move. Up to a sample
            // it is the rounding of clean edges to samples, or noise.
            const std::int64_t common = interferenceSum_ / 4;
            const std::int64_t shift = learnt - common;
            const std::int64_t corrected = at * 256 - (shift > 256 || shift < -256 ? shift : 0);
            const std::int64_t error = corrected - predicted;
            if (error > 256 || error < -256) {
                Unsteady();
                const std::int64_t pulled = predicted + error * 3 / 10;
                Queue(std::max({(pulled + 128) >> 8, out_.LastQueued() + 1, out_.Emitted()}));
                clock_ = pulled;
                return;
            }
            unsteady_ = std::max(unsteady_ - 1, 0);
            if (corrected != at * 256) {
                Queue(std::max({(corrected + 128) >> 8, out_.LastQueued() + 1, out_.Emitted()}));
                clock_ = corrected;
                return;
            }
        }
        lastCells_ = cells;
    }
    Queue(at);
}

// The clock's half cell: the runs' length over the half cells they span. Each run moves it by
// its error against its whole number of half cells; that settles where the errors cancel,
// the mean run over the mean number of half cells (about sixteen runs back, no division per
// edge). The mean of the runs' own estimates (a half counted twice), which judges
// each run whole or half, weighs a half cell's error twice: where edges move with the runs
// before them (an overdriven capture at 30 fps and 22050 Hz, a band-limited line) it came out 2
// to 3 % short, the clock then judged an edge 1.4 half cells on to be two, and the edge was
// moved a half cell (a 1 and the 0 after it read swapped, the same in every frame). The sum of
// the runs is the time they took, whatever the interference.
void EdgeRegularizer::FollowClockCell(std::int64_t run, int halves) {
    // (Seeded from the mean, and again after a change of speed: see kClockLag.)
    const std::int64_t mean = wholeCell_ * 2048;
    if (clockHalf_ == 0 || std::abs(clockHalf_ - mean) * 100 > mean * kClockLag) {
        clockHalf_ = mean;
    }
    clockHalf_ += (run * 65536 - halves * clockHalf_) / 24;
}

// The output changes level at `at`, which the half-cell clock takes for its last edge.
void EdgeRegularizer::Queue(std::int64_t at) {
    clock_ = at * 256;
    outLevel_ = 1 - outLevel_;
    out_.Push(at, outLevel_ ? LevelChangeQueue::kHigh : LevelChangeQueue::kLow);
    edges_ = {edges_[1], at};
}

}  // namespace orvane
