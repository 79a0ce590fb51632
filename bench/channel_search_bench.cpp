// The channel search over a recorder's eight tracks, LTC on one and program audio (pink and
// brown noise, tones, a chord, a chirp, hiss, speech-like bursts) on the others, against
// decoding the LTC track alone: the search asks the program tracks for LTC's signature and
// decodes none of them. One minute at 48000 Hz.
#include "file_decoder.h"
#include "ltc_signal.h"
#include "sample_source.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 8;
constexpr int kLtcChannel = 5;
constexpr std::size_t kFrames = 60 * kRate;

const std::vector<float>& Tracks() {
    static const std::vector<float> samples = [] {
        orvane::test::SignalSpec spec;
        spec.frames = 25 * 60;
        const std::vector<std::uint8_t> ltc = orvane::test::MakeLtcSignal(spec).samples;
        std::vector<float> s(kFrames * kChannels);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, 1);
        float pink = 0;
        float brown = 0;
        float hiss = 0;
        const double pi = 3.14159265358979;
        for (std::size_t i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            pink = 0.98f * pink + 0.02f * noise(random);
            brown = std::clamp(brown + 0.01f * noise(random), -1.0f, 1.0f);
            hiss = 0.7f * hiss + 0.3f * noise(random);
            const float burst = std::sin(2 * pi * 4 * t) > 0.3 ? 1.0f : 0.1f;
            float* f = &s[i * kChannels];
            f[0] = 2.0f * pink;
            f[1] = 0.3f * static_cast<float>(std::sin(2 * pi * 220 * t));
            f[2] = 0.2f *
                   static_cast<float>(std::sin(2 * pi * 261.6 * t) + std::sin(2 * pi * 329.6 * t) +
                                      std::sin(2 * pi * 392 * t));
            f[3] = 0.3f * brown;
            f[4] = i < ltc.size() ? (static_cast<float>(ltc[i]) - 128) / 160 : 0;
            f[5] = 0.4f * static_cast<float>(std::sin(2 * pi * (200 + 300 * std::fmod(t, 3)) * t));
            f[6] = 0.05f * hiss;
            f[7] = 0.3f * burst * pink * 3;
        }
        return s;
    }();
    return samples;
}

class MemorySource final : public orvane::SampleSource {
  public:
    orvane::SourceFormat Format() const override {
        return {kRate, kChannels, static_cast<std::int64_t>(kFrames), true};
    }
    orvane::SourceMetadata Metadata() override { return {}; }
    std::int64_t Read(std::int16_t*, std::int64_t) override { return 0; }
    std::int64_t Read(float* to, std::int64_t frames) override {
        const std::vector<float>& s = Tracks();
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(frames), kFrames - at_);
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(at_ * kChannels), n * kChannels, to);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::string ShortRead(std::int64_t) override { return ""; }

  private:
    std::size_t at_ = 0;
};

struct Count final : orvane::FrameListener {
    std::int64_t frames = 0;
    void OnFrame(const orvane::LtcFrame&) override { ++frames; }
};

void Decode(benchmark::State& state, int channel) {
    Tracks();
    std::int64_t frames = 0;
    for (auto _ : state) {
        MemorySource source;
        Count count;
        const orvane::FileDecodeResult r = orvane::DecodeSource(source, channel, count, {}, true);
        frames = count.frames;
        benchmark::DoNotOptimize(r.frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_SearchEightTracksOfProgramAndLtc(benchmark::State& state) {
    Decode(state, 0);
}
void BM_LtcTrackAlone(benchmark::State& state) {
    Decode(state, kLtcChannel);
}

BENCHMARK(BM_SearchEightTracksOfProgramAndLtc)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LtcTrackAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
