// The level changes a trigger decides, made into the runs LTC has before they reach the slicer.
//
// Every level change of biphase-mark code lies on a half-cell clock, and no run is shorter than
// a half cell or longer than a cell. A trigger fed a noisy or band-limited signal misses that
// both ways: noise flips the level for a few samples, moves edges off the clock and now and then
// hides an edge; a band-limited line moves each edge by an amount that follows the runs before
// it. The regularizer
//  - drops a level that went and came back within a third of a half cell;
//  - puts a change halfway into a run longer than any cell (an edge lost in noise), so the slicer
//    does not learn its threshold from it;
//  - once the slicer's threshold fits the whole cells seen, follows a half-cell clock paced by
//    the cell it measures itself (each run judged a half or a whole cell against that cell, not
//    the slicer's threshold): an edge more than a sample off the clock is pulled most of the way
//    back, after taking off the part of the error that the runs before it explain
//    (interference, learnt per pair of runs).
// The changes go to a LevelChangeQueue, the conditioner's output.
#pragma once

#include "level_change_queue.h"

#include <array>
#include <cstdint>
#include <utility>

namespace orvane {

class EdgeRegularizer {
  public:
    explicit EdgeRegularizer(LevelChangeQueue& out) : out_(out) {}

    // The slicer's threshold (samples above which a run is a whole cell, about three quarters
    // of one).
    void SetSliceThreshold(int threshold);
    // Runs longer than this lost an edge: a little more than one and a half cells.
    int MaxRun() const { return maxRun_; }

    // The trigger changed to `level` (0 or 1) at sample `at`.
    void Edge(std::int64_t at, int level);
    // The output is silence from `at` (or the last change queued, if that is later) until the
    // next edge, which starts the signal anew.
    void Silence(std::int64_t at);
    // The next edge is not judged against the ones before (the input changed).
    void ForgetEdges() {
        edges_ = {-1, -1};
        Unsteady();
    }

    // Takes back the level changes queued at `at` or later, as far as they are not emitted.
    void TakeBackFrom(std::int64_t at);
    // The output's level after the last change queued.
    int Level() const { return outLevel_; }

    bool Silent() const { return silent_; }
    // Of the last edges, fewer than one in sixteen or so came off the clock (by more than a
    // sample, after interference), were dropped as glitches or had one lost before them: a clean
    // signal, not one whose edges noise moves, drops or adds. Each such edge counts 16, each
    // edge on the clock takes 1 off.
    bool Steady() const { return unsteady_ < 64; }
    // Edges judged, and of them those that Steady() counts against the signal, since the last
    // call.
    struct EdgeCounts {
        int edges = 0;
        int off = 0;
    };
    EdgeCounts TakeEdgeCounts() { return std::exchange(counts_, {}); }
    // The slicer's threshold fits the whole cells seen.
    bool Settled() const { return settled_; }

  private:
    void Queue(std::int64_t at);
    void Unsteady() {
        unsteady_ = std::min(unsteady_ + 16, 1000);
        ++counts_.off;
    }
    void FollowClockCell(std::int64_t run, int halves);

    LevelChangeQueue& out_;
    bool silent_ = true;                         // the output is silence until the first edge
    int outLevel_ = 0;                           // level after the last queued change
    std::array<std::int64_t, 2> edges_{-1, -1};  // the last two level changes queued
    int minRun_ = 2;                             // shorter runs are noise
    int maxRun_ = 32;                            // longer runs lost an edge
    int threshold_ = 15;                         // the slicer's, as last told
    std::int64_t wholeCell_ = 0;                 // mean whole-cell run, in sixteenths
    // The clock's half cell, 1/65536 samples (0: not yet, the clock goes by wholeCell_).
    std::int64_t clockHalf_ = 0;
    int wholeRuns_ = 0;  // whole-cell runs seen since the slicer's threshold fits them
    bool settled_ = false;
    std::int64_t clock_ = 0;  // where the half-cell clock put the last edge, 1/256 samples
    // The edges' mean distance from the clock after each pair of runs (half or whole cells), in
    // 1/256 samples, followed over kInterferenceFollow edges of each pair.
    static constexpr std::int64_t kInterferenceFollow = 128;
    std::array<std::int64_t, 4> interference_{};
    std::int64_t interferenceSum_ = 0;  // of the four
    std::int64_t lastCells_ = 1;        // half cells in the run before the last
    // See Steady(); at most 1000, and from the start as after sixteen unsteady edges (a tape's
    // first dropout came before a thousand clean edges had made up for more).
    int unsteady_ = 256;
    EdgeCounts counts_;
};

}  // namespace orvane
