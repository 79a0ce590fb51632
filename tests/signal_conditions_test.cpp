// What a file's report says was wrong with its signal, on signals of each kind made around the
// panel's models (several seeds, levels and rates): each kind said, a clean signal given none.
#include "file_decoder.h"
#include "file_signal.h"
#include "signal_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

class PanelSource final : public SampleSource {
  public:
    PanelSource(int rate, std::vector<short> samples) : samples_(std::move(samples)) {
        format_ = {rate, 1, static_cast<std::int64_t>(samples_.size()), false};
    }
    SourceFormat Format() const override { return format_; }
    SourceMetadata Metadata() override { return {}; }
    std::int64_t Read(std::int16_t* to, std::int64_t frames) override {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(frames, static_cast<std::int64_t>(samples_.size() - at_)));
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), n, to);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Read(float*, std::int64_t) override { return 0; }
    std::string ShortRead(std::int64_t) override { return {}; }

  private:
    SourceFormat format_;
    std::vector<short> samples_;
    std::size_t at_ = 0;
};

struct Frames final : FrameListener {
    std::vector<ReportFrame> frames;
    void OnFrame(const LtcFrame& f) override {
        frames.push_back({f.time.hours, f.time.minutes, f.time.seconds, f.time.frames,
                          f.time.dropFrame, f.forward, f.userBitsText, f.lastSample, f.levelDbfs,
                          f.firstSample});
    }
};

// The conditions said, in their order.
std::vector<SignalCondition> Conditions(const PanelSignal& s) {
    PanelSource source(s.rate, MakePanelSignal(s, nullptr));
    Frames frames;
    const FileDecodeResult r = DecodeSource(source, 1, frames, {}, true);
    const ContinuityReport report =
        BuildReport(frames.frames, r.samplingRate, r.samples, r.rejected, r.rejectedAt);
    return SignalConditions(r.survey, report);
}

std::vector<std::string> Said(const PanelSignal& s) {
    std::vector<std::string> names;
    for (const SignalCondition& c : Conditions(s)) {
        names.push_back(c.name);
    }
    return names;
}

// The figure `figure` of the condition `name`, if said.
std::optional<double> Figure(const std::vector<SignalCondition>& said, const std::string& name,
                             const std::string& figure) {
    for (const SignalCondition& c : said) {
        for (const auto& [n, v] : c.figures) {
            if (c.name == name && n == figure) {
                return v;
            }
        }
    }
    return std::nullopt;
}

TEST(SignalConditions, EachKindSaidAndACleanSignalNone) {
    struct Case {
        PanelSignal signal;
        const char* said;  // nullptr: nothing
    };
    std::vector<Case> cases;
    for (const unsigned seed : {3u, 7u}) {
        cases.push_back({{.name = "clean", .seed = seed}, nullptr});
        cases.push_back(
            {{.name = "clean 29.97 quiet-ish", .fps = 30000.0 / 1001, .peakDb = -30, .seed = seed},
             nullptr});
        cases.push_back(
            {{.name = "noise 20 dB", .peakDb = -12, .snrDb = 20, .seed = seed}, nullptr});
        cases.push_back(
            {{.name = "clean 32000 Hz 30 fps", .rate = 32000, .fps = 30, .seed = seed}, nullptr});
        cases.push_back(
            {{.name = "through a 300 Hz high-pass", .peakDb = -6, .seed = seed, .highPassHz = 300},
             nullptr});
        cases.push_back({{.name = "too quiet", .peakDb = -50, .seed = seed}, "quiet"});
        cases.push_back({{.name = "fast", .speed = 1.05, .seed = seed}, "speed_off"});
        cases.push_back({{.name = "dropouts", .dropoutDb = 20, .seed = seed}, "dropouts"});
        cases.push_back({{.name = "spikes", .spikeCells = 0.05, .seed = seed}, "impulses"});
        cases.push_back({{.name = "high-passed", .spikeCells = 0.25, .seed = seed}, "high_passed"});
        cases.push_back({{.name = "camera",
                          .fps = 24,
                          .seed = seed,
                          .model = PanelSignal::Model::kCameraImpulses,
                          .impulseArea = 0.46,
                          .impulseNoise = 0.01},
                         "impulses"});
        cases.push_back({{.name = "low-passed",
                          .peakDb = -6,
                          .seed = seed,
                          .lowPassHz = 0.7 * 80 * 25,
                          .lowPassOrder = 7},
                         "band_limited"});
        for (const double hz : {50.0, 60.0}) {
            cases.push_back({{.name = "hum", .peakDb = -9, .seed = seed, .humDb = -6, .humHz = hz},
                             "mains_hum"});
        }
    }
    for (const Case& c : cases) {
        const std::vector<std::string> said = Said(c.signal);
        if (c.said == nullptr) {
            EXPECT_TRUE(said.empty()) << c.signal.name << ": " << (said.empty() ? "" : said[0]);
        } else {
            EXPECT_NE(std::find(said.begin(), said.end(), c.said), said.end())
                << c.signal.name << " seed " << c.signal.seed;
        }
    }
}

// Noise is said with the line's SNR against it, within a few dB of the SNR it was made with:
// white noise over the band, or pink noise under it; a low-passed line's curves and a spike
// train's power are no noise.
TEST(SignalConditions, NoiseSaidWithItsSnr) {
    struct Case {
        PanelSignal signal;
        const char* name;  // the condition said
        double snrDb;      // the SNR it says, within 3 dB
    };
    std::vector<Case> cases;
    for (const unsigned seed : {2u, 5u}) {
        for (const double snr : {3.0, 6.0, 10.0}) {
            cases.push_back(
                {{.name = "white noise", .peakDb = -12, .snrDb = snr, .seed = seed}, "noise", snr});
        }
        cases.push_back({{.name = "white noise 29.97 fps",
                          .fps = 30000.0 / 1001,
                          .peakDb = -9,
                          .snrDb = 8,
                          .seed = seed},
                         "noise",
                         8});
        cases.push_back({{.name = "white noise 44100 Hz 24 fps",
                          .rate = 44100,
                          .fps = 24,
                          .peakDb = -20,
                          .snrDb = 10,
                          .seed = seed},
                         "noise",
                         10});
        cases.push_back({{.name = "white noise, the line low-passed",
                          .peakDb = -6,
                          .snrDb = 10,
                          .seed = seed,
                          .lowPassHz = 0.7 * 80 * 25,
                          .lowPassOrder = 7},
                         "noise",
                         10});
        for (const double snr : {0.0, 6.0, 12.0}) {
            cases.push_back({{.name = "pink noise", .seed = seed, .pinkSnrDb = snr},
                             "low_frequency_noise",
                             snr});
        }
    }
    for (const Case& c : cases) {
        const std::vector<SignalCondition> said = Conditions(c.signal);
        const std::optional<double> snr = Figure(said, c.name, "snr_db");
        ASSERT_TRUE(snr.has_value())
            << c.signal.name << " " << c.signal.snrDb << " dB seed " << c.signal.seed;
        EXPECT_NEAR(*snr, c.snrDb, 3.0) << c.signal.name << " seed " << c.signal.seed;
        if (std::string(c.name) == "low_frequency_noise") {
            EXPECT_FALSE(Figure(said, "noise", "snr_db").has_value())
                << "pink noise said as white, " << c.snrDb << " dB";
        }
    }
    for (const PanelSignal& s :
         {PanelSignal{.name = "low-passed", .peakDb = -6, .lowPassHz = 1680, .lowPassOrder = 5},
          PanelSignal{.name = "camera",
          .fps = 24,
          .model = PanelSignal::Model::kCameraImpulses,
          .impulseArea = 0.46,
          .impulseNoise = 0.01}}) {
        EXPECT_FALSE(Figure(Conditions(s), "noise", "snr_db").has_value()) << s.name;
    }
}

TEST(SignalConditions, FiguresFromTheSurveyAndTheReport) {
    SignalSurvey s;
    s.blocks = s.heardBlocks = 100;
    s.humBlocks = 40;
    s.humHzSum = 40 * 59.7;
    s.humShareSum = 40 * 0.2;  // a fifth of the power: -6 dB against the rest
    s.peak = 200;              // -44 dBFS
    s.dcSum = 100 * 1000;
    s.pathBlocks[static_cast<std::size_t>(InputPath::kLowPassInverse)] = 30;
    s.cutoffHz = 1440;
    ContinuityReport r;
    r.rate = 25.0 * 1.02;
    r.events.push_back({"dropout", 10, "", "", 5});
    r.events.push_back({"dropout", 20, "", "", 3});
    std::vector<std::string> texts;
    for (const SignalCondition& c : SignalConditions(s, r)) {
        texts.push_back(c.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "mains hum 60 Hz, -6 dB against the LTC",
                         "the line low-passed near the bit rate (about 1440 Hz)",
                         "input too quiet: -44 dBFS", "DC offset 3.1 % of full scale", "2 dropouts",
                         "speed 2.0 % off 25.00 fps"}));
}

// Every second difference has a bin, a float input's largest too (clamped to +/-1e6 before DC
// removal), and the bins grow by quarter octaves.
TEST(NoiseCounts, EverySizeHasABin) {
    EXPECT_EQ(NoiseCounts::Bin(0), 0);
    EXPECT_EQ(NoiseCounts::Bin(7), 7);
    EXPECT_EQ(NoiseCounts::Bin(8), 8);
    EXPECT_EQ(NoiseCounts::Bin(15), 11);
    EXPECT_EQ(NoiseCounts::Bin(16), 12);
    EXPECT_LT(NoiseCounts::Bin(8'000'001), NoiseCounts::kBins - 1);
    EXPECT_EQ(NoiseCounts::Bin(0xFFFFFFFFu), NoiseCounts::kBins - 1);
    for (int i = 8; i + 1 < NoiseCounts::kBins; ++i) {
        const auto v = static_cast<std::uint32_t>(NoiseCounts::BinStart(i));
        EXPECT_EQ(NoiseCounts::Bin(v), i) << v;
    }
}

// Where nothing read, the text report still says what was wrong; "clean" is not said of it.
TEST(SignalConditions, AReportWithNoTimecodeSaysWhatWasWrong) {
    const std::vector<short> hum =
        MakePanelSignal({.name = "hum over all", .peakDb = -9, .humDb = 20, .humHz = 60}, nullptr);
    PanelSource source(48000, hum);
    Frames frames;
    const FileDecodeResult r = DecodeSource(source, 1, frames, {}, true);
    ContinuityReport report =
        BuildReport(frames.frames, r.samplingRate, r.samples, r.rejected, r.rejectedAt);
    report.signalSurveyed = true;
    report.conditions = SignalConditions(r.survey, report);
    const std::string text = ReportText(report);
    EXPECT_NE(text.find("no timecode\nSignal: mains hum 60 Hz"), std::string::npos) << text;
    report.conditions.clear();
    EXPECT_EQ(ReportText(report).find("Signal:"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
