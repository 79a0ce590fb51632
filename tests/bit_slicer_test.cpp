// Slicer rules on hand-built sample sequences.
#include "bit_slicer.h"
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "frame_bits.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"
#include "shown_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

struct SlicerRig : AssemblerOnPanel {
    BitSlicer slicer{assembler};

    SlicerRig() { slicer.SetThreshold(15); }
    void Feed(std::uint8_t sample, int count = 1) {
        const std::vector<std::uint8_t> s(static_cast<std::size_t>(count), sample);
        slicer.SliceSamples(s.data(), s.size());
    }
    // Square-wave runs: each entry is the length of one level, alternating high and low.
    void Runs(const std::vector<int>& lengths) {
        for (const int n : lengths) {
            Feed(slicer.Level() ? 20 : 230, n);
        }
    }
    // A sure marker that a signal-loss reset has happened since it was armed.
    void Arm() { tc.frameDecoded = 1; }
    bool WasReset() const { return tc.frameDecoded == 0; }
};

TEST(BitSlicer, DeadBandLimits) {
    struct Case {
        std::uint8_t sample;
        bool deadBand;
        int level;
    };
    for (const Case c :
         {Case{121, false, 0}, {122, true, 1}, {128, true, 1}, {132, true, 1}, {133, false, 1}}) {
        SlicerRig rig;
        rig.Feed(200);  // level 1
        rig.Feed(c.sample);
        EXPECT_EQ(rig.slicer.SilenceCount(), c.deadBand ? 1 : 0) << int{c.sample};
        EXPECT_EQ(rig.slicer.Level(), c.level) << int{c.sample};
    }
}

TEST(BitSlicer, SilenceResetsAfterMoreThanThresholdPlusOneAndThenEverySecondSample) {
    SlicerRig rig;
    rig.Feed(200, 5);
    rig.Arm();
    rig.Feed(128, 16);
    EXPECT_FALSE(rig.WasReset());
    EXPECT_EQ(rig.slicer.SilenceCount(), 16);
    const bool expected[] = {true, false, true, false, true};  // samples 17 to 21
    for (const bool reset : expected) {
        rig.Arm();
        rig.Feed(128);
        EXPECT_EQ(rig.WasReset(), reset);
    }
    EXPECT_EQ(rig.slicer.RunLength(), 0);
}

TEST(BitSlicer, OverLongRunResetsAtFiftyThirdSampleAndThenEverySecondSample) {
    SlicerRig rig;
    rig.Feed(20);
    rig.Feed(200);  // the level change: sample 1 of the run
    rig.Arm();
    rig.Feed(200, 51);  // samples 2..52
    EXPECT_FALSE(rig.WasReset());
    EXPECT_EQ(rig.slicer.RunLength(), 51);
    const bool expected[] = {true, false, true, false};  // samples 53 to 56
    for (const bool reset : expected) {
        rig.Arm();
        rig.Feed(200);
        EXPECT_EQ(rig.WasReset(), reset);
    }
    // Dead-band samples inside a run are not counted in it.
    SlicerRig other;
    other.Feed(200);
    other.Feed(130, 5);
    other.Feed(200, 3);
    EXPECT_EQ(other.slicer.RunLength(), 3);
}

TEST(BitSlicer, RunsOfZeroAndFiftyOneAreClassifiedButNotCounted) {
    SlicerRig rig;
    rig.Feed(200);      // first change, run 0 of the initial level
    rig.Feed(20);       // one-sample high level: run 0, short
    rig.Feed(200, 52);  // low run 0, then high held to 51
    rig.Feed(20);       // ends the run of 51: long, a 0 bit
    const auto& h = rig.slicer.Histogram();
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0), 0);
    EXPECT_EQ(rig.slicer.TransitionCount(), 4);
    EXPECT_EQ(rig.assembler.BitCount(), 0);  // the 0 bit reset the count of ones
}

TEST(BitSlicer, HalfCellPairing) {
    // Zeros never touch the pending half; ones are emitted every second short run.
    // A run is decided when the next one begins, so each sequence starts with a long low level.
    SlicerRig zeros;
    zeros.Feed(20, 24);
    zeros.Runs({24, 24, 24, 24, 24});
    EXPECT_EQ(zeros.slicer.HalfBitPending(), 0);
    EXPECT_EQ(zeros.assembler.BitCount(), 0);

    SlicerRig ones;
    ones.Feed(20, 24);
    ones.Runs({12, 12, 12, 12, 12, 12, 12});  // a 0, then six halves decided: three ones
    EXPECT_EQ(ones.assembler.BitCount(), 3);
    EXPECT_EQ(ones.slicer.HalfBitPending(), 0);
    // The seventh half has no partner: the pairing shifts by half a cell, and after the next 0
    // the ones still come out one per pair of halves.
    ones.Runs({24, 12, 12, 12, 12});
    EXPECT_EQ(ones.assembler.BitCount(), 2);
    EXPECT_EQ(ones.slicer.HalfBitPending(), 0);
}

// Frames 00:00:04:00 on as runs of a square wave (24-sample cells); in the frames listed the
// level change in the middle of the seconds' 1 (frame bit 18) comes half a cell late, so that it
// and the 0 after it read as 0 and 1 (8 seconds): an edge misplaced the same way in each frame,
// as a band-limited line does to one pattern of bits.
std::vector<std::string> FramesListedWithLongHalf(const std::vector<int>& corrupted, int frames) {
    struct Listed final : FrameListener {
        std::vector<std::string> texts;
        void OnFrame(const LtcFrame& f) override { texts.push_back(f.Text()); }
    } listed;
    SlicerRig rig;
    rig.slicer.SetThreshold(17);
    rig.assembler.SetFrameListener(&listed);
    rig.Feed(20, 24);
    for (int k = 0; k < frames; ++k) {
        FrameFields f;
        f.hours = f.minutes = 0;
        f.seconds = 4;
        f.frames = k % 25;
        f.user = {};
        const Bits bits = FrameBits(f);
        const bool corrupt = std::find(corrupted.begin(), corrupted.end(), k) != corrupted.end();
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (corrupt && i == 18) {
                rig.Runs({12, 24, 12});  // the 1 and the 0 after it read as 0 and 1: 8 seconds
                ++i;
            } else if (bits[i] == 0) {
                rig.Runs({24});
            } else {
                rig.Runs({12, 12});
            }
        }
    }
    rig.Feed(128, 60);
    rig.slicer.EndOfSignal();
    rig.assembler.Flush();
    return listed.texts;
}

TEST(BitSlicer, FramesWithABrokenHalfCellPairingAreNotShownAlone) {
    struct Case {
        std::vector<int> corrupted;
        int listed;  // of 12 frames
    };
    for (const Case& c :
         {Case{{}, 12}, Case{{5}, 11}, Case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0}}) {
        const std::vector<std::string> texts = FramesListedWithLongHalf(c.corrupted, 12);
        EXPECT_EQ(static_cast<int>(texts.size()), c.listed) << c.corrupted.size();
        for (const std::string& t : texts) {
            EXPECT_EQ(t.substr(0, 8), "00:00:04") << t;
        }
    }
}

TEST(BitSlicer, EstimateThresholdPeaks) {
    using H = std::array<int, BitSlicer::kMaxRun + 1>;
    auto peaks = [](std::initializer_list<std::pair<int, int>> bins) {
        H h{};
        for (const auto& [k, n] : bins) {
            h[static_cast<std::size_t>(k)] = n;
        }
        return h;
    };
    H rising{};
    H falling{};
    for (int k = 1; k <= 50; ++k) {
        rising[static_cast<std::size_t>(k)] = k;
        falling[static_cast<std::size_t>(k)] = 51 - k;
    }
    struct Case {
        const char* name;
        H histogram;
        int expected;  // from a current threshold of 15
    };
    const Case cases[] = {
        {"25 fps at 48000 Hz", peaks({{11, 40}, {12, 20}, {22, 5}, {23, 30}, {24, 4}}), 17},
        {"30 fps at 48000 Hz", peaks({{9, 40}, {19, 30}}), 14},
        {"peak at 49", peaks({{49, 3}}), 37},
        {"peak at 2", peaks({{2, 3}}), 1},
        {"plateau takes its upper end", peaks({{20, 5}, {21, 5}}), 16},
        {"a stray count above the whole cell is passed over", peaks({{11, 40}, {23, 30}, {45, 1}}),
         17},
        {"a few counts of lost edges are passed over",
         peaks({{6, 50}, {11, 30}, {12, 12}, {25, 3}, {26, 1}, {33, 2}}), 8},
        {"whole cells of all-ones user bits still count",
         peaks({{11, 78}, {12, 8}, {22, 8}, {23, 9}}), 17},
        {"only peak at 50", peaks({{50, 9}}), 15},
        {"only peak at 1", peaks({{1, 9}}), 15},
        {"all zero", H{}, 15},
        {"rising all the way", rising, 15},
        {"falling all the way", falling, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitSlicer::EstimateThreshold(c.histogram, 15), c.expected) << c.name;
    }
}

TEST(BitSlicer, ShortRunsSplitAtThreeQuartersOfTheFittedCell) {
    // Runs of libltc signals at rates where a cell is a few samples, and the threshold that
    // reads them (the peak rule's is given where it differs).
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> runs;  // run length, count
        int expected;
    };
    const Case cases[] = {
        // cell 4.59: halves 1-2, wholes 3-4 (the peak at 4 gave 3)
        {"11025 Hz 30 fps", {{1, 546}, {2, 236}, {3, 235}, {4, 335}}, 2},
        // cell 4.004: the rare halves of 3 samples are as near 2 as 4 (the best parting alone
        // gave 1)
        {"9600 Hz 29.97 fps", {{1, 803}, {2, 2}, {3, 554}, {4, 2}}, 2},
        // cell 3.33, the halves of one sample not counted
        {"8000 Hz 30 fps", {{1, 521}, {2, 380}, {3, 190}}, 1},
        // cell 4.17: halves of 3 samples a tenth of the halves
        {"8000 Hz 24 fps", {{1, 561}, {2, 61}, {3, 390}, {4, 67}}, 2},
        // cell 4: no peak seen from above
        {"9600 Hz 30 fps", {{1, 782}, {3, 570}}, 2},
        // cell 5.74: halves of 2 and 3 samples, wholes of 5 and 6
        {"11025 Hz 24 fps", {{1, 412}, {2, 2719}, {4, 473}, {5, 1396}}, 3},
        {"no runs", {}, 3},
        {"one length only", {{2, 95}}, 3},
    };
    for (const Case& c : cases) {
        std::array<int, BitSlicer::kMaxRun + 1> h{};
        for (const auto& [run, count] : c.runs) {
            h[static_cast<std::size_t>(run)] = count;
        }
        EXPECT_EQ(BitSlicer::SplitShortRuns(h, 3), c.expected) << c.name;
    }
}

TEST(BitSlicer, ThresholdEstimatedEveryNinetyFiveLevelChanges) {
    SlicerRig rig;
    rig.Feed(200);                       // first change
    rig.Runs(std::vector<int>(93, 24));  // levels of 24 samples end runs of 23
    EXPECT_EQ(rig.slicer.TransitionCount(), 94);
    EXPECT_EQ(rig.slicer.Threshold(), 15);
    rig.Runs({24});
    EXPECT_EQ(rig.slicer.TransitionCount(), 0);
    EXPECT_EQ(rig.slicer.Threshold(), 17);  // peak at run 23 (24-sample cells)
}

// Levels longer than any cell are no cells. Where a quarter of an estimate's changes or more
// were over-long (the residue of mains hum before a line), the threshold is kept; fewer are left
// out of the estimate, at 50 too, where the count's alternation leaves half of them.
TEST(BitSlicer, OverLongLevelsAreNoCells) {
    struct Case {
        const char* name;
        int overlong;             // levels of 200 and 201 samples, alternately
        std::vector<int> levels;  // then these
        int threshold;            // after the estimate
    };
    std::vector<int> residue;  // hum's residue: levels of 26 to 49 samples, most of 32
    for (int i = 0; i < 63; ++i) {
        residue.push_back(i % 2 == 0 ? 32 : 26 + i % 24);
    }
    std::vector<int> line{48, 49};  // a line beginning, two of its first levels merged
    line.insert(line.end(), 82, 24);
    for (const Case& c : {Case{"hum's residue", 30, residue, 15},
                          Case{"a line beginning after hum", 9, line, 17}}) {
        SlicerRig rig;
        rig.Feed(200);
        std::vector<int> levels;
        for (int i = 0; i < c.overlong; ++i) {
            levels.push_back(200 + i % 2);
        }
        levels.insert(levels.end(), c.levels.begin(), c.levels.end());
        ASSERT_EQ(levels.size(), 93u) << c.name;
        rig.Runs(levels);
        rig.Runs({24});  // the 95th change: the estimate
        EXPECT_EQ(rig.slicer.TransitionCount(), 0) << c.name;
        EXPECT_EQ(rig.slicer.Threshold(), c.threshold) << c.name;
    }
}

TEST(BitSlicer, SquareWaveLtcSettlesThreshold) {
    struct Case {
        double fps;
        int threshold;
    };
    for (const Case c : {Case{25.0, 17}, Case{30.0, 14}}) {
        SignalSpec spec;
        spec.fps = c.fps;
        spec.squareWave = true;
        spec.frames = 10;
        const Signal signal = MakeLtcSignal(spec);
        SlicerRig rig;
        rig.slicer.SliceSamples(signal.samples.data(), signal.samples.size());
        EXPECT_EQ(rig.slicer.Threshold(), c.threshold) << c.fps;
    }
}

// A slicer that follows the threshold alone, fed runs, keeps the threshold and the run state of
// one fed the same samples: over-long levels, silence of every length, values in and beside the
// dead band, runs split anywhere and taken a few at a time.
TEST(BitSlicer, RunsFollowTheThresholdAsTheSamplesDo) {
    const std::uint8_t values[] = {28, 228, 128, 121, 122, 132, 133, 60, 200};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        SlicerRig rig;
        BitSlicer follower;
        follower.SetThreshold(15);
        std::vector<SampleRun> pending;
        for (int r = 0; r < 3000; ++r) {
            // Mostly a square wave of half and whole cells, now and then anything.
            const bool square = rng() % 8 != 0;
            const std::uint8_t v = square ? (r % 2 ? 28 : 228) : values[rng() % std::size(values)];
            const std::size_t n =
                square ? 9 + rng() % 18 : (rng() % 4 == 0 ? 40 + rng() % 200 : 1 + rng() % 20);
            const auto cut = static_cast<std::uint32_t>(rng() % (n + 1));
            rig.Feed(v, static_cast<int>(n));
            pending.push_back({v, cut});
            pending.push_back({v, static_cast<std::uint32_t>(n) - cut});
            if (rng() % 4 != 0) {
                continue;  // more runs first
            }
            follower.SliceRuns(pending.data(), pending.size());
            pending.clear();
            ASSERT_EQ(follower.Threshold(), rig.slicer.Threshold()) << seed << " run " << r;
            ASSERT_EQ(follower.TransitionCount(), rig.slicer.TransitionCount()) << seed << " " << r;
            ASSERT_EQ(follower.RunLength(), rig.slicer.RunLength()) << seed << " run " << r;
            ASSERT_EQ(follower.SilenceCount(), rig.slicer.SilenceCount()) << seed << " " << r;
            ASSERT_EQ(follower.Level(), rig.slicer.Level()) << seed << " run " << r;
        }
        follower.SliceRuns(pending.data(), pending.size());
        EXPECT_EQ(follower.Histogram(), rig.slicer.Histogram()) << seed;
        EXPECT_EQ(follower.SamplesSliced(), rig.slicer.SamplesSliced()) << seed;
    }
}

}  // namespace
}  // namespace orvane::test
