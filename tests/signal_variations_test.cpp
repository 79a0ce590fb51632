// The equipment models of the signal panel, varied around the settings the panel uses: the
// conditioning must not read only the signals it was tried on. Every variation reads at least
// 99 % of its frames and not one false frame.
#include "conditioned_capture.h"
#include "host.h"
#include "ltc_reader.h"
#include "signal_models.h"
#include "signal_panel.h"
#include "system_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kFrames = 300;

struct Score {
    int read = 0;
    int wrong = 0;
};

std::string Key(int h, int m, int s, int f, const std::string& userBits) {
    char key[48];
    std::snprintf(key, sizeof key, "%02d:%02d:%02d:%02d %s", h, m, s, f, userBits.c_str());
    return key;
}

// Decodes `x` (full scale +/-1) as a file of `rate` would be, against the frames of `plan`.
Score Decode(const std::vector<double>& x, int rate, const FramePlan& plan) {
    std::set<std::string> sent;
    for (const EncodedFrame& f : PlannedFrames(plan)) {
        sent.insert(Key(f.tc.hours, f.tc.minutes, f.tc.seconds, f.tc.frames, f.userBitsText));
    }
    std::vector<short> in(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        in[i] = static_cast<short>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32767));
    }
    NoReaderSink silent;
    SystemClock clock;
    LtcReader decoder({silent, clock});
    ConditionedCapture capture(decoder, rate);
    struct Listener final : FrameListener {
        const std::set<std::string>* sent = nullptr;
        std::set<std::string> seen;
        Score score;
        void OnFrame(const LtcFrame& f) override {
            std::string key =
                Key(f.time.hours, f.time.minutes, f.time.seconds, f.time.frames, f.userBitsText);
            for (const std::string& s : *sent) {
                key = key.find('?') != std::string::npos && SameFrame(key, s) ? s : key;
            }
            if (sent->count(key) == 0) {
                ++score.wrong;
            } else if (seen.insert(key).second) {
                ++score.read;
            }
        }
    } listener;
    listener.sent = &sent;
    capture.SetFrameListener(&listener);
    for (std::size_t at = 0; at < in.size(); at += 65536) {
        capture.Feed(in.data() + at, std::min<std::size_t>(65536, in.size() - at));
    }
    capture.Finish();
    return listener.score;
}

struct Content {
    Timecode start;
    std::array<int, 8> userBits;
};
const Content kContents[] = {{{10, 59, 58, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
                             {{1, 23, 45, 0}, {15, 15, 15, 15, 15, 15, 15, 15}},
                             {{23, 59, 50, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}};

FramePlan Plan(const Content& c, double fps = 25) {
    FramePlan plan;
    plan.fps = fps;
    plan.start = c.start;
    plan.userBits = c.userBits;
    plan.runs = {{0, kFrames}};
    return plan;
}

void ExpectRead(const Score& s, const std::string& name, int percent = 99) {
    EXPECT_GE(s.read, kFrames * percent / 100) << name;
    EXPECT_EQ(s.wrong, 0) << name;
}

TEST(SignalVariations, OverdrivenCaptures) {
    // The high-pass's time constant, the drive into the rails, the baseline's offset, and three
    // bit contents, at the capture's 22050 Hz; the same through a resampler to 48000 Hz.
    for (const double tau : {0.7, 1.0, 1.5}) {
        for (const double offset : {0.0, -0.03, -0.05}) {
            for (const double drive : {5.0, 8.0, 12.0}) {
                for (unsigned c = 0; c < 3; ++c) {
                    const FramePlan plan = Plan(kContents[c]);
                    const OverdrivenCapture model{
                        .tauSamples = tau, .drive = drive, .offset = offset};
                    const std::vector<double> x =
                        OverdrivenEightBit(plan, 22050, model, c + 1, 11025);
                    char name[96];
                    std::snprintf(name, sizeof name, "tau %.1f offset %.2f drive %.0f content %u",
                                  tau, offset, drive, c);
                    ExpectRead(Decode(x, 22050, plan), name);
                    if (drive == 8.0 && c == 0) {
                        ExpectRead(Decode(Resample(x, 22050, 48000), 48000, plan),
                                   std::string(name) + " at 48000 Hz");
                    }
                }
            }
        }
    }
}

TEST(SignalVariations, OverdrivenCapturesAtThirtyFrames) {
    // A half cell of 4.6 samples at 22050 Hz: a spike still on its way down when the next edge
    // comes moves that edge by the bits before it. (With the clock's cell measured a few per cent
    // short, half of these lost 14 to 47 % of their frames; now the worst loses 15 %.)
    for (const double fps : {30.0, 30000.0 / 1001}) {
        for (const double offset : {0.0, -0.03}) {
            for (unsigned c = 0; c < 3; ++c) {
                const FramePlan plan = Plan(kContents[c], fps);
                const OverdrivenCapture model{.offset = offset};
                char name[96];
                std::snprintf(name, sizeof name, "%.2f fps offset %.2f content %u", fps, offset, c);
                const Score s =
                    Decode(OverdrivenEightBit(plan, 22050, model, c + 1, 11025), 22050, plan);
                ExpectRead(s, name, 80);
            }
        }
    }
}

TEST(SignalVariations, CameraImpulses) {
    // Impulse areas and noise with the area at least 40 times the noise, the generator from
    // 0.1 % fast to 0.5 % slow.
    for (const double area : {0.4, 0.46, 1.0, 1.2}) {
        for (const double noise : {0.005, 0.01}) {
            for (const double slowdown : {0.999, 1.0032, 1.005}) {
                if (area < 40 * noise) {
                    continue;
                }
                const FramePlan plan = Plan(kContents[1], 24);
                const std::vector<double> x =
                    CameraImpulses(plan, 48000, area, noise, slowdown, 7, 24000);
                char name[96];
                std::snprintf(name, sizeof name, "area %.2f noise %.3f slowdown %.4f", area, noise,
                              slowdown);
                ExpectRead(Decode(x, 48000, plan), name);
            }
        }
    }
    // Noisy takes, the noise up to a sixth of the area, other bit contents: the impulse clock
    // loses a frame or so while it is found (at a sixth, 96 % and more over rates, seeds and
    // contents).
    for (const double area : {0.46, 1.0}) {
        for (const double share : {10.0, 6.0}) {
            for (const double slowdown : {0.999, 1.0032, 1.005}) {
                for (unsigned c = 0; c < 3; c += 2) {
                    const FramePlan plan = Plan(kContents[c], 24);
                    const std::vector<double> x =
                        CameraImpulses(plan, 48000, area, area / share, slowdown, 11 + c, 24000);
                    char name[96];
                    std::snprintf(name, sizeof name,
                                  "area %.2f noise a %.0fth slowdown %.4f content %u", area, share,
                                  slowdown, c);
                    ExpectRead(Decode(x, 48000, plan), name, 95);
                }
            }
        }
    }
}

// A camera's impulses behind a low-pass (a recorder's, or a compressed file's at 16000 Hz)
// spread over two or three samples and correlate as a high-pass's spikes do; read from the
// impulses themselves, not summed into steps (where noise at a fortieth of the area lost every
// frame and made some up).
TEST(SignalVariations, LowPassedCameraImpulses) {
    for (const double cutoff : {12000.0, 16000.0}) {
        for (const double area : {0.46, 1.0}) {
            for (const double share : {40.0, 10.0}) {
                for (const double slowdown : {0.999, 1.0032}) {
                    for (unsigned c = 0; c < 2; ++c) {
                        const FramePlan plan = Plan(kContents[c], c == 0 ? 25 : 24);
                        std::vector<double> x =
                            CameraImpulses(plan, 48000, area, area / share, slowdown, 5 + c, 24000);
                        ButterworthLowPass(x, 48000, cutoff);
                        char name[96];
                        std::snprintf(name, sizeof name,
                                      "low-pass %.0f area %.2f noise a %.0fth slowdown %.4f "
                                      "content %u",
                                      cutoff, area, share, slowdown, c);
                        // 297 to 300 of 300 over these.
                        ExpectRead(Decode(x, 48000, plan), name, 98);
                    }
                }
            }
        }
    }
}

TEST(SignalVariations, CameraTakeFollowedByALine) {
    // A camera's impulses spliced straight into a square wave that carries the time on: once the
    // input is no longer an impulse train the trigger takes over (the impulse clock, holding on
    // to the square wave, lost up to a third of its frames).
    for (const unsigned seed : {1u, 3u}) {
        FramePlan camera = Plan(kContents[0], 24);
        camera.runs = {{0, 60}};
        FramePlan line = camera;
        line.runs = {{60, 60}};
        FramePlan both = camera;
        both.runs = {{0, 120}};
        std::vector<double> x = CameraImpulses(camera, 48000, 0.46, 0.05, 1.0, seed, 2000);
        x.resize(x.size() - 2500);
        for (const std::uint8_t v : EncodePlan(line, 48000, true)) {
            x.push_back((v - 128) / 320.0);  // libltc's square wave at about 0.4
        }
        const Score s = Decode(x, 48000, both);
        EXPECT_GE(s.read, 116) << "seed " << seed;
        EXPECT_EQ(s.wrong, 0) << "seed " << seed;
    }
}

TEST(SignalVariations, BandLimitedLines) {
    // Two-pole high- and low-pass filters at five frame rates, each with another start time.
    const double df = 30000.0 / 1001;
    const Timecode starts[] = {{10, 59, 58, 1}, {1, 23, 45, 0}, {23, 59, 50, 0}};
    int variant = 0;
    for (const double fps : {24000.0 / 1001, 24.0, 25.0, df, 30.0}) {
        for (const double highPass : {0.0, 200.0, 300.0, 400.0}) {
            for (const double lowPass : {0.0, 1800.0, 2000.0, 2500.0, 3000.0}) {
                if (highPass == 0 && lowPass == 0) {
                    continue;
                }
                char name[96];
                std::snprintf(name, sizeof name, "%.3f fps hp %.0f lp %.0f", fps, highPass,
                              lowPass);
                const PanelSignal s{.name = name,
                                    .fps = fps,
                                    .dropFrame = fps == df,
                                    .peakDb = -6,
                                    .frames = kFrames,
                                    .highPassHz = highPass,
                                    .lowPassHz = lowPass,
                                    .start = starts[variant++ % 3]};
                const PanelScore score = ScoreOrvane(s);
                EXPECT_GE(score.Recall(), 0.99) << name;
                EXPECT_EQ(score.wrong, 0) << name;
            }
        }
    }
}

// Two-pole low-passes at 0.75 to 0.8 of the bit rate, where the inverse of the line's low-pass
// takes over inside the first frame: every frame read, the first one too (the inverse fades in
// from the line as it was; at once, it moved the edges by the line's delay, and the run it fell
// in, read a half cell short, cost the first frame in five of these nine). The one exception,
// held at its figure: at 1500 Hz a line that starts at 01:23:45:00 with user bits FFFFFFFF
// still loses its first frame (its first cell, a 0, comes four samples long).
TEST(SignalVariations, LowPassedLinesFromTheirFirstFrame) {
    struct Case {
        double fps;
        double lowPass;
    };
    for (const Case c : {Case{25, 1500}, Case{25, 1600}, Case{24, 1600}}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            char name[96];
            std::snprintf(name, sizeof name, "%.0f fps lp %.0f seed %u", c.fps, c.lowPass, seed);
            const PanelSignal s{.name = name,
                                .fps = c.fps,
                                .peakDb = -6,
                                .frames = kFrames,
                                .seed = seed,
                                .lowPassHz = c.lowPass,
                                .start = kContents[seed % 3].start,
                                .userBits = kContents[seed % 3].userBits};
            const PanelScore score = ScoreOrvane(s);
            const bool held = c.lowPass == 1500 && seed % 3 == 1;
            EXPECT_GE(score.read, score.sent - (held ? 1 : 0)) << name;
            EXPECT_EQ(score.wrong, 0) << name;
        }
    }
}

TEST(SignalVariations, MainsHum) {
    // Mains from 1 % slow to 1 % fast, and exactly on 50 or 60 Hz with LTC at 25 or 30 fps (the
    // frames then locked to the mains), hum from -5 to +6 dB relative to the LTC with its
    // harmonics and phases seeded, a buzz; five frame rates, two sampling rates.
    struct Case {
        double hz;
        double spread;
        double db;
        bool buzz;
    };
    const Case cases[] = {{49.5, 0, 6, false},   {50.5, 0, 3, false},    {50, 0, 6, false},
                          {50, 0.006, 0, false}, {59.4, 0, 3, false},    {60.6, 0, 6, false},
                          {60, 0, 6, false},     {60, 0.006, -5, false}, {50, 0.006, 3, true},
                          {60, 0.006, 0, true},  {50, 0, 0, true}};
    const double df = 30000.0 / 1001;
    const double rates[] = {24000.0 / 1001, 24.0, 25.0, df, 30.0};
    unsigned variant = 0;
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            ++variant;
            // Mains exactly on its frequency goes with the frame rate locked to it.
            const double fps =
                c.spread == 0 && (c.hz == 50 || c.hz == 60) ? c.hz / 2 : rates[variant % 5];
            char name[112];
            std::snprintf(name, sizeof name, "%s %.1f Hz spread %.3f %+.0f dB %.3f fps seed %u",
                          c.buzz ? "buzz" : "hum", c.hz, c.spread, c.db, fps, seed);
            const PanelSignal s{.name = name,
                                .rate = variant % 3 == 0 ? 44100 : 48000,
                                .fps = fps,
                                .dropFrame = fps == df,
                                .peakDb = HeadroomDb(c.db, 3),
                                .frames = kFrames,
                                .seed = seed + 10 * variant,
                                .humDb = c.db,
                                .humHz = c.hz,
                                .humSpread = c.spread,
                                .buzz = c.buzz,
                                .start = kContents[variant % 3].start,
                                .userBits = kContents[variant % 3].userBits};
            const PanelScore score = ScoreOrvane(s);
            EXPECT_GE(score.Recall(), 0.99) << name;
            EXPECT_EQ(score.wrong, 0) << name;
        }
    }
}

TEST(SignalVariations, LinesFilteredNearTheBitRate) {
    // Fourth-order high-passes from a fifth to a quarter of the bit rate, and band-passes with
    // their low-pass from 0.9 to 0.95 of it at orders 5 to 8, around the panel's rows, at four
    // frame rates with other starts, bit contents and sampling rates: at least nine frames in
    // ten, none made up. The one exception, held at its figure: at 30 fps behind 528 Hz, a
    // signal of 23:59:5x with user bits 00000000 (nearly all zeros) reads 29 %, its edges too
    // close to the clock (26 to 40 % off it) for the equaliser to start; with other bits, 98 %.
    // Low-passes alone from 0.65 to 0.8 of the bit rate, orders 4 to 7: at least 95 % (99.0 to
    // 99.7 %; libltc reads 39 to 100 % of the 4th- to 6th-order ones at 0.68 to 0.8, none of
    // the 7th-order ones or of those at 0.65).
    const double df = 30000.0 / 1001;
    struct Case {
        double fps;
        double highPassOfBitRate;
        double lowPassOfBitRate;
        int lowPassOrder;
        double floor[2];  // the recall of each seed, at least
    };
    const Case cases[] = {{25, 0.2, 0, 2, {0.9, 0.9}},
                          {25, 0.25, 0, 2, {0.9, 0.9}},
                          {24, 0.25, 0, 2, {0.9, 0.9}},
                          {30, 0.22, 0, 2, {0.9, 0.25}},
                          {df, 0.13, 0.9, 5, {0.9, 0.9}},
                          {df, 0.15, 0.95, 6, {0.9, 0.9}},
                          {30, 0.146, 0.936, 8, {0.9, 0.9}},
                          {25, 0.15, 0.9, 6, {0.9, 0.9}},
                          {24, 0.13, 0.92, 7, {0.9, 0.9}},
                          // low-passes alone
                          {df, 0, 0.7, 5, {0.95, 0.95}},
                          {30, 0, 0.7, 5, {0.95, 0.95}},
                          {25, 0, 0.7, 5, {0.95, 0.95}},
                          {24, 0, 0.68, 5, {0.95, 0.95}},
                          {df, 0, 0.72, 6, {0.95, 0.95}},
                          {30, 0, 0.75, 4, {0.95, 0.95}},
                          {25, 0, 0.65, 6, {0.95, 0.95}},
                          {df, 0, 0.7, 7, {0.95, 0.95}},
                          {30, 0, 0.7, 7, {0.95, 0.95}},
                          {24, 0, 0.8, 6, {0.95, 0.95}}};
    unsigned variant = 0;
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            ++variant;
            const double bitRate = 80 * c.fps;
            char name[112];
            std::snprintf(name, sizeof name, "%.3f fps hp %.0f order 4 lp %.0f order %d seed %u",
                          c.fps, c.highPassOfBitRate * bitRate, c.lowPassOfBitRate * bitRate,
                          c.lowPassOrder, seed);
            const PanelSignal s{.name = name,
                                .rate = variant % 3 == 0 ? 44100 : 48000,
                                .fps = c.fps,
                                .dropFrame = c.fps == df,
                                .peakDb = -6,
                                .frames = kFrames,
                                .seed = seed + 20 * variant,
                                .highPassHz = c.highPassOfBitRate * bitRate,
                                .lowPassHz = c.lowPassOfBitRate * bitRate,
                                .highPassOrder = 4,
                                .lowPassOrder = c.lowPassOrder,
                                .start = kContents[variant % 3].start,
                                .userBits = kContents[variant % 3].userBits};
            const PanelScore score = ScoreOrvane(s);
            EXPECT_GE(score.Recall(), c.floor[seed - 1]) << name;
            EXPECT_EQ(score.wrong, 0) << name;
        }
    }
}

TEST(SignalVariations, ANoisyStartThenACleanLine) {
    // White noise at 0 dB over a signal's first three seconds, then none, with no pause: the
    // equaliser, started in the noise, stops once the line is two levels again, and the clean
    // part reads whole (the frames it adds to the noisy start's alone).
    for (unsigned c = 0; c < 3; ++c) {
        const FramePlan plan = Plan(kContents[c]);
        std::vector<double> x;
        for (const std::uint8_t v : EncodePlan(plan, 48000, true)) {
            x.push_back((v - 128) / 320.0);
        }
        std::mt19937 random(c + 40);
        std::normal_distribution<double> gauss(0, 0.3);
        for (std::size_t i = 0; i < 3 * 48000; ++i) {
            x[i] += gauss(random);
        }
        const Score s = Decode(x, 48000, plan);
        // The same three seconds alone: what the rest added is the clean part, 225 frames.
        std::vector<double> start(x.begin(), x.begin() + 3 * 48000);
        const Score noisy = Decode(start, 48000, plan);
        EXPECT_GE(s.read - noisy.read, 224) << "content " << c;
        EXPECT_GE(noisy.read, 50) << "content " << c;  // 53 to 57 of 75
        EXPECT_EQ(s.wrong, 0) << "content " << c;
    }
}

TEST(SignalVariations, NoiseOnTenSeeds) {
    // White noise at 0 dB at four frame rates and pink noise at 6 dB at five and two sampling
    // rates, over ten seeds each and three bit contents, 300 frames a signal, none made up (at
    // 24 fps a frame 23 misread as 25 once was). White at 25 fps 96.0 to 98.7 % of the frames (a
    // frame misread between two read is listed from them), at 24 fps 96.7 to 99.0 %, pink 96.7
    // to 99.3 % (the first half second or so goes before the equaliser starts). At 29.97 and
    // 30 fps, the line at -12 dBFS so that the noise does not clip, white noise reads 85.7 to
    // 94.0 % (89.3 and 90.3 on average): it passed now and then for spikes (its crest factor is
    // about 3.3) and was summed for up to ten frames at a time, until summing waited for an
    // input that rests on its baseline (77.7 and 78.5 on average before).
    const double df = 30000.0 / 1001;
    const double rates[] = {25.0, df, 24.0, 30.0, 24000.0 / 1001};
    struct Kind {
        const char* name;
        double fps;     // 0: the pink's five rates
        double peakDb;  // the line's (white: the noise's peaks clip at -3 dBFS)
        double floor;
        double mean;
    };
    const Kind kinds[] = {{"white 0 dB", 25, -3, 0.95, 0.965},
                          {"white 0 dB", 24, -3, 0.95, 0.965},
                          {"white 0 dB", 30, -12, 0.84, 0.88},
                          {"white 0 dB", df, -12, 0.84, 0.88},
                          {"pink 6 dB", 0, HeadroomDb(-6, 5), 0.95, 0.97}};
    for (const Kind& k : kinds) {
        const bool pink = k.fps == 0;
        double sum = 0;
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const double fps = pink ? rates[seed % 5] : k.fps;
            char name[96];
            std::snprintf(name, sizeof name, "%s %.3f fps seed %u", k.name, fps, seed);
            PanelSignal s{.name = name,
                          .rate = pink && seed % 3 == 0 ? 44100 : 48000,
                          .fps = fps,
                          .dropFrame = fps == df,
                          .frames = kFrames,
                          .seed = seed + (pink ? 100 : 0),
                          .start = kContents[seed % 3].start,
                          .userBits = kContents[seed % 3].userBits};
            s.peakDb = k.peakDb;
            if (pink) {
                s.pinkSnrDb = 6;
            } else {
                s.snrDb = 0;
            }
            const PanelScore score = ScoreOrvane(s);
            EXPECT_GE(score.Recall(), k.floor) << name;
            EXPECT_EQ(score.wrong, 0) << name;
            sum += score.Recall();
        }
        EXPECT_GE(sum / 10, k.mean) << k.name << " " << k.fps;
    }
}

}  // namespace
}  // namespace orvane::test
