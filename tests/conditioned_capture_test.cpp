// A file decodes the same whatever the size of its reads: the conditioning hears the slicer's
// threshold at the same samples as a live capture's blocks, not at the start of each read.
#include "conditioned_capture.h"
#include "host.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"
#include "system_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Every frame listed, with its positions, for `in` fed `chunk` samples at a time.
std::vector<std::string> Frames(const std::vector<std::int16_t>& in, int rate, std::size_t chunk) {
    SilentHost silent;
    SystemClock clock;
    LtcDecoder decoder({silent, silent, silent, clock});
    ConditionedCapture capture(decoder, rate);
    struct Listener final : FrameListener {
        std::vector<std::string> frames;
        void OnFrame(const DecodedTimecode& tc, std::int64_t start, std::int64_t end) override {
            frames.push_back(tc.timecodeText + " " + tc.userBitsText + " " + std::to_string(start) +
                             " " + std::to_string(end));
        }
    } listener;
    capture.SetFrameListener(&listener);
    for (std::size_t at = 0; at < in.size(); at += chunk) {
        capture.Feed(in.data() + at, std::min(chunk, in.size() - at));
    }
    capture.Finish();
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

}  // namespace
}  // namespace orvane::test
