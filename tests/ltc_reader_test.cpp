// The live reader's intake (LtcReader::OnCaptureNotify) over a scripted capture buffer, the fed
// capture buffer the tests use, and the input level's texts.
#include "ltc_reader.h"
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "ltc_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A capture buffer whose position and lock results the test sets; records every lock.
struct ScriptedBuffer final : CaptureBufferView {
    std::vector<std::uint8_t> bytes;
    std::uint32_t position = 0;
    bool positionFails = false;
    bool lockFails = false;
    bool unlockFails = false;
    std::uint32_t lockedOffset = 0;
    std::uint32_t lockedBytes = 0;
    int locks = 0;
    int unlocks = 0;

    explicit ScriptedBuffer(std::uint32_t size) : bytes(size) {
        for (std::uint32_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i % 251);
        }
    }
    bool GetCurrentPosition(std::uint32_t& p) override {
        p = position;
        return !positionFails;
    }
    bool Lock(std::uint32_t offset, std::uint32_t n, Region& a, Region& b) override {
        ++locks;
        lockedOffset = offset;
        lockedBytes = n;
        if (lockFails) {
            return false;
        }
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const std::uint32_t first = std::min(n, size - offset);
        a = {bytes.data() + offset, first};
        b = n > first ? Region{bytes.data(), n - first} : Region{};
        return true;
    }
    bool Unlock(const Region&, const Region&) override {
        ++unlocks;
        return !unlockFails;
    }
    int ConditioningLatency() const override { return 0; }
};

struct IntakeRig {
    NoReaderSink sink;
    FakeClock clock;
    LtcReader decoder{{sink, clock}};
    ScriptedBuffer buffer{6000};

    IntakeRig() { decoder.OnStreamOpened(48000); }
    int Notify(std::uint32_t position, long index) {
        buffer.position = position;
        return decoder.OnCaptureNotify(&buffer, index);
    }
};

TEST(LtcReader, OpenSetsSizesThresholdAndReference) {
    struct Case {
        int rate, bufferBytes, threshold;
    };
    for (const Case c : {Case{48000, 6000, 15}, Case{96000, 12000, 30}}) {
        NoReaderSink sink;
        FakeClock clock;
        LtcReader decoder({sink, clock});
        decoder.OnStreamOpened(c.rate);
        EXPECT_EQ(decoder.CaptureBufferBytes(), c.bufferBytes);
        EXPECT_EQ(decoder.CaptureRingCapacity(), 2 * c.bufferBytes);
        EXPECT_EQ(decoder.Slicer().Threshold(), c.threshold);
        EXPECT_EQ(decoder.RateEstimate().SamplingRate(), c.rate);
        EXPECT_EQ(decoder.Ring()[0] | decoder.Ring()[1] | decoder.Ring()[2] | decoder.Ring()[3], 0);
        // The rest is silence until written, never uninitialised memory.
        const std::uint8_t* ring = decoder.Ring();
        EXPECT_TRUE(std::all_of(ring + 4, ring + decoder.CaptureRingCapacity(),
                                [](std::uint8_t v) { return v == 128; }));
    }
}

TEST(LtcReader, BlockLengthsAndWrap) {
    IntakeRig rig;
    EXPECT_EQ(rig.Notify(1500, 0), 0);
    EXPECT_EQ(rig.buffer.lockedOffset, 0u);
    EXPECT_EQ(rig.buffer.lockedBytes, 1500u);
    EXPECT_EQ(rig.decoder.RingFill(), 1500);
    EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 1500);

    // Past the end of the buffer: two regions, copied in order behind the first block.
    EXPECT_EQ(rig.Notify(5500, 1), 0);
    EXPECT_EQ(rig.Notify(500, 2), 0);
    EXPECT_EQ(rig.buffer.lockedOffset, 5500u);
    EXPECT_EQ(rig.buffer.lockedBytes, 1000u);
    EXPECT_EQ(rig.decoder.RingFill(), 6500);
    EXPECT_EQ(rig.decoder.Ring()[5500], rig.buffer.bytes[5500]);
    EXPECT_EQ(rig.decoder.Ring()[6000], rig.buffer.bytes[0]);
    EXPECT_EQ(rig.decoder.Ring()[6499], rig.buffer.bytes[499]);

    // Index 3 ends the lap: the ring is rewound, the cursor moves on.
    EXPECT_EQ(rig.Notify(2000, 3), 0);
    EXPECT_EQ(rig.decoder.RingFill(), 0);
    EXPECT_EQ(rig.decoder.LastReadPosition(), 2000u);

    // An unchanged position is a full lap.
    EXPECT_EQ(rig.Notify(2000, 0), 0);
    EXPECT_EQ(rig.buffer.lockedBytes, 6000u);
    EXPECT_EQ(rig.decoder.RingFill(), 6000);
}

TEST(LtcReader, OverrunIsRefusedAndSkipped) {
    IntakeRig rig;
    // Three full laps without a lap end: the third would overrun the 12000-byte ring.
    EXPECT_EQ(rig.Notify(0, 0), 0);
    EXPECT_EQ(rig.Notify(0, 1), 0);
    const std::int64_t sliced = rig.decoder.Slicer().SamplesSliced();
    EXPECT_EQ(rig.Notify(0, 2), -1);
    EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), sliced);
    EXPECT_EQ(rig.decoder.RingFill(), 12000);  // held at the capacity
    EXPECT_EQ(rig.Notify(3000, 2), -1);
    EXPECT_EQ(rig.decoder.RingFill(), 12000);
    EXPECT_EQ(rig.Notify(4000, 3), -1);
    EXPECT_EQ(rig.decoder.RingFill(), 0);
    EXPECT_EQ(rig.Notify(5000, 0), 0);
    EXPECT_EQ(rig.decoder.RingFill(), 1000);
}

TEST(LtcReader, FailuresSkipTheBlockAndMoveTheCursors) {
    struct Case {
        const char* name;
        bool position, lock, unlock;
        std::uint32_t cursorAfter;
        int locks, unlocks;
    };
    const Case cases[] = {
        {"lock", false, true, false, 1500, 1, 0},
        {"unlock", false, false, true, 1500, 1, 1},
        {"position", true, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        IntakeRig rig;
        rig.buffer.positionFails = c.position;
        rig.buffer.lockFails = c.lock;
        rig.buffer.unlockFails = c.unlock;
        EXPECT_EQ(rig.Notify(1500, 0), -1) << c.name;
        EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 0) << c.name;
        EXPECT_EQ(rig.decoder.LastReadPosition(), c.cursorAfter) << c.name;
        EXPECT_EQ(rig.decoder.RingFill(), static_cast<int>(c.cursorAfter)) << c.name;
        EXPECT_EQ(rig.buffer.locks, c.locks) << c.name;
        EXPECT_EQ(rig.buffer.unlocks, c.unlocks) << c.name;
        // The next good block starts from the cursor.
        rig.buffer.positionFails = rig.buffer.lockFails = rig.buffer.unlockFails = false;
        EXPECT_EQ(rig.Notify(3000, 1), 0) << c.name;
        EXPECT_EQ(rig.buffer.lockedOffset, c.cursorAfter) << c.name;
    }
}

TEST(LtcReader, StaleCursorBeyondSmallerBufferIsRefusedWithoutCorruptingTheFill) {
    NoReaderSink sink;
    FakeClock clock;
    LtcReader decoder({sink, clock});
    ScriptedBuffer big(12000);
    decoder.OnStreamOpened(96000);
    big.position = 10500;
    EXPECT_EQ(decoder.OnCaptureNotify(&big, 2), 0);
    decoder.OnStreamClosed();

    // Reopened at 48000 Hz: the old cursor lies beyond the new 6000-byte buffer.
    ScriptedBuffer small(6000);
    decoder.OnStreamOpened(48000);
    small.position = 750;
    EXPECT_EQ(decoder.OnCaptureNotify(&small, 0), -1);
    EXPECT_EQ(small.locks, 0);
    EXPECT_GE(decoder.RingFill(), 0);
    EXPECT_LE(decoder.RingFill(), decoder.CaptureRingCapacity());
    EXPECT_EQ(decoder.LastReadPosition(), 750u);
    small.position = 2250;
    EXPECT_EQ(decoder.OnCaptureNotify(&small, 1), 0);
    EXPECT_EQ(small.lockedOffset, 750u);
    EXPECT_EQ(small.lockedBytes, 1500u);
}

TEST(LtcReader, ClosedStreamIgnoresNotifications) {
    IntakeRig rig;
    EXPECT_EQ(rig.decoder.OnCaptureNotify(nullptr, 0), 0);
    rig.decoder.OnStreamClosed();
    EXPECT_EQ(rig.Notify(1500, 0), 0);
    EXPECT_EQ(rig.buffer.locks, 0);
    EXPECT_EQ(rig.decoder.LastReadPosition(), 0u);
}

TEST(FedCaptureBuffer, NotifiesEachQuarterWithItsIndexAndLocksAcrossTheWrap) {
    struct Case {
        int rate;
        std::uint32_t quarter;
    };
    for (const Case c : {Case{48000, 1500}, Case{96000, 3000}}) {
        IntakeRig rig;
        SimulatedCapture feeder(rig.decoder, c.rate);
        const std::vector<std::uint8_t> lap(c.quarter * 4 + c.quarter / 2, 128);
        feeder.Feed(lap.data(), lap.size());
        // Four quarters sliced, the fifth half-filled one waits for its notification.
        EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 4 * c.quarter);
        EXPECT_EQ(rig.decoder.RingFill(), 0);
        EXPECT_EQ(rig.decoder.LastReadPosition(), 0u);
        feeder.Finish();
        EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 4 * c.quarter + c.quarter / 2);
        EXPECT_EQ(rig.decoder.RingFill(), static_cast<int>(c.quarter / 2));
    }
    FedCaptureBuffer buffer(6000);
    std::vector<std::uint8_t> data(5000, 7);
    buffer.Write(data.data(), 5000);
    buffer.Write(data.data(), 2000);
    CaptureBufferView::Region a;
    CaptureBufferView::Region b;
    ASSERT_TRUE(buffer.Lock(5000, 2000, a, b));
    EXPECT_EQ(a.length, 1000u);
    EXPECT_EQ(b.length, 1000u);
    EXPECT_EQ(b.data, a.data - 5000);
    EXPECT_FALSE(buffer.Lock(6000, 10, a, b));
    EXPECT_FALSE(buffer.Lock(0, 6001, a, b));
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// What the reader hands out over a clean 29.97 fps drop-frame signal: every frame's time, one
// rate decided (29.97 with the frame's drop-frame flag), and at each status tick its state as
// values, with no text of its own; with no frame decoding, the internal clock's time.
TEST(LtcReader, HandsOutValues) {
    struct Recorder final : ReaderSink {
        std::vector<std::string> times;
        std::vector<RateDecision> decisions;
        std::vector<ReaderState> ticks;
        std::vector<std::string> clock;
        int cleared = 0;
        void OnTimeShown(const DecodedTimecode& frame) override {
            times.push_back(frame.timecodeText);
        }
        void OnUserBitsShown(const DecodedTimecode&) override {}
        void OnRateCleared(const DecodedTimecode&) override { ++cleared; }
        void OnRateDecided(const RateDecision& d, const DecodedTimecode&) override {
            decisions.push_back(d);
        }
        void OnStatusTick(const ReaderState& state, const DecodedTimecode&) override {
            ticks.push_back(state);
        }
        void OnClockTime(const std::string& text, const DecodedTimecode&) override {
            clock.push_back(text);
        }
    } sink;
    FakeClock clock;
    clock.epochSeconds = 36000;
    LtcReader reader({sink, clock});
    reader.OnStreamOpened(48000);
    reader.SetDecodeActive(true);
    SignalSpec spec;
    spec.fps = 30000.0 / 1001;
    spec.dropFrame = true;
    spec.start = {10, 0, 0, 0};
    spec.frames = 140;  // 37 laps: one estimate after 31
    const Signal signal = MakeLtcSignal(spec);
    SimulatedCapture feeder(reader, 48000);
    feeder.Feed(signal.samples.data(), signal.samples.size());
    feeder.Finish();

    ASSERT_GE(sink.times.size(), 135U);
    EXPECT_EQ(sink.times.front().substr(0, 9), "10:00:00;");  // drop-frame: a semicolon
    ASSERT_EQ(sink.decisions.size(), 1U);
    EXPECT_EQ(sink.decisions[0].measured, FrameRate::k29_97);
    ASSERT_TRUE(sink.decisions[0].label.has_value());
    EXPECT_TRUE(sink.decisions[0].label->dropFrame);
    EXPECT_EQ(sink.decisions[0].flags[0], 1);
    EXPECT_TRUE(sink.decisions[0].forward);
    EXPECT_EQ(sink.decisions[0].sliceThreshold, reader.Slicer().Threshold());
    EXPECT_EQ(sink.cleared, 0);

    reader.SetJamSync(true);
    reader.SetDeviceLost(true);
    reader.OnTimer(LtcReader::kStatusTimer);
    ASSERT_EQ(sink.ticks.size(), 1U);
    EXPECT_TRUE(sink.ticks[0].decodeActive);
    EXPECT_TRUE(sink.ticks[0].jamSync);
    EXPECT_TRUE(sink.ticks[0].deviceLost);

    // The signal has gone: the internal clock continues, a time at each new frame number.
    reader.Timecode().frameDecoded = 0;
    for (int ms = 0; ms < 200; ms += 10) {
        clock.millis = ms;
        reader.OnTimer(LtcReader::kInternalClockTimer);
    }
    EXPECT_GE(sink.clock.size(), 4U);
}

TEST(InputLevel, TextsAndMarks) {
    struct Case {
        InputLevel level;
        const char* text;
    };
    const Case cases[] =
        {
            {{0, 0}, "no input"},           {{16384, 0}, "-6.0 dBFS"},
            {{32768, 0}, "0.0 dBFS CLIP"},  {{30934, 0}, "-0.5 dBFS CLIP"},
            {{30900, 0}, "-0.5 dBFS"},       // just below the top half decibel
            {{16384, 4}, "-6.0 dBFS CLIP"},  // stuck at a limit: a converter that clips low
            {{16384, 3}, "-6.0 dBFS"},      {{103, 0}, "-50.1 dBFS LOW"},
            {{104, 0}, "-50.0 dBFS"},       {{1, 0}, "-90.3 dBFS LOW"},
        };
    for (const Case& c : cases) {
        EXPECT_EQ(c.level.Text(), c.text) << c.level.peak << " " << c.level.railSamples;
    }
    // 8-bit samples: the distance from 128, in 16-bit units.
    const std::uint8_t lap[] = {128, 130, 64, 190, 128};
    EXPECT_EQ(MeasureLevel(lap, 5).peak, 64 * 256);
    const std::uint8_t railed[] = {0, 0, 255, 128};
    EXPECT_EQ(MeasureLevel(railed, 4).railSamples, 3);
}

}  // namespace
}  // namespace orvane::test
