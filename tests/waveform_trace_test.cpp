// The waveform trace's geometry, without widgets: start index, column step, scale and ends.
#include "waveform_trace.h"
#include "ltc_signal.h"
#include "signal_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orvane::test {
namespace {

// A ring of `capacity` samples whose value tells its index (i % 256), so y gives k back.
std::vector<std::uint8_t> Ramp(int capacity) {
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(capacity));
    for (int i = 0; i < capacity; ++i) {
        ring[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 256);
    }
    return ring;
}

TEST(WaveformTrace, StartStepScaleAndEnds) {
    struct Case {
        const char* name;
        int rate, threshold, syncMark, width, height;
        int points;  // including the first, (0, height / 2)
        int firstK;  // ring index of the first column, -1 when none
    };
    const Case cases[] = {
        // 1 + (8 x 15) / 3 = 41 without a sync word.
        {"no sync word at 48000", 48000, 15, 0, 300, 66, 301, 41},
        {"sync word at 48000", 48000, 15, 1000, 300, 66, 301, 1041},
        {"sync word at 96000, every second sample", 96000, 30, 2000, 300, 66, 301, 2081},
        // Capacity 12000: from 11941 only 59 samples are left.
        {"area wider than the samples left", 48000, 15, 11900, 300, 66, 60, 11941},
        {"96000: columns step 2 to the end", 96000, 30, 23900, 300, 66, 11, 23981},
        {"start at the ring's end draws nothing", 48000, 15, 11959, 300, 66, 1, -1},
        {"start past the ring's end draws nothing", 48000, 15, 20000, 300, 66, 1, -1},
        {"zero-width area", 48000, 15, 0, 0, 66, 0, -1},
    };
    for (const Case& c : cases) {
        const int capacity = 2 * c.rate / 8;
        const std::vector<std::uint8_t> ring = Ramp(capacity);
        std::vector<TracePoint> out;
        WaveformTrace({ring.data(), capacity, c.rate, c.threshold, c.syncMark, c.width, c.height},
                      out);
        ASSERT_EQ(static_cast<int>(out.size()), c.points) << c.name;
        if (c.points == 0) {
            continue;
        }
        EXPECT_EQ(out[0], (TracePoint{0, c.height / 2})) << c.name;
        if (c.firstK >= 0) {
            const int step = c.rate / 48000;
            for (std::size_t i = 1; i < out.size(); ++i) {
                const int k = c.firstK + static_cast<int>(i - 1) * step;
                ASSERT_EQ(out[i],
                          (TracePoint{static_cast<int>(i - 1), TraceRow(k % 256, c.height)}))
                    << c.name << " column " << i - 1;
            }
        }
    }
}

// The trace keeps three rows clear above and below (the frame covers the outermost), so a clipped
// input's 0 and 255 are drawn where they are seen; mid-height stays at half the area.
TEST(WaveformTrace, RowsKeepClearOfTheFrame) {
    struct Case {
        int v, height, row;
    };
    for (const Case c :
         {Case{0, 66, 3}, Case{255, 66, 62}, Case{128, 66, 33}, Case{64, 66, 18}, Case{0, 100, 3},
          Case{255, 100, 96}, Case{128, 100, 50}, Case{255, 12, 11}, Case{128, 12, 6}}) {
        EXPECT_EQ(TraceRow(c.v, c.height), c.row) << c.v << " in " << c.height;
    }
}

TEST(WaveformTrace, SilenceIsAFlatLineAtMidHeight) {
    const std::vector<std::uint8_t> ring(12000, 128);
    const SyncInterval sync = SyncIntervalMeasure(ring.data(), 6000, 15);
    EXPECT_EQ(sync.syncMarkIndex, 0);
    std::vector<TracePoint> out;
    WaveformTrace({ring.data(), 12000, 48000, 15, sync.syncMarkIndex, 400, 66}, out);
    ASSERT_EQ(out.size(), 401u);
    for (const TracePoint& p : out) {
        EXPECT_EQ(p.y, 128 * 66 / 256);
    }
}

// The same LTC at 48000 and 96000 Hz: the same picture, column for column, since a column is
// 1/48000 s at both rates; and triggered on the sync word, successive laps start at the same
// place in the frame.
TEST(WaveformTrace, SameSignalSamePictureAtBothRatesAndEveryLap) {
    auto trace = [](int rate, int lap) {
        SignalSpec spec;
        spec.samplingRate = rate;
        spec.frames = 25;
        const Signal signal = MakeLtcSignal(spec);
        const int n = rate / 8;
        std::vector<std::uint8_t> ring(signal.samples.begin() + lap * n,
                                       signal.samples.begin() + lap * n + 2 * n);
        const SyncInterval sync = SyncIntervalMeasure(ring.data(), n, rate / 3200);
        std::vector<TracePoint> out;
        WaveformTrace({ring.data(), 2 * n, rate, rate / 3200, sync.syncMarkIndex, 1000, 66}, out);
        // The columns where the level changes: every cell boundary, and mid-cell for a one.
        std::vector<int> edges;
        for (std::size_t i = 2; i < out.size(); ++i) {
            if ((out[i].y < 33) != (out[i - 1].y < 33)) {
                edges.push_back(out[i].x);
            }
        }
        return edges;
    };
    // The share of `a`'s edges that `b` has within a column.
    auto matched = [](const std::vector<int>& a, const std::vector<int>& b) {
        int found = 0;
        for (const int x : a) {
            found += std::any_of(b.begin(), b.end(), [x](int y) { return std::abs(x - y) <= 1; })
                         ? 1
                         : 0;
        }
        return static_cast<double>(found) / static_cast<double>(a.size());
    };
    const std::vector<int> at48 = trace(48000, 0);
    const std::vector<int> at96 = trace(96000, 0);
    ASSERT_GT(at48.size(), 40u);  // about 80 edges in 1000 columns of 25 fps LTC
    EXPECT_EQ(at48.size(), at96.size());
    EXPECT_EQ(matched(at48, at96), 1.0);
    // The next lap: the frame's digits differ, its cell boundaries (half the edges or more) lie
    // where they were.
    const std::vector<int> next = trace(48000, 1);
    EXPECT_GE(matched(at48, next), 0.6);
    EXPECT_GE(matched(next, at48), 0.6);
}

}  // namespace
}  // namespace orvane::test
