// A file decodes the same whatever the size of its reads: the conditioning hears the slicer's
// threshold at the same samples as a live capture's blocks, not at the start of each read.
#include "conditioned_capture.h"
#include "host.h"
#include "ltc_reader.h"
#include "ltc_signal.h"
#include "system_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// How the conditioned samples reach the decoder: as they come, or taken apart and decoded
// later, `lag` reads behind.
struct Decoding {
    bool apart = false;
    std::size_t lag = 0;
};

// Every frame listed, with its positions, for `in` fed `chunk` samples at a time.
std::vector<std::string> Frames(const std::vector<std::int16_t>& in, int rate, std::size_t chunk,
                                Decoding decoding = {}) {
    NoReaderSink silent;
    SystemClock clock;
    LtcReader decoder({silent, clock});
    ConditionedCapture capture(decoder, rate);
    struct Listener final : FrameListener {
        std::vector<std::string> frames;
        void OnFrame(const LtcFrame& f) override {
            frames.push_back(f.Text() + " " + f.userBitsText + " " + std::to_string(f.firstSample) +
                             " " + std::to_string(f.lastSample));
        }
    } listener;
    capture.SetFrameListener(&listener);
    if (!decoding.apart) {
        for (std::size_t at = 0; at < in.size(); at += chunk) {
            capture.Feed(in.data() + at, std::min(chunk, in.size() - at));
        }
        capture.Finish();
        return listener.frames;
    }
    capture.DecodeApart();
    std::deque<std::vector<ConditionedCapture::Run>> waiting;
    auto take = [&] { capture.TakeConditioned(waiting.emplace_back()); };
    auto decodeAllBut = [&](std::size_t keep) {
        while (waiting.size() > keep) {
            capture.Decode(waiting.front());
            waiting.pop_front();
        }
    };
    for (std::size_t at = 0; at < in.size(); at += chunk) {
        capture.Feed(in.data() + at, std::min(chunk, in.size() - at));
        take();
        decodeAllBut(decoding.lag);
    }
    capture.FinishConditioning();
    take();
    decodeAllBut(0);
    capture.FinishDecoding();
    return listener.frames;
}

TEST(ConditionedCapture, ReadSizesDoNotChangeTheFrames) {
    // Noisy (3 dB SNR), where the moment the filter follows the slicer's threshold matters; at
    // 48000 Hz and at 192000 Hz, where the rate is reduced before the conditioning.
    for (const int rate : {48000, 192000}) {
        SCOPED_TRACE(rate);
        SignalSpec spec;
        spec.samplingRate = rate;
        spec.frames = 100;
        const Signal signal = MakeLtcSignal(spec);
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 0.7 * 8000);
        std::vector<std::int16_t> in;
        for (const std::uint8_t s : signal.samples) {
            in.push_back(static_cast<std::int16_t>(
                std::clamp((s - 128) * 100 + std::lround(noise(random)), -32768L, 32767L)));
        }
        const std::vector<std::string> whole = Frames(in, rate, in.size());
        EXPECT_GE(whole.size(), 90u);
        for (const std::size_t chunk : {1u, 997u, 4096u, 65536u}) {
            EXPECT_EQ(Frames(in, rate, chunk), whole) << "reads of " << chunk;
        }
    }
}

// Decoded apart, however late, a signal gives the frames it gives decoded as it comes: noisy
// (the threshold moves with the misplaced runs), at 30 fps (it moves from where it starts) and at
// 192000 Hz (the rate is reduced first).
TEST(ConditionedCapture, DecodingApartDoesNotChangeTheFrames) {
    struct Case {
        int rate;
        double fps;
        double noise;  // of the LTC's amplitude
    };
    for (const Case c : {Case{48000, 25, 0.7}, Case{44100, 30, 0.9}, Case{192000, 25, 0.5}}) {
        SCOPED_TRACE(c.rate);
        SignalSpec spec;
        spec.samplingRate = c.rate;
        spec.fps = c.fps;
        spec.frames = 100;
        const Signal signal = MakeLtcSignal(spec);
        std::mt19937 random(9);
        std::normal_distribution<double> noise(0.0, c.noise * 8000);
        std::vector<std::int16_t> in;
        for (const std::uint8_t s : signal.samples) {
            in.push_back(static_cast<std::int16_t>(
                std::clamp((s - 128) * 100 + std::lround(noise(random)), -32768L, 32767L)));
        }
        const std::vector<std::string> together = Frames(in, c.rate, 4096);
        EXPECT_GE(together.size(), 80u);
        for (const std::size_t lag : {0u, 1u, 5u}) {
            EXPECT_EQ(Frames(in, c.rate, 4096, {true, lag}), together) << "lag " << lag;
        }
        EXPECT_EQ(Frames(in, c.rate, 997, {true, 3}), together) << "reads of 997";
    }
}

}  // namespace
}  // namespace orvane::test
