// LTC's signature, as the channel search asks it of every window of a 32nd of a second: shown
// by LTC at every rate, level, direction and with noise beside it, not by program audio (tones,
// a square wave, noise of every colour, a chirp, a chord).
#include "ltc_signature.h"
#include "ltc_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The share of windows that show the signature.
double Shown(const std::vector<float>& x, int rate) {
    const LtcSignature signature(rate);
    const std::size_t window = static_cast<std::size_t>(rate / 32);
    int shown = 0;
    int asked = 0;
    for (std::size_t at = 0; at + window <= x.size(); at += window) {
        ++asked;
        shown += signature.Test(x.data() + at, window, 1) ? 1 : 0;
    }
    return static_cast<double>(shown) / asked;
}

std::vector<float> Ltc(int rate, double fps, double volumeDb, bool reverse, double noise) {
    SignalSpec spec;
    spec.samplingRate = rate;
    spec.fps = fps;
    spec.frames = static_cast<int>(fps * 4);
    spec.volumeDb = volumeDb;
    spec.reverse = reverse;
    const Signal s = MakeLtcSignal(spec);
    std::mt19937 random(3);
    std::normal_distribution<float> n(0, static_cast<float>(noise));
    std::vector<float> x;
    for (const std::uint8_t v : s.samples) {
        x.push_back((static_cast<float>(v) - 128) / 128 + n(random));
    }
    return x;
}

TEST(LtcSignature, ShownByLtc) {
    struct Case {
        int rate;
        double fps;
        double volumeDb;
        bool reverse;
        double noise;  // white noise's RMS beside it, of full scale
    };
    const Case cases[] = {
        {48000, 25, -3, false, 0},
        {48000, 30000.0 / 1001, -20, false, 0},
        {44100, 24000.0 / 1001, -3, true, 0},
        {96000, 30, -40, false, 0},
        {8000, 25, -3, false, 0},
        {48000, 25, -10, false, 0.05},
        {22050, 30, -6, true, 0.02},
    };
    for (const Case& c : cases) {
        EXPECT_GT(Shown(Ltc(c.rate, c.fps, c.volumeDb, c.reverse, c.noise), c.rate), 0.8)
            << c.rate << " Hz " << c.fps << " fps " << c.volumeDb << " dB noise " << c.noise;
    }
}

TEST(LtcSignature, NotShownByProgramAudio) {
    constexpr int kRate = 48000;
    const double pi = 3.14159265358979;
    std::mt19937 random(5);
    std::normal_distribution<float> n(0, 1);
    float pink = 0;
    float brown = 0;
    struct Case {
        const char* name;
        std::function<float(double)> sample;
    };
    const Case cases[] = {
        {"1 kHz tone",
         [&](double t) { return 0.5f * static_cast<float>(std::sin(2 * pi * 1000 * t)); }},
        {"2 kHz square", [&](double t) { return std::sin(2 * pi * 2000 * t) > 0 ? 0.5f : -0.5f; }},
        {"white noise", [&](double) { return 0.2f * n(random); }},
        {"pink noise", [&](double) { return pink = 0.98f * pink + 0.05f * n(random); }},
        {"brown noise",
         [&](double) { return brown = std::clamp(brown + 0.01f * n(random), -1.0f, 1.0f); }},
        {"chirp 200 Hz to 5 kHz",
         [&](double t) {
             return 0.4f * static_cast<float>(std::sin(2 * pi * (200 * t + 800 * t * t)));
         }},
        {"a chord",
         [&](double t) {
             return 0.2f *
                    static_cast<float>(std::sin(2 * pi * 261.6 * t) + std::sin(2 * pi * 329.6 * t) +
                                       std::sin(2 * pi * 392 * t));
         }},
        {"tones of 1 and 2 kHz",
         [&](double t) {
             return 0.3f *
                    static_cast<float>(std::sin(2 * pi * 1000 * t) + std::sin(2 * pi * 2000 * t));
         }},
    };
    for (const Case& c : cases) {
        std::vector<float> x(3 * kRate);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = c.sample(static_cast<double>(i) / kRate);
        }
        EXPECT_LT(Shown(x, kRate), 0.05) << c.name;
    }
}

}  // namespace
}  // namespace orvane::test
