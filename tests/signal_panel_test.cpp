// The panel of degraded signals: what Orvane's decoder must read of each, and that it makes up
// no frame.
#include "signal_panel.h"
#include "input_front.h"
#include "signal_conditioner.h"
#include "signal_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

std::string OwnRateLabel(const PanelSignal& s) {
    const FrameRate rate = s.fps < 23.99                     ? FrameRate::k23_976
                           : s.fps < 24.5                    ? FrameRate::k24
                           : s.fps < 27                      ? FrameRate::k25
                           : (s.fps > 29.9 && s.fps < 29.99) ? FrameRate::k29_97
                                                             : FrameRate::k30;
    return RateText(rate) + (s.dropFrame ? " DF" : " NDF");
}

TEST(SignalPanel, RecallAndNoFalseFrames) {
    struct Floor {
        const char* prefix;  // the rows whose name starts with this
        double recall;
        int falseFrames;  // at most
    };
    // Clean signals lose no frame at any level, the first included (a quiet one starts late in
    // a block whose level stays below the floor). At 0 dB SNR the decoder still loses about
    // one frame in sixty (a file's listing lists most frames misread between two read). User bits
    // that count with every frame are listed from the seventh frame on (six frames tell them from
    // noise).
    const Floor floors[] = {
        {"clean", 1.0, 0},
        {"noise 10", 0.99, 0},
        {"noise 6", 0.99, 0},
        {"noise 3", 0.99, 0},
        {"noise 0", 0.97, 0},
        {"1", 0.99, 0},
        {"2", 0.99, 0},
        {"3", 0.99, 0},
        {"4", 0.99, 0},
        {"9", 0.99, 0},
        {"reverse", 0.99, 0},
        {"varispeed 3", 0.95, 0},
        {"varispeed", 0.99, 0},
        {"overdriven", 0.99, 0},
        {"spikes", 0.99, 0},
        {"user bits", 0.98, 0},
        {"silence", 0.0, 0},
        // A tape's dropouts, 100 ms every 2 s: 20 and 24 dB deep, a frame is lost at some of them
        // (at most 11 of 500 before the level fell to a dropout at once).
        {"dropouts", 0.98, 0},
        // Equipment models (see signal_models.h).
        {"A", 0.99, 0},
        // Noise at a sixth of the impulse's size: a frame is lost while the clock is found.
        {"B camera noisy", 0.98, 0},
        {"B", 0.99, 0},
        {"C", 0.99, 0},
        // A cut that drops the level change at it loses the frame across the cut.
        {"D loop back 2 s twice, hard cuts", 0.98, 0},
        {"D", 0.99, 0},
        // After the change a few frames go while the cell is measured anew (four when the speed
        // doubles from half speed).
        {"speed change", 0.98, 0},
        // Mains hum and a buzz, up to 6 dB over the LTC (which sits lower so that the sum does
        // not clip): the harmonics cancelled, the first frame or two lost while the slicer
        // learns the cell.
        {"E", 0.99, 0},
        {"F pink noise 12", 0.99, 0},
        {"F pink noise 9", 0.99, 0},
        // Pink noise at 6 dB and the band-passes are read through the blind equaliser, from half
        // a second or so after the signal starts; the low-passes at 0.7 of the bit rate through
        // an inverse picked as they start, from their second frame on (libltc reads none of the
        // seventh order).
        {"F pink noise 6", 0.95, 0},
        {"G lp 0.7 x bit rate", 0.99, 0},
        {"G", 0.95, 0},
        {"H", 1.0, 0},
        {"I", 1.0, 0},
    };
    for (const PanelSignal& s : StandardPanel()) {
        const Floor* floor = nullptr;
        for (const Floor& f : floors) {
            if (s.name.rfind(f.prefix, 0) == 0) {
                floor = &f;
                break;
            }
        }
        ASSERT_NE(floor, nullptr) << s.name;
        const PanelScore o = ScoreOrvane(s);
        EXPECT_GE(o.Recall(), floor->recall) << s.name;
        EXPECT_LE(o.wrong, floor->falseFrames) << s.name;
        if (floor->falseFrames == 0) {
            EXPECT_TRUE(o.inOrder) << s.name << ": frames listed out of signal order";
        }
        // Overdriven and spiky signals measure their rate as a clean one does.
        if ((s.overdriven || s.spikeCells > 0 || s.name.rfind("clean", 0) == 0) &&
            s.model == PanelSignal::Model::kLibltc) {
            EXPECT_EQ(o.rate, "25fps NDF") << s.name;
        }
        // No row shows a rate it does not run at: its own, or none (varispeed far off every
        // standard rate, noise that hides the sync words).
        // (The drop-frame mark follows the last frame's flag, which a degraded model's last frame
        // may not carry: only their rate is checked.)
        const std::string own = OwnRateLabel(s);
        const bool ownRate =
            s.model == PanelSignal::Model::kLibltc && s.lowPassHz == 0
                ? o.rate == own
                : o.rate.substr(0, o.rate.find(' ')) == own.substr(0, own.find(' '));
        // The camera's generator runs 0.32 % slow: 23.92 fps, nearest to 23.976.
        const bool slowCamera =
            s.model == PanelSignal::Model::kCameraImpulses && o.rate == "23.976fps NDF";
        // (A rate measured before a change to a speed off every standard rate stays shown: no
        // interval after the change is near a standard frame period.)
        const bool standardSpeed = s.speed == 1.0 || s.speedAfter == 1.0;
        EXPECT_TRUE(o.rate == "-" || slowCamera || (standardSpeed && ownRate))
            << s.name << ": " << o.rate;
    }
}

// Noise hits bits at random: beyond the panel's two seeds, more seeds at the lowest SNRs must
// not make up a frame either.
TEST(SignalPanel, NoFalseFrameOverMoreNoiseSeeds) {
    for (const double snr : {3.0, 0.0}) {
        for (unsigned seed = 3; seed <= 10; ++seed) {
            PanelSignal s;
            s.name = "noise";
            s.peakDb = -6;
            s.snrDb = snr;
            s.seed = seed;
            const PanelScore o = ScoreOrvane(s);
            EXPECT_EQ(o.wrong, 0) << snr << " dB seed " << seed;
            EXPECT_TRUE(o.rate == "-" || o.rate == "25fps NDF") << o.rate;
            EXPECT_GE(o.Recall(), snr > 0 ? 0.95 : 0.70) << snr << " dB seed " << seed;
        }
    }
}

// The conditioner's vector loops must decide exactly as the portable ones: every panel signal
// conditioned both ways gives the same bytes, with the slicer's threshold moving as it does.
TEST(SignalPanel, VectorAndPortableConditioningAgree) {
    const ConditionerKernels& best = ConditionerKernels::Best();
    if (&best == &ConditionerKernels::Portable()) {
        GTEST_SKIP() << "this processor runs only the portable loops";
    }
    for (PanelSignal s : StandardPanel()) {
        s.frames = 100;
        const std::vector<short> in = MakePanelSignal(s, nullptr);
        SignalConditioner vector(s.rate, best);
        SignalConditioner portable(s.rate, ConditionerKernels::Portable());
        std::vector<std::uint8_t> a(in.size() + 256);
        std::vector<std::uint8_t> b(in.size() + 256);
        std::size_t na = 0;
        std::size_t nb = 0;
        int threshold = s.rate / 3200;
        for (std::size_t at = 0; at < in.size(); at += 1500) {
            const std::size_t n = std::min<std::size_t>(1500, in.size() - at);
            threshold = 10 + static_cast<int>(at / 1500 % 20);
            vector.SetSliceThreshold(threshold);
            portable.SetSliceThreshold(threshold);
            na += vector.Process(in.data() + at, n, a.data() + na);
            nb += portable.Process(in.data() + at, n, b.data() + nb);
        }
        na += vector.Finish(a.data() + na);
        nb += portable.Finish(b.data() + nb);
        ASSERT_EQ(na, in.size()) << s.name;
        ASSERT_EQ(nb, in.size()) << s.name;
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(na), b.begin()))
            << s.name;
    }
}

// The input's measures taken ahead of the conditioning (a file's reader thread runs an InputFront
// over each read before the decoder conditions it) decide exactly as the conditioner's own:
// every panel signal, as 16-bit and as float samples, gives the same bytes both ways, read in
// pieces of one size and conditioned in capture blocks of another.
TEST(SignalPanel, MeasuresTakenAheadDecideAsTheConditionersOwn) {
    auto condition = [](const auto& in, int rate, bool ahead) {
        SignalConditioner c(rate);
        InputFront front(ConditionerKernels::Best());
        if (ahead) {
            c.MeasureAhead();
        }
        std::vector<std::uint8_t> out(in.size() + 256);
        std::size_t written = 0;
        std::vector<InputBlockMeasures> measures;
        // Reads of one size, conditioned in capture blocks of another.
        constexpr std::size_t kRead = 4000;
        constexpr std::size_t kCapture = 1500;
        for (std::size_t read = 0; read < in.size(); read += kRead) {
            const std::size_t end = std::min(in.size(), read + kRead);
            if (ahead) {
                measures.clear();
                front.Take(in.data() + read, end - read, measures);
                c.AddMeasures(measures.data(), measures.size());
            }
            for (std::size_t at = read; at < end; at += kCapture) {
                const std::size_t n = std::min(kCapture, end - at);
                // The threshold a slicer finds, moved now and then.
                c.SetSliceThreshold(rate / 3200 + static_cast<int>(at / kCapture % 9 == 0));
                written += c.Process(in.data() + at, n, out.data() + written);
            }
        }
        written += c.Finish(out.data() + written);
        out.resize(written);
        return out;
    };
    for (PanelSignal s : StandardPanel()) {
        s.frames = 100;
        const std::vector<short> in = MakePanelSignal(s, nullptr);
        EXPECT_EQ(condition(in, s.rate, true), condition(in, s.rate, false)) << s.name;
        std::vector<float> floats(in.size());
        std::transform(in.begin(), in.end(), floats.begin(),
                       [](short v) { return static_cast<float>(v) / 40000.0f; });
        EXPECT_EQ(condition(floats, s.rate, true), condition(floats, s.rate, false))
            << s.name << " (float)";
    }
}

// At the extremes the loops are built for (|x| up to 1e6, the widest filter, blocks that end
// inside a vector) the sums and masks agree too.
TEST(SignalPanel, VectorKernelsAtTheirLimits) {
    const ConditionerKernels& best = ConditionerKernels::Best();
    const ConditionerKernels& portable = ConditionerKernels::Portable();
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> value(-1000000, 1000000);
    std::vector<std::int32_t> x(ConditionerKernels::kMaxBlock + 64);
    for (std::int32_t& v : x) {
        v = value(random);
    }
    std::fill(x.begin() + 40, x.begin() + 120, 1000000);  // a long run at full scale
    const std::int32_t* centre = x.data() + 32;
    std::vector<std::int16_t> in(ConditionerKernels::kMaxBlock);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<std::int16_t>(i < 128 ? (i % 2 ? 32767 : -32768) : value(random) / 31);
    }
    for (const int h : {0, 1, 3, 15}) {
        for (const std::size_t n :
             {std::size_t{1}, std::size_t{7}, std::size_t{129}, ConditionerKernels::kMaxBlock}) {
            // The sample before the block comes first.
            std::vector<std::int32_t> xa(n + 1, -65535);
            std::vector<std::int32_t> xb(n + 1, -65535);
            // The band masks of the same pass, against those taken alone.
            const std::int32_t t = 20000 + h * 3000;
            ConditionerKernels::Bands fa;
            ConditionerKernels::Bands fb;
            const auto ia = best.removeDc(in.data(), n, -32768 + h * 1000, xa.data() + 1, t, &fa);
            const auto ib =
                portable.removeDc(in.data(), n, -32768 + h * 1000, xb.data() + 1, t, &fb);
            ConditionerKernels::Bands alone;
            portable.bands(xb.data() + 1, n, t, alone);
            for (const ConditionerKernels::Bands* b : {&fa, &fb}) {
                EXPECT_EQ(std::memcmp(b, &alone, sizeof alone), 0) << h << " " << n;
            }
            EXPECT_EQ(xa, xb) << h << " " << n;
            EXPECT_EQ(best.removeDc(in.data(), n, -32768 + h * 1000, xa.data() + 1, t, nullptr).sum,
                      ia.sum);
            EXPECT_EQ(ia.sum, ib.sum) << h << " " << n;
            EXPECT_EQ(ia.absSum, ib.absSum) << h << " " << n;
            EXPECT_EQ(ia.peak, ib.peak) << h << " " << n;
            EXPECT_EQ(ia.lagSum, ib.lagSum) << h << " " << n;
            EXPECT_EQ(ia.squareSum, ib.squareSum) << h << " " << n;
            std::vector<std::int32_t> sa(n);
            std::vector<std::int32_t> sb(n);
            EXPECT_EQ(best.subtractDc(in.data(), n, -32768 + h * 1000, sa.data()), ia.sum);
            EXPECT_EQ(portable.subtractDc(in.data(), n, -32768 + h * 1000, sb.data()), ia.sum);
            EXPECT_TRUE(std::equal(sa.begin(), sa.end(), xb.begin() + 1)) << h << " " << n;
            EXPECT_EQ(sa, sb) << h << " " << n;
            std::vector<std::int32_t> ya(n);
            std::vector<std::int32_t> yb(n);
            const auto la = best.movingSum(centre, h, n, ya.data());
            const auto lb = portable.movingSum(centre, h, n, yb.data());
            EXPECT_EQ(ya, yb) << h << " " << n;
            EXPECT_EQ(la.absSum, lb.absSum) << h << " " << n;
            EXPECT_EQ(la.peak, lb.peak) << h << " " << n;
            std::uint64_t aa[ConditionerKernels::kMaskWords];
            std::uint64_t ab[ConditionerKernels::kMaskWords];
            std::uint64_t ba[ConditionerKernels::kMaskWords];
            std::uint64_t bb[ConditionerKernels::kMaskWords];
            best.crossings(ya.data(), n, 3000000, -2000000, aa, ba);
            portable.crossings(yb.data(), n, 3000000, -2000000, ab, bb);
            EXPECT_TRUE(std::equal(aa, aa + ConditionerKernels::kMaskWords, ab)) << h << " " << n;
            EXPECT_TRUE(std::equal(ba, ba + ConditionerKernels::kMaskWords, bb)) << h << " " << n;
            ConditionerKernels::Bands va;
            ConditionerKernels::Bands vb;
            best.bands(ya.data(), n, 3000000 + h, va);
            portable.bands(yb.data(), n, 3000000 + h, vb);
            EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << h << " " << n;
        }
    }
}

}  // namespace
}  // namespace orvane::test
