// Signals from libltc's encoder through the whole decoder: intake, slicer, assembler and the
// lap-end rate estimate, fed a quarter capture buffer per notification.
#include "conditioned_capture.h"
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct RateCase {
    const char* name;
    double fps;
    bool dropFrame;
    const char* label;  // RateLabel after 30 laps
    int msPerFrame;
    int driftStep;
};

// clang-format off
const RateCase kRates[] = {
    {"23976",   24000.0 / 1001, false, "23.976fps NDF", 42,  1},
    {"24",      24.0,           false, "24fps NDF",     42,  0},
    {"25",      25.0,           false, "25fps NDF",     40,  0},
    {"2997DF",  30000.0 / 1001, true,  "29.97fps DF",   34,  0},
    {"2997NDF", 30000.0 / 1001, false, "29.97fps NDF",  34,  1},
    {"30",      30.0,           false, "30fps NDF",     34,  0},
    {"30DF",    30.0,           true,  "30fps DF",      34, -1},
};
// clang-format on

struct Decoded {
    RecordingHost host;
    FakeClock clock;
    FrameCollector collector;
    LtcDecoder decoder{{host, host, host, clock}};

    Decoded(const Signal& signal, int samplingRate) {
        decoder.SetFrameListener(&collector);
        SimulatedCapture feeder(decoder, samplingRate);
        // Uneven pieces, as a sound card delivers them; the feeder regroups them into quarters.
        std::size_t at = 0;
        for (std::size_t piece = 997; at < signal.samples.size(); piece = piece * 7 % 4093 + 1) {
            const std::size_t n = std::min(piece, signal.samples.size() - at);
            feeder.Feed(signal.samples.data() + at, n);
            at += n;
        }
        feeder.Finish();
    }
};

class EndToEnd : public ::testing::TestWithParam<std::tuple<RateCase, int, bool>> {};

TEST_P(EndToEnd, EveryFrameDecodedAndRateMeasured) {
    const auto& [rate, samplingRate, reverse] = GetParam();
    SignalSpec spec;
    spec.samplingRate = samplingRate;
    spec.fps = rate.fps;
    spec.dropFrame = rate.dropFrame;
    spec.start = {10, 59, 58, 1};
    spec.frames = static_cast<int>(rate.fps * 4.5);  // 36 laps: one estimate after 30
    spec.reverse = reverse;
    const Signal signal = MakeLtcSignal(spec);

    Decoded d(signal, samplingRate);
    const auto& got = d.collector.frames;

    // Every frame, the first too: in forward play no sync word precedes it, and it is read back
    // from the bits kept once the sync word after it arrives.
    ASSERT_EQ(got.size(), signal.frames.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const EncodedFrame& want = signal.frames[i];
        ASSERT_EQ(got[i].text, want.text) << "frame " << i;
        ASSERT_EQ(got[i].userBits, want.userBitsText) << "frame " << i;
        ASSERT_EQ(got[i].forward, !reverse);
        // Spans: 64 bit cells in forward play (the sync word follows), all 80 in reverse.
        const double frameLength = samplingRate / rate.fps;
        const double span = static_cast<double>(got[i].end - got[i].start + 1);
        ASSERT_NEAR(span, frameLength * (reverse ? 80 : 64) / 80, 3) << "frame " << i;
        if (i > 0) {
            ASSERT_NEAR(static_cast<double>(got[i].start - got[i - 1].start), frameLength, 2)
                << "frame " << i;
        }
    }

    EXPECT_EQ(d.decoder.Texts().rate, rate.label);
    EXPECT_EQ(d.decoder.RateEstimate().MsPerFrame(), rate.msPerFrame);
    EXPECT_EQ(d.decoder.RateEstimate().DriftStep(), rate.driftStep);
    EXPECT_EQ(d.host.properties[kRowDropFrame], rate.dropFrame ? "1" : "0");
    EXPECT_EQ(d.host.properties[kRowDirection], reverse ? "Reverse" : "Forward");
    EXPECT_EQ(d.host.properties[kRowFrameRate] + (rate.dropFrame ? " DF" : " NDF"), rate.label);
    EXPECT_EQ(d.host.properties[kRowThreshold],
              std::to_string(d.decoder.Slicer().Threshold()) + "Bits");
    EXPECT_EQ(d.decoder.Timecode().frameDecoded, 1);
}

INSTANTIATE_TEST_SUITE_P(AllRates, EndToEnd,
                         ::testing::Combine(::testing::ValuesIn(kRates),
                                            ::testing::Values(48000, 96000), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_reverse" : "_forward");
                         });

// Every rate label the decoder pushed while `samples` ran through it, conditioned as a file or a
// live capture is, or straight into the 8-bit intake.
std::set<std::string> RateLabelsShown(const std::vector<std::uint8_t>& samples, int samplingRate,
                                      bool conditioned) {
    RecordingHost host;
    FakeClock clock;
    LtcDecoder decoder({host, host, host, clock});
    if (conditioned) {
        std::vector<std::int16_t> wide;
        wide.reserve(samples.size());
        for (const std::uint8_t v : samples) {
            wide.push_back(static_cast<std::int16_t>((v - 128) * 256));
        }
        ConditionedCapture feeder(decoder, samplingRate);
        feeder.Feed(wide.data(), wide.size());
        feeder.Finish();
    } else {
        SimulatedCapture feeder(decoder, samplingRate);
        feeder.Feed(samples.data(), samples.size());
        feeder.Finish();
    }
    std::set<std::string> shown;
    for (const BoundTexts& pushed : host.pushes) {
        shown.insert(pushed.rate);
    }
    shown.erase("-");
    return shown;
}

// The capture lap starts anywhere in a frame: from 24 starts spread over a frame period, every
// standard rate reads right at every estimate, also with 30 ms gaps in the signal.
TEST(RateFromEveryStart, StandardRatesWithAndWithoutGaps) {
    for (const RateCase& rate : kRates) {
        for (const int samplingRate : {48000, 96000}) {
            SignalSpec spec;
            spec.samplingRate = samplingRate;
            spec.fps = rate.fps;
            spec.dropFrame = rate.dropFrame;
            spec.frames = static_cast<int>(rate.fps * 9);  // two estimates
            const Signal signal = MakeLtcSignal(spec);
            const double period = samplingRate / rate.fps;
            for (int step = 0; step < 24; ++step) {
                const auto start = static_cast<std::ptrdiff_t>(period * step / 24);
                const std::vector<std::uint8_t> from(signal.samples.begin() + start,
                                                     signal.samples.end());
                // 30 ms of silence 1.3 s in: the laps around it start the average again.
                std::vector<std::uint8_t> gapped = from;
                gapped.insert(gapped.begin() + samplingRate * 13 / 10,
                              static_cast<std::size_t>(samplingRate * 3 / 100), 128);
                for (const bool conditioned : {false, true}) {
                    const std::string where = std::string(rate.name) + " at " +
                                              std::to_string(samplingRate) + " Hz from " +
                                              std::to_string(start) +
                                              (conditioned ? ", conditioned" : ", 8-bit");
                    EXPECT_EQ(RateLabelsShown(from, samplingRate, conditioned),
                              std::set<std::string>{rate.label})
                        << where;
                    const std::set<std::string> withGap =
                        RateLabelsShown(gapped, samplingRate, conditioned);
                    EXPECT_TRUE(withGap.empty() || withGap == std::set<std::string>{rate.label})
                        << where << ", with a gap";
                }
            }
        }
    }
}

// The frames at the edges of a signal: the first of a forward signal (no sync word before it)
// and the last of a reverse one (its last cell ends in silence or with the file, not in a level
// change), through the 8-bit intake and through the conditioned 16-bit path.
TEST(EdgeFrames, FirstForwardAndLastReverseAreRead) {
    for (const bool reverse : {false, true}) {
        for (const bool silenceAfter : {false, true}) {
            for (const bool conditioned : {false, true}) {
                SignalSpec spec;
                spec.frames = 10;
                spec.reverse = reverse;
                Signal signal = MakeLtcSignal(spec);
                // The encoder adds a quarter frame after the last one; without it the signal
                // ends where the last frame ends.
                signal.samples.resize(signal.samples.size() - 1920 / 4);
                if (silenceAfter) {
                    signal.samples.insert(signal.samples.end(), 4800, 128);
                }
                RecordingHost host;
                FakeClock clock;
                FrameCollector collector;
                LtcDecoder decoder({host, host, host, clock});
                if (conditioned) {
                    std::vector<std::int16_t> wide;
                    for (const std::uint8_t v : signal.samples) {
                        wide.push_back(static_cast<std::int16_t>((v - 128) * 256));
                    }
                    ConditionedCapture feeder(decoder, 48000);
                    feeder.SetFrameListener(&collector);
                    feeder.Feed(wide.data(), wide.size());
                    feeder.Finish();
                } else {
                    decoder.SetFrameListener(&collector);
                    SimulatedCapture feeder(decoder, 48000);
                    feeder.Feed(signal.samples.data(), signal.samples.size());
                    feeder.Finish();
                }
                const std::string where = std::string(reverse ? "reverse" : "forward") +
                                          (silenceAfter ? ", silence after" : ", file ends") +
                                          (conditioned ? ", conditioned" : ", 8-bit");
                ASSERT_EQ(collector.frames.size(), signal.frames.size()) << where;
                EXPECT_EQ(collector.frames.front().text, signal.frames.front().text) << where;
                EXPECT_EQ(collector.frames.back().text, signal.frames.back().text) << where;
            }
        }
    }
}

}  // namespace
}  // namespace orvane::test
