// The capture buffer stand-in, its events and the capture stream over a fake backend.
#include "auto_reset_event.h"
#include "capture_stream.h"
#include "circular_capture_buffer.h"
#include "fake_capture.h"
#include "fakes.h"
#include "ltc_decoder.h"
#include "pcm_block_conditioner.h"
#include "signal_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

TEST(AutoResetEvent, OneWaiterConsumesOneSignal) {
    auto hub = std::make_shared<EventHub>();
    AutoResetEvent a(hub);
    AutoResetEvent b(hub);
    AutoResetEvent* both[] = {&a, &b};
    EXPECT_EQ(WaitAny(both, 0ms), -1);
    b.Set();
    b.Set();  // setting a set event changes nothing
    EXPECT_EQ(WaitAny(both, 0ms), 1);
    EXPECT_EQ(WaitAny(both, 0ms), -1);
    b.Set();
    a.Set();
    b.Set();
    EXPECT_EQ(WaitAny(both, 0ms), 1);  // the one set first, whatever its index
    EXPECT_EQ(WaitAny(both, 0ms), 0);
    EXPECT_FALSE(a.Wait(10ms));

    // A waiter on another thread wakes when its event is set.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        b.Set();
    });
    EXPECT_EQ(WaitAny(both), 1);
    setter.join();
    EXPECT_FALSE(b.IsSet());
}

TEST(CircularCaptureBuffer, PositionsWrapAndNotificationOffsets) {
    struct Case {
        int rate;
        std::uint32_t offsets[4];
    };
    for (const Case& c :
         {Case{48000, {750, 2250, 3750, 5250}}, Case{96000, {1500, 4500, 7500, 10500}}}) {
        FakeCaptureBackend backend;
        backend.state.devices = {{"id0", "Device 0"}};
        FakeCaptureHost host;
        RecordingHost status;
        FakeClock clock;
        LtcDecoder decoder({status, status, status, clock});
        CaptureStream stream(backend, decoder, host, status, status);
        stream.SetSamplingRate(c.rate);
        stream.EnumerateDevices();
        ASSERT_TRUE(stream.StreamOpen());
        FakeCaptureBuffer& buffer = *backend.state.buffer;
        const std::uint32_t size = buffer.ring.Size();
        EXPECT_EQ(size, static_cast<std::uint32_t>(c.rate / 8));
        stream.DecodeStart();

        // Write up to one byte short of each offset, then past it: one notification each.
        std::vector<std::uint8_t> bytes(size, 200);
        std::uint32_t written = 0;
        for (int i = 0; i < 4; ++i) {
            buffer.ring.Write(bytes.data(), c.offsets[i] - written);
            written = c.offsets[i];
            // The point's event is set by the write that passes it, not before.
            EXPECT_EQ(buffer.ring.NotifiedAt(i), 0) << c.rate << " point " << i;
            buffer.ring.Write(bytes.data(), 1);
            written += 1;
            EXPECT_NE(buffer.ring.NotifiedAt(i), 0) << c.rate << " point " << i;
            for (int wait = 0; wait < 200 && host.PostedCount() < std::size_t(i) + 1; ++wait) {
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(host.PostedCount(), static_cast<std::size_t>(i) + 1) << c.rate;
        }
        EXPECT_EQ(host.Take(), (std::deque<long>{0, 1, 2, 3}));

        // Across the end: the lock returns two regions.
        buffer.ring.Write(bytes.data(), size - written + c.offsets[0] + 100);
        EXPECT_EQ(buffer.ring.WritePosition(), c.offsets[0] + 100);
        // The intake of a notification reads up to that notification's point.
        std::uint32_t position = 0;
        buffer.ring.BeginNotification(2);
        ASSERT_TRUE(buffer.ring.GetCurrentPosition(position));
        EXPECT_EQ(position, c.offsets[2]);
        CaptureBufferView::Region a;
        CaptureBufferView::Region b;
        ASSERT_TRUE(buffer.ring.Lock(size - 50, 150, a, b));
        EXPECT_EQ(a.length, 50u);
        EXPECT_EQ(b.length, 100u);
        EXPECT_FALSE(buffer.ring.Lock(size, 1, a, b));
        // Through the wrap, past point 0 again.
        for (int wait = 0; wait < 200 && host.PostedCount() < 1; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(host.Take(), (std::deque<long>{0}));
    }
}

TEST(CircularCaptureBuffer, BurstsWaitForTheReaderInsteadOfOverwritingIt) {
    auto hub = std::make_shared<EventHub>();
    std::array<AutoResetEvent, 4> events{AutoResetEvent(hub), AutoResetEvent(hub),
                                         AutoResetEvent(hub), AutoResetEvent(hub)};
    CircularCaptureBuffer ring(6000);
    ring.SetNotificationPositions(
        {{{750, &events[0]}, {2250, &events[1]}, {3750, &events[2]}, {5250, &events[3]}}});
    ring.SetMaxWait(5s);
    const std::vector<std::uint8_t> first(3000, 1);
    ring.Write(first.data(), 3000);

    // A 5000-byte burst after a stall: only 3000 fit before the unread bytes.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const std::vector<std::uint8_t> burst(5000, 2);
        ring.Write(burst.data(), 5000);
        done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done);
    ring.BeginNotification(0);
    ring.EndNotification();  // up to 750: still not room enough
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done);
    ring.BeginNotification(1);
    ring.EndNotification();  // up to 2250
    writer.join();
    EXPECT_TRUE(done);
    // The bytes from 2250 on, not yet read, are still the first write's.
    CaptureBufferView::Region a;
    CaptureBufferView::Region b;
    ASSERT_TRUE(ring.Lock(2250, 750, a, b));
    EXPECT_TRUE(std::all_of(a.data, a.data + a.length, [](std::uint8_t x) { return x == 1; }));
    EXPECT_EQ(ring.WritePosition(), 2000u);

    // With nobody reading, a write overruns after the longest wait, like a hardware buffer.
    ring.SetMaxWait(20ms);
    const std::vector<std::uint8_t> more(9000, 3);
    ring.Write(more.data(), 9000);
    EXPECT_EQ(ring.WritePosition(), 5000u);  // written over what nobody read
    ASSERT_TRUE(ring.Lock(2250, 750, a, b));
    EXPECT_TRUE(std::all_of(a.data, a.data + a.length, [](std::uint8_t x) { return x == 3; }));
}

struct StreamRig {
    FakeCaptureBackend backend;
    FakeCaptureHost host;
    RecordingHost panes;
    FakeClock clock;
    LtcDecoder decoder{{panes, panes, panes, clock}};
    CaptureStream stream{backend, decoder, host, panes, panes};

    explicit StreamRig(int devices = 1) {
        for (int i = 0; i < devices; ++i) {
            backend.state.devices.push_back(
                {"id" + std::to_string(i), "Device " + std::to_string(i)});
        }
    }
    // Fills one quarter past its notification point and waits for the post.
    bool CaptureQuarter(std::size_t expectedPosts) {
        std::vector<std::uint8_t> q(backend.state.buffer->ring.Size() / 4, 128);
        backend.state.buffer->ring.Write(q.data(), static_cast<std::uint32_t>(q.size()));
        for (int wait = 0; wait < 500 && host.PostedCount() < expectedPosts; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        return host.PostedCount() == expectedPosts;
    }
    std::string LastReport() const { return panes.panes[0] + "/" + panes.panes[1]; }
    // Decoding at 48000 Hz, then the device vanishes and the next notification says so.
    void DecodeAndLoseTheDevice() {
        stream.SetSamplingRate(48000);
        stream.EnumerateDevices();
        stream.DecodeStart();
        backend.state.buffer->lost = true;
        ASSERT_TRUE(CaptureQuarter(1));
        stream.OnCaptureMessage(host.Take().front());
    }
};

// 16-bit PCM arrives in blocks of any length, odd ones included: however it is cut, the buffer
// receives the same conditioned samples, the input beside them at the same positions (its high
// byte offset to 128), and the input's level.
TEST(PcmBlockConditioner, AnyBlockLengthsGiveTheSameSamplesAndTheInputBesideThem) {
    // A slow square wave with a step in level, so that the conditioned samples are not constant.
    std::vector<std::int16_t> samples(20000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int amplitude = i < 10000 ? 8000 : 16000;
        samples[i] = static_cast<std::int16_t>((i / 12) % 2 ? amplitude : -amplitude + 37);
    }
    samples[15000] = -32768;  // one sample at the rail
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    const std::size_t byteCount = samples.size() * 2;

    struct Written {
        std::vector<std::uint8_t> conditioned;
        std::vector<std::uint8_t> input;
        InputLevel level;
    };
    const auto run = [&](const std::vector<std::size_t>& pieces) {
        CircularCaptureBuffer buffer(32768);
        PcmBlockConditioner conditioning(48000, buffer);
        std::size_t at = 0;
        for (std::size_t k = 0; at < byteCount; ++k) {
            const std::size_t n = std::min(pieces[k % pieces.size()], byteCount - at);
            conditioning.Push(bytes + at, n);
            at += n;
        }
        Written w;
        const std::uint32_t written = buffer.WritePosition();
        CaptureBufferView::Region a;
        CaptureBufferView::Region b;
        EXPECT_TRUE(buffer.Lock(0, written, a, b));
        w.conditioned.assign(a.data, a.data + a.length);
        EXPECT_TRUE(buffer.LockInput(0, written, a, b));
        w.input.assign(a.data, a.data + a.length);
        EXPECT_TRUE(buffer.TakeInputLevel(w.level));
        return w;
    };
    const Written whole = run({byteCount});
    // All but the conditioner's latency is written.
    ASSERT_GE(whole.conditioned.size(), samples.size() - 200);
    ASSERT_EQ(whole.input.size(), whole.conditioned.size());
    for (std::size_t i = 0; i < whole.input.size(); ++i) {
        ASSERT_EQ(whole.input[i], static_cast<std::uint8_t>((samples[i] >> 8) + 128)) << i;
    }
    EXPECT_EQ(whole.level.peak, 32768);
    EXPECT_EQ(whole.level.railSamples, 1);
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{1}, {3}, {4097}, {1, 2, 3, 8191, 5}, {9001, 7}}) {
        const Written cut = run(pieces);
        EXPECT_EQ(cut.conditioned, whole.conditioned) << pieces.front();
        EXPECT_EQ(cut.input, whole.input) << pieces.front();
        EXPECT_EQ(cut.level.peak, whole.level.peak);
        EXPECT_EQ(cut.level.railSamples, whole.level.railSamples);
    }
    // Taken, the level starts again; silence written while the device is lost reads as none.
    CircularCaptureBuffer buffer(6000);
    InputLevel level;
    EXPECT_FALSE(buffer.TakeInputLevel(level));
    buffer.WriteSilence(100);
    EXPECT_TRUE(buffer.TakeInputLevel(level));
    EXPECT_TRUE(level.Silent());
    EXPECT_FALSE(buffer.TakeInputLevel(level));
}

// While the conditioning runs an equaliser (here the inverse of a line low-passed at 0.7 of the
// bit rate), it holds back the equaliser's lag too, and the buffer says so: the outputs add it
// to the input position they are told. A clean line holds back nothing more.
TEST(PcmBlockConditioner, TheBufferTellsTheEqualisersLag) {
    const auto lagAfter = [](bool lowPassed) {
        // Biphase-mark cells of 20 samples (30 fps at 48000 Hz) with random bits.
        std::mt19937 random(7);
        std::vector<double> line(48000);
        double level = 0.4;
        for (std::size_t k = 0; (k + 1) * 20 <= line.size(); ++k) {
            const bool one = random() % 2 != 0;
            level = -level;
            for (std::size_t i = 0; i < 20; ++i) {
                line[k * 20 + i] = one && i >= 10 ? -level : level;
            }
            level = one ? -level : level;
        }
        if (lowPassed) {
            ButterworthLowPass(line, 48000, 0.7 * 2400, 5);
        }
        std::vector<std::int16_t> samples(line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(std::lround(32767 * line[i]));
        }
        CircularCaptureBuffer buffer(1 << 17);
        PcmBlockConditioner conditioning(48000, buffer);
        conditioning.Push(reinterpret_cast<const std::uint8_t*>(samples.data()),
                          samples.size() * 2);
        return buffer.ConditioningLatency() - SignalConditioner::kHalfSpan -
               SignalConditioner::kPlacement;
    };
    EXPECT_EQ(lagAfter(false), 0);
    EXPECT_EQ(lagAfter(true), 30);  // three cells, delaying by half of them
}

// The lap's listener gets the input kept beside the conditioned samples at the same positions,
// and its level; a buffer whose samples are the input gives those.
TEST(CircularCaptureBuffer, LapListenerGetsTheInputAndItsLevel) {
    struct Listener final : LapEndListener {
        std::vector<std::uint8_t> input;
        InputLevel level;
        void OnLapEnd(const LapView& lap) override {
            input.assign(lap.input, lap.input + lap.captureBufferBytes);
            level = lap.level;
        }
    };
    for (const bool separate : {true, false}) {
        RecordingHost host;
        FakeClock clock;
        LtcDecoder decoder({host, host, host, clock});
        Listener listener;
        decoder.SetLapEndListener(&listener);
        decoder.OnStreamOpened(48000);
        CircularCaptureBuffer buffer(6000);
        std::vector<std::uint8_t> conditioned(6000);
        std::vector<std::uint8_t> input(6000);
        for (std::size_t i = 0; i < 6000; ++i) {
            conditioned[i] = (i / 24) % 2 ? 228 : 28;
            input[i] = static_cast<std::uint8_t>(128 + (i % 50) - 25);
        }
        if (separate) {
            buffer.Write(conditioned.data(), input.data(), 6000);
            buffer.AddInputLevel({6400, 0});
        } else {
            buffer.Write(input.data(), 6000);
        }
        for (long index = 0; index < 4; ++index) {
            buffer.BeginNotification(index);
            decoder.OnCaptureNotify(&buffer, index);
            buffer.EndNotification();
        }
        // The notification points sit in the middle of each quarter: the lap read so far runs
        // from the buffer's start to the last point.
        ASSERT_EQ(listener.input.size(), 6000u);
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + 5250, listener.input.begin()))
            << separate;
        EXPECT_EQ(listener.level.peak, separate ? 6400 : 25 * 256);
    }
}

TEST(CaptureStream, DeviceTableRules) {
    struct Case {
        const char* name;
        std::vector<DeviceEntry> devices;
        int storedIndex;
        int count;
        int index;
        const char* report;
    };
    const std::vector<DeviceEntry> seven = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"},
                                            {"e", "E"}, {"f", "F"}, {"g", "G"}};
    const Case cases[] = {
        {"more than five", seven, 4, 5, 4, "AudioOpen()/True"},
        {"entries without id or description skipped",
         {{std::nullopt, "Default"}, {"x", std::nullopt}, {"y", "Y"}},
         0,
         1,
         0,
         "AudioOpen()/True"},
        {"empty description still counts", {{"x", ""}, {"y", "Y"}}, 1, 2, 1, "AudioOpen()/True"},
        {"stored slot -1", seven, -1, 5, 0, "AudioOpen()/True"},
        {"stored slot 7", seven, 7, 5, 0, "AudioOpen()/True"},
        {"no device", {}, 3, 0, 3, "No device or Not plug-in./Error"},
        {"only unusable entries",
         {{std::nullopt, "Default"}},
         0,
         0,
         0,
         "No device or Not plug-in./Error"},
    };
    for (const Case& c : cases) {
        StreamRig rig(0);
        rig.backend.state.devices = c.devices;
        rig.stream.SetDeviceIndex(c.storedIndex);
        rig.stream.SetSamplingRate(48000);
        rig.stream.EnumerateDevices();
        EXPECT_EQ(rig.stream.DeviceCount(), c.count) << c.name;
        EXPECT_EQ(rig.stream.DeviceIndex(), c.index) << c.name;
        EXPECT_EQ(rig.LastReport(), c.report) << c.name;
        EXPECT_EQ(rig.stream.StreamOpen(), c.count > 0) << c.name;
        if (c.count == 5) {
            EXPECT_EQ(rig.stream.DeviceName(4), "E");
        }
    }
}

TEST(CaptureStream, OpenSetsRowsAndFailuresReportFalse) {
    struct Case {
        const char* name;
        void (*setup)(FakeBackendState&);
        bool opens;
    };
    const Case cases[] = {
        {"opens", [](FakeBackendState&) {}, true},
        {"device refused", [](FakeBackendState& s) { s.refuseDevice = true; }, false},
        {"format refused", [](FakeBackendState& s) { s.refuseFormat = true; }, false},
        {"buffer of another size", [](FakeBackendState& s) { s.capsBytesDelta = 64; }, false},
        {"capabilities unknown", [](FakeBackendState& s) { s.capsFails = true; }, true},
    };
    for (const Case& c : cases) {
        StreamRig rig;
        c.setup(rig.backend.state);
        rig.stream.SetSamplingRate(44100);  // not a capture rate: opened at 48000
        rig.stream.EnumerateDevices();
        EXPECT_EQ(rig.stream.StreamOpen(), c.opens) << c.name;
        EXPECT_EQ(rig.stream.SamplingRate(), 48000) << c.name;
        EXPECT_EQ(rig.LastReport(), c.opens ? "AudioOpen()/True" : "AudioOpen()/False") << c.name;
        EXPECT_EQ(rig.panes.properties[kRowAudioDevice], c.opens ? "Device 0" : "") << c.name;
        EXPECT_EQ(rig.panes.properties[kRowSamplingRate], c.opens ? "48000Hz" : "") << c.name;
        EXPECT_EQ(rig.stream.ThreadRunning(), c.opens) << c.name;
        rig.stream.DecodeStart();
        EXPECT_EQ(rig.LastReport(), c.opens ? "DecodeStart()/True" : "DecodeStart()/False")
            << c.name;
    }
}

TEST(CaptureStream, PausedThreadPostsNothingAndOneStartReleasesIt) {
    StreamRig rig;
    rig.stream.SetSamplingRate(48000);
    rig.stream.EnumerateDevices();
    ASSERT_TRUE(rig.stream.ThreadPaused());
    EXPECT_FALSE(rig.CaptureQuarter(1));  // open and idle: nothing posted

    rig.stream.DecodeStart();
    EXPECT_EQ(rig.LastReport(), "DecodeStart()/True");
    EXPECT_TRUE(rig.decoder.DecodeActive());
    ASSERT_TRUE(rig.CaptureQuarter(2)) << rig.host.PostedCount();  // the held one, then this
    for (int i = 0; i < 3; ++i) {
        rig.stream.DecodeStop();
        EXPECT_EQ(rig.LastReport(), "DecodeStop()/True");
    }
    EXPECT_TRUE(rig.stream.ThreadPaused());
    EXPECT_FALSE(rig.CaptureQuarter(3));
    rig.stream.DecodeStart();
    EXPECT_TRUE(rig.CaptureQuarter(4));
    // The status timer runs while decoding; the clock's timer does not without jam sync.
    EXPECT_EQ(rig.host.timerLog.back(), "stop 2");
    EXPECT_EQ(rig.host.timerLog[rig.host.timerLog.size() - 2], "start 1/500");

    // With jam sync on, a start also starts the 10 ms clock timer.
    rig.decoder.SetJamSync(true);
    rig.stream.DecodeStart();
    EXPECT_EQ(rig.host.timerLog.back(), "start 2/10");

    // Start or stop refused by the device: "False", nothing changes.
    rig.backend.state.stopFails = true;
    rig.stream.DecodeStop();
    EXPECT_EQ(rig.LastReport(), "DecodeStop()/False");
    EXPECT_TRUE(rig.decoder.DecodeActive());
    EXPECT_FALSE(rig.stream.ThreadPaused());
    rig.backend.state.stopFails = false;
}

TEST(CaptureStream, CloseEndsTheThreadAndLateMessagesAreIgnored) {
    StreamRig rig;
    rig.stream.SetSamplingRate(96000);
    rig.stream.EnumerateDevices();
    rig.stream.DecodeStart();
    ASSERT_TRUE(rig.CaptureQuarter(1));
    for (const long index : rig.host.Take()) {
        rig.stream.OnCaptureMessage(index);
    }
    EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 1500);  // up to the first point, 1500

    rig.stream.AudioClose();
    EXPECT_FALSE(rig.stream.StreamOpen());
    EXPECT_FALSE(rig.stream.ThreadRunning());
    EXPECT_FALSE(rig.decoder.DecodeActive());
    EXPECT_EQ(rig.backend.state.buffer, nullptr);
    // Whatever the thread posted while closing arrives now and is ignored.
    rig.stream.OnCaptureMessage(2);
    EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 1500);
    EXPECT_EQ(rig.stream.AudioClose(), true);  // closing a closed stream is harmless
}

TEST(CaptureStream, ReopenCommands) {
    StreamRig rig(2);
    rig.stream.SetSamplingRate(48000);
    rig.stream.EnumerateDevices();
    rig.stream.DecodeStart();

    // The rate in use: nothing happens.
    rig.panes.panes = {"x", "y"};
    rig.stream.SelectSamplingRate(48000);
    EXPECT_EQ(rig.LastReport(), "x/y");
    EXPECT_EQ(rig.backend.state.opened, (std::vector<std::string>{"id0@48000"}));

    // Another rate re-opens, and capture that ran goes on on the new stream: its buffer runs
    // and its thread posts.
    rig.stream.SelectSamplingRate(96000);
    EXPECT_EQ(rig.LastReport(), "AudioOpen()/True");
    EXPECT_TRUE(rig.decoder.DecodeActive());
    EXPECT_TRUE(rig.backend.state.buffer->running);
    EXPECT_FALSE(rig.stream.ThreadPaused());
    EXPECT_TRUE(rig.CaptureQuarter(1));
    EXPECT_EQ(rig.panes.properties[kRowSamplingRate], "96000Hz");

    // A device item re-opens, also the one in use; items beyond the list do nothing.
    rig.stream.SelectDevice(2);
    EXPECT_EQ(rig.stream.DeviceIndex(), 1);
    EXPECT_EQ(rig.panes.properties[kRowAudioDevice], "Device 1");
    rig.stream.SelectDevice(2);
    rig.stream.SelectDevice(3);
    rig.stream.SelectDevice(0);
    EXPECT_EQ(rig.backend.state.opened,
              (std::vector<std::string>{"id0@48000", "id0@96000", "id1@96000", "id1@96000"}));
    EXPECT_GE(rig.host.menuRefreshes, 4);

    // Stopped, a re-open stays idle until "&Decode".
    rig.stream.DecodeStop();
    rig.stream.SelectDevice(1);
    EXPECT_FALSE(rig.decoder.DecodeActive());
    EXPECT_TRUE(rig.stream.ThreadPaused());

    // A re-open that fails while decoding stops the status tick, as "&Stop" does: the panel
    // does not go on claiming the last signal.
    rig.stream.DecodeStart();
    rig.backend.state.refuseFormat = true;
    rig.stream.SelectDevice(2);
    EXPECT_EQ(rig.LastReport(), "AudioOpen()/False");
    EXPECT_FALSE(rig.decoder.DecodeActive());
    const auto& log = rig.host.timerLog;
    EXPECT_NE(std::find(log.end() - 2, log.end(), "stop 1"), log.end());
}

// An audio server started after the program, or an interface plugged in: the list is read
// again, and a stream that could not open before opens on the first device, paused.
TEST(CaptureStream, DevicesThatAppearLaterAreOpened) {
    StreamRig rig(0);
    rig.stream.SetDeviceIndex(3);
    rig.stream.EnumerateDevices();
    EXPECT_EQ(rig.LastReport(), "No device or Not plug-in./Error");
    rig.stream.RefreshDevices();  // still none: no new report
    EXPECT_EQ(rig.LastReport(), "No device or Not plug-in./Error");

    rig.backend.state.devices = {{"a", "Interface A"}};
    rig.stream.RefreshDevices();
    EXPECT_EQ(rig.LastReport(), "AudioOpen()/True");
    EXPECT_TRUE(rig.stream.StreamOpen());
    EXPECT_EQ(rig.stream.DeviceIndex(), 0);
    EXPECT_TRUE(rig.stream.ThreadPaused());
    rig.stream.DecodeStart();
    EXPECT_EQ(rig.LastReport(), "DecodeStart()/True");

    // Open: a device listed ahead of it moves its slot, and the stream is left alone.
    rig.backend.state.devices = {{"b", "Interface B"}, {"a", "Interface A"}};
    rig.stream.RefreshDevices();
    EXPECT_EQ(rig.stream.DeviceIndex(), 1);
    EXPECT_EQ(rig.stream.DeviceName(0), "Interface B");
    EXPECT_EQ(rig.backend.state.opened, (std::vector<std::string>{"a@48000"}));
    EXPECT_TRUE(rig.decoder.DecodeActive());

    // Closed after a failed open, an unchanged list is not opened (and reported) again.
    rig.backend.state.refuseDevice = true;
    rig.stream.SelectDevice(1);
    EXPECT_EQ(rig.LastReport(), "AudioOpen()/False");
    rig.panes.panes = {"x", "y"};
    rig.stream.RefreshDevices();
    EXPECT_EQ(rig.LastReport(), "x/y");
}

TEST(CaptureStream, DeviceLossIsReportedOnceAndDecodingGoesOn) {
    StreamRig rig;
    rig.DecodeAndLoseTheDevice();
    EXPECT_EQ(rig.LastReport(), "No device or Not plug-in./Error");
    rig.panes.panes = {"x", "y"};
    ASSERT_TRUE(rig.CaptureQuarter(1));
    rig.stream.OnCaptureMessage(rig.host.Take().front());
    EXPECT_EQ(rig.LastReport(), "x/y");
    EXPECT_EQ(rig.decoder.Slicer().SamplesSliced(), 2250);  // up to the second point
    // While the device is lost the status tick leaves the report alone.
    rig.decoder.OnTimer(LtcDecoder::kStatusTimer);
    EXPECT_EQ(rig.LastReport(), "x/y");
}

// After a loss the status bar speaks again, whichever way the source came back: started anew
// by the buffer while decoding (the usual report of an open), or by Stop and Decode.
TEST(CaptureStream, StatusComesBackWithTheDevice) {
    for (const bool byHand : {false, true}) {
        StreamRig rig;
        rig.DecodeAndLoseTheDevice();
        ASSERT_EQ(rig.LastReport(), "No device or Not plug-in./Error");
        if (byHand) {
            rig.stream.DecodeStop();
            rig.stream.DecodeStart();
            EXPECT_EQ(rig.LastReport(), "DecodeStart()/True");
        } else {
            rig.backend.state.buffer->recovered = true;
            ASSERT_TRUE(rig.CaptureQuarter(1));
            rig.stream.OnCaptureMessage(rig.host.Take().front());
            EXPECT_EQ(rig.LastReport(), "AudioOpen()/True");
        }
        rig.decoder.OnTimer(LtcDecoder::kStatusTimer);
        EXPECT_EQ(rig.LastReport(), "Signal not found./Waiting") << byHand;
    }
}

}  // namespace
}  // namespace orvane::test
