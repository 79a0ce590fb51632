// Decoder throughput in samples per second, Orvane's and libltc's over the same signal:
// ten minutes of 25 fps LTC at 48000 Hz from libltc's encoder (28.8 million samples).
#include "circular_capture_buffer.h"
#include "conditioned_capture.h"
#include "file_decoder.h"
#include "ltc_reader.h"
#include "ltc_signal.h"
#include "pcm_block_conditioner.h"
#include "quarter_feeder.h"
#include "signal_conditioner.h"

#include <benchmark/benchmark.h>
#include <ltc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const std::vector<std::uint8_t>& LongSignal() {
    static const std::vector<std::uint8_t> samples = [] {
        orvane::test::SignalSpec spec;
        spec.samplingRate = 48000;
        spec.fps = 25.0;
        spec.frames = 25 * 600;
        return orvane::test::MakeLtcSignal(spec).samples;
    }();
    return samples;
}

struct CountingListener final : orvane::FrameListener {
    std::int64_t frames = 0;
    void OnFrame(const orvane::LtcFrame&) override { ++frames; }
};

// Runs `signal` through a fresh decoder per iteration: `feed(decoder, listener)` feeds it and
// finishes. Reports samples per second and the frames decoded.
template <typename Sample, typename Feed>
void RunOrvane(benchmark::State& state, const std::vector<Sample>& signal, Feed feed) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        orvane::NoReaderSink host;
        orvane::SystemClock clock;
        orvane::LtcReader decoder({host, clock});
        CountingListener listener;
        feed(decoder, listener);
        frames = listener.frames;
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
    state.counters["frames"] = static_cast<double>(frames);
}

// Intake, slicer, assembler and the lap-end measurement, fed a quarter buffer per notification
// as the live reader is.
void BM_OrvaneDecoder(benchmark::State& state) {
    const auto& signal = LongSignal();
    RunOrvane(state, signal, [&](orvane::LtcReader& decoder, CountingListener& listener) {
        decoder.SetFrameListener(&listener);
        orvane::QuarterFeeder feeder(decoder, 48000);
        feeder.Feed(signal.data(), signal.size());
        feeder.Finish();
    });
}
BENCHMARK(BM_OrvaneDecoder)->Unit(benchmark::kMillisecond);

// The same signal as the 16-bit samples of a file.
const std::vector<std::int16_t>& LongSignal16() {
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> wide;
        wide.reserve(LongSignal().size());
        for (const std::uint8_t v : LongSignal()) {
            wide.push_back(static_cast<std::int16_t>((v - 128) * 256));
        }
        return wide;
    }();
    return samples;
}

// The conditioning alone: 16-bit samples in, 8-bit capture samples out.
void BM_SignalConditioner(benchmark::State& state) {
    const auto& signal = LongSignal16();
    std::vector<std::uint8_t> out(65536 + 256);
    for (auto _ : state) {
        orvane::SignalConditioner conditioner(48000);
        conditioner.SetSliceThreshold(17);
        for (std::size_t at = 0; at < signal.size(); at += 65536) {
            const std::size_t n = std::min<std::size_t>(65536, signal.size() - at);
            benchmark::DoNotOptimize(conditioner.Process(signal.data() + at, n, out.data()));
        }
        benchmark::DoNotOptimize(conditioner.Finish(out.data()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
}
BENCHMARK(BM_SignalConditioner)->Unit(benchmark::kMillisecond);

// What orvane-decode does with a file's samples: conditioning, then the decoder.
void BM_OrvaneConditionedDecoder(benchmark::State& state) {
    const auto& signal = LongSignal16();
    RunOrvane(state, signal, [&](orvane::LtcReader& decoder, CountingListener& listener) {
        orvane::ConditionedCapture feeder(decoder, 48000);
        feeder.SetFrameListener(&listener);
        for (std::size_t at = 0; at < signal.size(); at += 65536) {
            feeder.Feed(signal.data() + at, std::min<std::size_t>(65536, signal.size() - at));
        }
        feeder.Finish();
    });
}
BENCHMARK(BM_OrvaneConditionedDecoder)->Unit(benchmark::kMillisecond);

// Live capture's blocks (1500 samples, about 31 ms at 48000 Hz, as the audio helper delivers
// them) into the capture buffer: the conditioning alone, against the whole path that also keeps
// the input beside the conditioned samples and measures its level for the waveform strip.
// Each block passes one notification point, whose quarter is then taken as the intake takes it:
// with nobody reading, every write waited out its time-out for room (a timed wait on a lock,
// most of the time measured).
void RunCaptureBlocks(benchmark::State& state, bool withInput) {
    const auto& signal = LongSignal16();
    constexpr std::size_t kBlock = 1500;
    std::vector<std::uint8_t> out(kBlock + 256);
    for (auto _ : state) {
        orvane::CircularCaptureBuffer buffer(4 * kBlock);
        auto hub = std::make_shared<orvane::EventHub>();
        std::array<orvane::AutoResetEvent, 4> events{
            orvane::AutoResetEvent(hub), orvane::AutoResetEvent(hub), orvane::AutoResetEvent(hub),
            orvane::AutoResetEvent(hub)};
        buffer.SetNotificationPositions(
            {{{750, &events[0]}, {2250, &events[1]}, {3750, &events[2]}, {5250, &events[3]}}});
        orvane::SignalConditioner conditioner(48000);
        orvane::PcmBlockConditioner capture(48000, buffer);
        long point = 0;
        for (std::size_t at = 0; at + kBlock <= signal.size(); at += kBlock) {
            if (withInput) {
                capture.SetSliceThreshold(17);
                capture.Push(reinterpret_cast<const std::uint8_t*>(signal.data() + at), 2 * kBlock);
            } else {
                conditioner.SetSliceThreshold(17);
                const std::size_t n = conditioner.Process(signal.data() + at, kBlock, out.data());
                buffer.Write(out.data(), static_cast<std::uint32_t>(n));
            }
            buffer.BeginNotification(point);
            buffer.EndNotification();
            point = (point + 1) % 4;
        }
        orvane::InputLevel level;
        benchmark::DoNotOptimize(buffer.TakeInputLevel(level));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
}
void BM_CaptureConditioningOnly(benchmark::State& state) {
    RunCaptureBlocks(state, false);
}
void BM_CaptureWithInputAndLevel(benchmark::State& state) {
    RunCaptureBlocks(state, true);
}
BENCHMARK(BM_CaptureConditioningOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureWithInputAndLevel)->Unit(benchmark::kMillisecond);

// libltc's decoder over `signal` in blocks of `blockSize`; `write` is its write call for the
// sample type.
template <typename Sample, typename Write>
void RunLibltc(benchmark::State& state, const std::vector<Sample>& signal, std::size_t blockSize,
               Write write) {
    std::vector<Sample> block(blockSize);
    std::int64_t frames = 0;
    for (auto _ : state) {
        LTCDecoder* decoder = ltc_decoder_create(1920, 32);
        LTCFrameExt frame;
        frames = 0;
        for (std::size_t at = 0; at < signal.size(); at += block.size()) {
            const std::size_t n = std::min(block.size(), signal.size() - at);
            std::copy_n(signal.data() + at, n, block.data());
            write(decoder, block.data(), n, static_cast<ltc_off_t>(at));
            while (ltc_decoder_read(decoder, &frame) > 0) {
                ++frames;
            }
        }
        ltc_decoder_free(decoder);
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
    state.counters["frames"] = static_cast<double>(frames);
}

// The same 16-bit samples, as a libltc-based file decoder reads them.
void BM_LibltcDecoder16(benchmark::State& state) {
    RunLibltc(state, LongSignal16(), 4096, ltc_decoder_write_s16);
}
BENCHMARK(BM_LibltcDecoder16)->Unit(benchmark::kMillisecond);

// The same 8-bit samples, in the same 1500-sample blocks as the live reader.
void BM_LibltcDecoder(benchmark::State& state) {
    RunLibltc(state, LongSignal(), 1500, ltc_decoder_write);
}
BENCHMARK(BM_LibltcDecoder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
