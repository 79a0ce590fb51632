#include "ltc_signature.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

namespace {

// Bins of the interval histogram: longer intervals than this are no LTC at any rate we read.
constexpr std::size_t kBins = 256;

}  // namespace

LtcSignature::LtcSignature(int samplingRate)
    : pole_(
          static_cast<float>(1.0 - 2.0 * 3.14159265358979 * 300.0 / std::max(samplingRate, 3200))),
      smooth_(static_cast<float>(
          1.0 - std::exp(-2.0 * 3.14159265358979 * 5000.0 / std::max(samplingRate, 3200)))),
      halfMin_(samplingRate / 4800.0),
      cellMax_(samplingRate / 1918.0) {}

bool LtcSignature::Test(const std::int16_t* samples, std::size_t frames, std::size_t stride) const {
    return Run(samples, frames, stride, 1.0f / 32768.0f);
}

bool LtcSignature::Test(const float* samples, std::size_t frames, std::size_t stride) const {
    return Run(samples, frames, stride, 1.0f);
}

template <typename Sample>
bool LtcSignature::Run(const Sample* samples, std::size_t frames, std::size_t stride,
                       float scale) const {
    if (frames < 64) {
        return false;
    }
    // High-passed above mains hum and its first harmonics: y[n] = a (y[n-1] + x[n] - x[n-1]).
    thread_local std::vector<float> y;
    y.resize(frames);
    float px = static_cast<float>(samples[0]) * scale;
    float py = 0;
    float pz = 0;
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = static_cast<float>(samples[i * stride]) * scale;
        py = pole_ * (py + x - px);
        px = x;
        pz += smooth_ * (py - pz);  // and low-passed near 5 kHz
        y[i] = pz;
        peak = std::max(peak, std::abs(pz));
    }
    if (peak < 1e-3f) {  // under -60 dBFS
        return false;
    }
    const float h = 0.25f * peak;
    std::array<std::uint16_t, kBins> histogram{};
    thread_local std::vector<std::uint16_t> sequence;  // the intervals in order
    sequence.clear();
    int state = 0;
    std::size_t last = 0;
    std::size_t intervals = 0;
    std::size_t inRange = 0;
    const auto lo = static_cast<std::size_t>(std::max(2.0, std::ceil(0.25 * halfMin_)));
    const auto hi =
        static_cast<std::size_t>(std::min<double>(kBins - 1, std::floor(2.5 * cellMax_)));
    for (std::size_t i = 0; i < frames; ++i) {
        const int now = y[i] > h ? 1 : y[i] < -h ? -1 : state;
        if (now != state) {
            if (state != 0) {
                const std::size_t d = i - last;
                ++intervals;
                sequence.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(d, 65535)));
                if (d >= lo && d <= hi) {
                    ++inRange;
                    ++histogram[d];
                }
            }
            state = now;
            last = i;
        }
    }
    // At least half the crossings the slowest LTC has, three quarters of them at cell lengths.
    if (static_cast<double>(intervals) < 0.2 * static_cast<double>(frames) / cellMax_ ||
        4 * inRange < 3 * intervals) {
        return false;
    }
    const auto mode = static_cast<double>(std::max_element(histogram.begin(), histogram.end()) -
                                          histogram.begin());
    // The intervals within 15 % (and a sample) of `c`.
    const auto near = [&](double c) {
        std::size_t n = 0;
        for (auto d = static_cast<std::size_t>(std::max(1.0, std::ceil(0.85 * c - 1)));
             d <= static_cast<std::size_t>(std::floor(1.15 * c + 1)) && d < kBins; ++d) {
            n += histogram[d];
        }
        return n;
    };
    // Halves and wholes, and little else: a tone or a square wave has one length only, filtered
    // noise a spread of them.
    // Noise's crossings come a few samples apart; LTC's, even shuttled at three times its
    // speed, at half the shortest half cell or more.
    if (mode < 0.45 * halfMin_) {
        return false;
    }
    const std::size_t at = near(mode);
    const std::size_t partner = std::max(near(mode / 2), near(2 * mode));
    if (20 * partner < intervals || 10 * at < intervals || 10 * (at + partner) < 6 * intervals) {
        return false;
    }
    // LTC's intervals follow its bits; a steady sound's repeat: a tone with its octave, say, is
    // halves and wholes too, but the same few over and over.
    for (std::size_t lag = 1; lag <= 4 && lag < sequence.size(); ++lag) {
        std::size_t same = 0;
        for (std::size_t k = lag; k < sequence.size(); ++k) {
            same += sequence[k] + 1 >= sequence[k - lag] && sequence[k] <= sequence[k - lag] + 1;
        }
        if (20 * same >= 19 * (sequence.size() - lag)) {
            return false;
        }
    }
    return true;
}

}  // namespace orvane
