// Signals shaped like real captures, each made from libltc's encoding of a frame sequence and
// filtered as the equipment does: an overdriven AC-coupled 8-bit capture, a camera adapter's
// impulses, band-limited lines, and looped or cut playback.
#pragma once

#include "ltc_signal.h"

#include <array>
#include <utility>
#include <vector>

namespace orvane::test {

// The frames a signal carries, in signal order: runs of frames counted on from `start`.
struct FramePlan {
    double fps = 25.0;
    bool dropFrame = false;
    Timecode start{10, 59, 58, 1};
    std::array<int, 8> userBits{1, 2, 3, 4, 5, 6, 7, 8};
    // (first, count): frames first .. first + count - 1 after `start`, played one run after the
    // other; the encoder's level carries across a cut, so every cut is a clean splice.
    std::vector<std::pair<int, int>> runs{{0, 50}};
    // Cut as an editor's razor does: each run after the first starts at the level the previous
    // one ended at, so the level change at the cut is missing.
    bool hardCuts = false;
    bool keepParity = false;  // see SignalSpec
};

// The frames' timecodes and user bits, in signal order.
std::vector<EncodedFrame> PlannedFrames(const FramePlan& plan);

// libltc's encoding at `samplingRate` (unsigned 8-bit, its own rise-time filter unless
// `squareWave`), with a quarter of one more frame after the last so that its last bit ends.
std::vector<std::uint8_t> EncodePlan(const FramePlan& plan, int samplingRate, bool squareWave);

// The times of the level changes, in samples at `rate`, with their direction (+1 rising), of
// the plan's square wave running `slowdown` times as long as at its nominal rate. Found on an
// encoding at 8 x rate, so each is placed to an eighth of a sample.
struct Edge {
    double at;
    int direction;
};
std::vector<Edge> PlanEdges(const FramePlan& plan, int rate, double slowdown = 1.0);

// A: a square wave of +/-1 through a first-order high-pass of time constant `tauSamples`, x
// `drive`, offset by `offset`, clipped at +/-1 and averaged over each output sample; then a
// ripple filter [0.07, -0.06, 1, -0.06, 0.07] / 0.98, Gaussian noise of `noise` and 8 bits.
// Values in full scale (+/-1), `padSamples` of the idle input before and after.
struct OverdrivenCapture {
    double tauSamples = 1.0;
    double drive = 8;
    double offset = -0.03;
    double noise = 0.008;
};
std::vector<double> OverdrivenEightBit(const FramePlan& plan, int rate,
                                       const OverdrivenCapture& model, unsigned seed,
                                       int padSamples);

// B: each level change an impulse of `area` (full scale x samples) through a Blackman-windowed
// sinc cut at 0.48 x the rate (+/-16 taps), its sign the change's direction, plus Gaussian
// noise of `noise`; the generator runs `slowdown` times slow.
std::vector<double> CameraImpulses(const FramePlan& plan, int rate, double area, double noise,
                                   double slowdown, unsigned seed, int padSamples);

// Butterworth filters of `order` 1 to 8 (the audio cookbook's biquads, at Q 1/sqrt 2 for the
// two-pole one, and a bilinear first-order section for odd orders), in place.
void ButterworthHighPass(std::vector<double>& x, double rate, double cutoff, int order = 2);
void ButterworthLowPass(std::vector<double>& x, double rate, double cutoff, int order = 2);

// Mains hum: a fundamental near `mainsHz` (within +/-`spread`/2, seeded: 0.6 % by default, 0
// for mains at exactly its frequency) with harmonics 2 to 7 at -6 to -30 dB below it (the even
// ones a further 6 dB down), random phases; or, `buzz`, odd harmonics up to 1 kHz falling evenly
// to -20 dB. `count` samples of RMS 1.
std::vector<double> MainsHum(std::size_t count, double rate, double mainsHz, bool buzz,
                             unsigned seed, double spread = 0.006);
// Pink noise (power falling as 1/f from 10 Hz up), `count` samples of RMS 1.
std::vector<double> PinkNoise(std::size_t count, double rate, unsigned seed);

// Band-limited resampling (windowed sinc) from `from` to `to` samples per second.
std::vector<double> Resample(const std::vector<double>& x, int from, int to);

}  // namespace orvane::test
