/*
 * Turns a plan of timecode frames into samples that resemble worn, overdriven or converted
 * recordings, and supplies the filters, hum, pink noise and resampling to build more of them.
 * PlannedFrames works out the frames and EncodePlan runs them through one libltc encoder. The two
 * equipment models start from that square wave at about eight times the output rate, one of them
 * sample by sample, the other as a list of edges. Filters work in place from a zero state, and the
 * random parts depend on the caller's seed alone.
 */
#include "signal_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace orvane::test {

namespace {

// Counts one frame at a time through Next, so rollovers and skipped drop-frame numbers follow its
// rules. The cost grows with the distance: reaching frame 90000 takes 90000 steps. A count of zero
// or below returns t unchanged.
Timecode Advance(Timecode t, int frames, int nominal, bool dropFrame) {
    for (int i = 0; i < frames; ++i) {
        t = Next(t, nominal, dropFrame);
    }
    return t;
}

EncodedFrame Describe(const Timecode& t, const std::array<int, 8>& u, bool dropFrame) {
    EncodedFrame e{t, u, dropFrame, {}, {}};
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", t.hours, t.minutes, t.seconds,
                  dropFrame ? ';' : ':', t.frames);
    e.text = text;
    // Highest group first: {1, 2, 3, 4, 5, 6, 7, 8} prints as 87654321. ScoreLibltc prints in the
    // same order, and keys match only while both agree.
    std::snprintf(text, sizeof text, "%X%X%X%X%X%X%X%X", u[7], u[6], u[5], u[4], u[3], u[2], u[1],
                  u[0]);
    e.userBitsText = text;
    return e;
}

void Biquad(std::vector<double>& x, double b0, double b1, double b2, double a1, double a2) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

}  // namespace

std::vector<EncodedFrame> PlannedFrames(const FramePlan& plan) {
    const int nominal = NominalFps(plan.fps);
    std::vector<EncodedFrame> frames;
    for (const auto& [first, count] : plan.runs) {
        // Each run is counted from plan.start, not from the end of the run before, so runs may
        // overlap or go back. From the default start at 25 fps, a run with first = 25 begins at
        // 10:59:59:01.
        Timecode t = Advance(plan.start, first, nominal, plan.dropFrame);
        for (int i = 0; i < count; ++i, t = Next(t, nominal, plan.dropFrame)) {
            frames.push_back(Describe(t, plan.userBits, plan.dropFrame));
        }
    }
    return frames;
}

std::vector<std::uint8_t> EncodePlan(const FramePlan& plan, int samplingRate, bool squareWave) {
    LtcStreamEncoder encoder(samplingRate, plan.fps, -3.0, squareWave, plan.keepParity);
    std::vector<std::uint8_t> out;
    std::vector<EncodedFrame> frames = PlannedFrames(plan);
    if (frames.empty()) {
        return out;
    }
    // The extra frame continues the last run's numbering but is absent from PlannedFrames, so
    // callers do not count it as sent.
    const Timecode after = Next(frames.back().tc, NominalFps(plan.fps), plan.dropFrame);
    std::size_t frame = 0;
    bool inverted = false;
    std::size_t runEnd = 0;
    for (const auto& [first, count] : plan.runs) {
        (void)first;
        // runEnd is still 0 before the first run that holds frames, so nothing flips there. Each
        // later cut toggles the polarity: of three runs, the second is inverted and the third is
        // upright again.
        if (plan.hardCuts && runEnd > 0) {
            inverted = !inverted;
        }
        runEnd += static_cast<std::size_t>(count);
        for (; frame < runEnd; ++frame) {
            const EncodedFrame& f = frames[frame];
            const auto s = encoder.Encode(f.tc, f.userBits, plan.dropFrame);
            for (const std::uint8_t v : s) {
                out.push_back(inverted ? static_cast<std::uint8_t>(255 - v) : v);
            }
        }
    }
    const auto s = encoder.Encode(after, plan.userBits, plan.dropFrame);
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 4));
    return out;
}

std::vector<Edge> PlanEdges(const FramePlan& plan, int rate, double slowdown) {
    constexpr int kOver = 8;
    const std::vector<std::uint8_t> s =
        EncodePlan(plan, static_cast<int>(std::lround(rate * kOver * slowdown)), true);
    std::vector<Edge> edges;
    for (std::size_t k = 1; k < s.size(); ++k) {
        const bool high = s[k] >= 128;
        if (high != (s[k - 1] >= 128)) {
            edges.push_back({static_cast<double>(k) / kOver, high ? 1 : -1});
        }
    }
    return edges;
}

std::vector<double> OverdrivenEightBit(const FramePlan& plan, int rate, const OverdrivenCapture& m,
                                       unsigned seed, int pad) {
    constexpr int kOver = 8;
    const std::vector<std::uint8_t> s = EncodePlan(plan, rate * kOver, true);
    // The division by 8 can drop up to 7 fine samples; they still find room in fine because they
    // run into the trailing padding.
    const std::size_t n = s.size() / kOver + 2 * static_cast<std::size_t>(pad);
    // The square wave, idle (0) in the padding, through the high-pass at the fine rate.
    std::vector<double> fine(n * kOver, 0.0);
    for (std::size_t k = 0; k < s.size(); ++k) {
        fine[static_cast<std::size_t>(pad) * kOver + k] = s[k] >= 128 ? 1.0 : -1.0;
    }
    // The time constant in fine samples: 1 output sample becomes 8, so a = 8/9. After a long
    // level, a swing from -1 to +1 puts the filter at 1.78, a drive of 8 makes that 14.2, and the
    // output stays clipped for 23 fine samples, nearly 3 output samples.
    const double a = m.tauSamples * kOver / (m.tauSamples * kOver + 1);
    double prevIn = 0;
    double prevOut = 0;
    for (double& v : fine) {
        const double out = a * (prevOut + v - prevIn);
        prevIn = v;
        // The feedback takes the value before drive, offset and clipping; feeding back the clipped
        // v would alter the decay itself.
        prevOut = out;
        v = std::clamp(out * m.drive + m.offset, -1.0, 1.0);
    }
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = 0; k < kOver; ++k) {
            sum += fine[i * kOver + static_cast<std::size_t>(k)];
        }
        x[i] = sum / kOver;
    }
    static constexpr double kRipple[5] = {0.07, -0.06, 1, -0.06, 0.07};
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = -2; k <= 2; ++k) {
            const auto j = static_cast<std::ptrdiff_t>(i) + k;
            if (j >= 0 && j < static_cast<std::ptrdiff_t>(n)) {
                y[i] += kRipple[k + 2] * x[static_cast<std::size_t>(j)] / 0.98;
            }
        }
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, m.noise);
    for (double& v : y) {
        // Noise is added before rounding, so it moves values across the 1/128 steps; the default
        // of 0.008 is about one step. The top code is 127, so a positive rail ends at 0.992.
        const long q = std::clamp(std::lround((v + gauss(random)) * 128), -128L, 127L);
        v = static_cast<double>(q) / 128;
    }
    return y;
}

std::vector<double> CameraImpulses(const FramePlan& plan, int rate, double area, double noise,
                                   double slowdown, unsigned seed, int pad) {
    const std::vector<Edge> edges = PlanEdges(plan, rate, slowdown);
    const double length = edges.empty() ? 0 : edges.back().at + 40;
    std::vector<double> y(static_cast<std::size_t>(length) + 2 * static_cast<std::size_t>(pad),
                          0.0);
    constexpr int kTaps = 16;
    constexpr double kCut = 0.48;
    for (const Edge& e : edges) {
        const double t = e.at + pad;
        const auto from = static_cast<std::ptrdiff_t>(std::ceil(t - kTaps));
        double sum = 0;
        // At most 33 whole samples lie within 16 of t, so 34 slots suffice; those skipped for
        // distance stay zero.
        std::array<double, 2 * kTaps + 2> h{};
        for (std::ptrdiff_t i = from; i < from + static_cast<std::ptrdiff_t>(h.size()); ++i) {
            const double d = static_cast<double>(i) - t;
            if (std::abs(d) > kTaps) {
                continue;
            }
            const double sinc = d == 0 ? 1
                                       : std::sin(std::numbers::pi * 2 * kCut * d) /
                                             (std::numbers::pi * 2 * kCut * d);
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * d / kTaps) +
                             0.08 * std::cos(2 * std::numbers::pi * d / kTaps);
            h[static_cast<std::size_t>(i - from)] = sinc * w;
            sum += sinc * w;
        }
        for (std::size_t k = 0; k < h.size(); ++k) {
            const auto i = from + static_cast<std::ptrdiff_t>(k);
            if (i >= 0 && i < static_cast<std::ptrdiff_t>(y.size())) {
                // Dividing by sum makes the samples of each impulse add up to direction x area
                // wherever the edge falls between two samples. Impulses closer than their tails
                // overlap and add.
                y[static_cast<std::size_t>(i)] += e.direction * area * h[k] / sum;
            }
        }
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    for (double& v : y) {
        v += gauss(random);
    }
    return y;
}

namespace {

// The sections of an order-N Butterworth filter: its Q factors, and a first-order section for
// an odd N.
std::vector<double> ButterworthQs(int order) {
    std::vector<double> qs;
    for (int k = 0; k < order / 2; ++k) {
        // One Q for each pair of poles: order 4 gives 1.307 and 0.541, order 5 gives 1.618 and
        // 0.618, and order 1 leaves the list empty.
        qs.push_back(1 / (2 * std::sin((2 * k + 1) * std::numbers::pi / (2 * order))));
    }
    return qs;
}

void FirstOrder(std::vector<double>& x, double rate, double cutoff, bool highPass) {
    // tan prewarps the bilinear transform so that the -3 dB point lands on cutoff. The cutoff must
    // stay below rate / 2, where tan grows without bound.
    const double k = std::tan(std::numbers::pi * cutoff / rate);
    const double a1 = (k - 1) / (k + 1);
    const double b0 = highPass ? 1 / (1 + k) : k / (1 + k);
    const double b1 = highPass ? -b0 : b0;
    double x1 = 0, y1 = 0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 - a1 * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
}

// Runs its sections one after another over the same buffer; only their product has the Butterworth
// shape. Order 5 takes two biquads and one first-order section.
void Butterworth(std::vector<double>& x, double rate, double cutoff, int order, bool highPass) {
    const double w = 2 * std::numbers::pi * cutoff / rate;
    const double c = std::cos(w);
    const auto section = [&](double twoQ) {
        const double alpha = std::sin(w) / twoQ;
        const double a0 = 1 + alpha;
        const double b = (highPass ? 1 + c : 1 - c) / 2 / a0;
        Biquad(x, b, highPass ? -2 * b : 2 * b, b, -2 * c / a0, (1 - alpha) / a0);
    };
    if (order == 2) {
        section(2 * std::numbers::sqrt2 / 2);
        return;
    }
    for (const double q : ButterworthQs(order)) {
        section(2 * q);
    }
    if (order % 2 != 0) {
        FirstOrder(x, rate, cutoff, highPass);
    }
}

void NormaliseRms(std::vector<double>& x) {
    double energy = 0;
    for (const double v : x) {
        energy += v * v;
    }
    // The floor of 1 avoids 0 / 0 for an empty vector; the test below keeps silence at zero.
    const double rms = std::sqrt(energy / static_cast<double>(std::max<std::size_t>(1, x.size())));
    for (double& v : x) {
        v = rms > 0 ? v / rms : 0;
    }
}

}  // namespace

void ButterworthHighPass(std::vector<double>& x, double rate, double cutoff, int order) {
    Butterworth(x, rate, cutoff, order, true);
}

void ButterworthLowPass(std::vector<double>& x, double rate, double cutoff, int order) {
    Butterworth(x, rate, cutoff, order, false);
}

std::vector<double> MainsHum(std::size_t count, double rate, double mainsHz, bool buzz,
                             unsigned seed, double spread) {
    std::mt19937 random(seed * 7919 + 17);
    std::uniform_real_distribution<double> uniform(0, 1);
    // Random draws come in a fixed order: frequency, fundamental phase, then for each harmonic its
    // level (hum only) and phase. Adding or moving one changes the signal of a given seed. A
    // spread of 0.006 puts 50 Hz between 49.85 and 50.15 Hz.
    const double f0 = mainsHz * (1 + spread * (uniform(random) - 0.5));
    struct Partial {
        int k;
        double amplitude;
        double phase;
    };
    std::vector<Partial> partials{{1, 1.0, 2 * std::numbers::pi * uniform(random)}};
    const int last = buzz ? static_cast<int>(1000 / f0) : 7;
    for (int k = 2; k <= last; ++k) {
        double db = 0;
        if (buzz) {
            if (k % 2 == 0) {
                continue;
            }
            db = -20.0 * (k - 1) / (last - 1);
        } else {
            db = -6 - 24 * uniform(random) - (k % 2 == 0 ? 6 : 0);
        }
        partials.push_back({k, std::pow(10, db / 20), 2 * std::numbers::pi * uniform(random)});
    }
    std::vector<double> hum(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (const Partial& p : partials) {
            v += p.amplitude * std::sin(2 * std::numbers::pi * f0 * p.k * t + p.phase);
        }
        hum[i] = v;
    }
    NormaliseRms(hum);
    return hum;
}

std::vector<double> PinkNoise(std::size_t count, double rate, unsigned seed) {
    std::mt19937 random(seed * 104729 + 3);
    std::normal_distribution<double> gauss(0, 1);
    // Paul Kellet's filter of white noise: within 0.05 dB of 1/f from 9 Hz up at 44.1 kHz (its
    // poles are scaled to the rate); then a first-order high-pass at 10 Hz.
    const double scale = 44100.0 / rate;
    // The power keeps a pole's decay the same in seconds. At 22050 Hz each step lasts twice as
    // long, so 0.99886 is squared to 0.99772.
    const auto pole = [scale](double p) { return std::pow(p, scale); };
    const double p0 = pole(0.99886), p1 = pole(0.99332), p2 = pole(0.96900), p3 = pole(0.86650),
                 p4 = pole(0.55000), p5 = 0.7616;  // (that one lies near the Nyquist frequency)
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double w = gauss(random);
        b0 = p0 * b0 + w * 0.0555179;
        b1 = p1 * b1 + w * 0.0750759;
        b2 = p2 * b2 + w * 0.1538520;
        b3 = p3 * b3 + w * 0.3104856;
        b4 = p4 * b4 + w * 0.5329522;
        b5 = -p5 * b5 - w * 0.0168980;
        // b6 still holds the previous sample's share here; setting it after this sum makes it a
        // one-sample delay.
        x[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }
    FirstOrder(x, rate, 10, true);
    NormaliseRms(x);
    return x;
}

std::vector<double> Resample(const std::vector<double>& x, int from, int to) {
    // Cut at 0.95 of the lower Nyquist frequency, a Blackman window 32 input samples each way.
    constexpr int kTaps = 32;
    const double ratio = static_cast<double>(from) / to;
    // From 22050 to 48000 the input limits the band and cut is 0.475; from 48000 to 24000 the
    // output does, and cut falls to 0.2375.
    const double cut = 0.95 * 0.5 * std::min(1.0, 1.0 / ratio);  // cycles per input sample
    const auto n = static_cast<std::size_t>(static_cast<double>(x.size()) / ratio);
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * ratio;
        const auto centre = static_cast<std::ptrdiff_t>(std::floor(t));
        double sum = 0;
        for (std::ptrdiff_t j = centre - kTaps + 1; j <= centre + kTaps; ++j) {
            if (j < 0 || j >= static_cast<std::ptrdiff_t>(x.size())) {
                continue;
            }
            const double d = static_cast<double>(j) - t;
            const double sinc = d == 0 ? 1
                                       : std::sin(std::numbers::pi * 2 * cut * d) /
                                             (std::numbers::pi * 2 * cut * d);
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * d / kTaps) +
                             0.08 * std::cos(2 * std::numbers::pi * d / kTaps);
            sum += x[static_cast<std::size_t>(j)] * 2 * cut * sinc * w;
        }
        y[i] = sum;
    }
    return y;
}

}  // namespace orvane::test
