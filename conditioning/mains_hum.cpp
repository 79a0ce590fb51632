#include "mains_hum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvane {

namespace {

constexpr double kAverageSeconds = 0.25;  // the demodulator's averaging
constexpr double kFitSeconds = 0.1;       // the canceller's weights settle in about this long
constexpr double kOnShare = 0.02;
constexpr double kOffShare = 0.005;
constexpr double kWatchShare = 0.01;
constexpr int kOnAfter = 4;
constexpr int kOffAfter = 16;
// The harmonics cancelled reach 1 kHz, whatever the signal's rate (a change in their number
// would leave the new ones unfitted for a while): a notch a few hertz wide there takes hardly
// anything of the band even at 23.976 fps, where runs of zeros make 959 Hz.
constexpr double kTopHz = 1000;
// Mains frequency stays within a percent or so of its nominal value even on a generator.
constexpr double kMaxOff = 0.03;

}  // namespace

MainsHum::MainsHum(int samplingRate, std::size_t chunk)
    : rate_(samplingRate),
      chunk_(chunk),
      alpha_(static_cast<double>(chunk) / (kAverageSeconds * samplingRate)),
      // An LMS weight on a reference of mean square 1/2 settles with a time constant of 2 / mu
      // samples.
      mu_(2.0 / (kFitSeconds * samplingRate)) {
    lines_[0].nominal = 50;
    lines_[1].nominal = 60;
    for (Line& line : lines_) {
        line.hz = line.nominal;
        line.phase = 1;
        Tune(line);
    }
}

void MainsHum::Tune(Line& line) {
    line.step =
        std::polar(1.0, -2 * std::numbers::pi * line.hz * static_cast<double>(chunk_) / rate_);
}

int MainsHum::HarmonicsWanted() const {
    return std::clamp(static_cast<int>(kTopHz / lines_[line_].hz), 1, kMaxHarmonics);
}

void MainsHum::Watch(double chunkMean) {
    for (Line& line : lines_) {
        // (Written out: std::complex's product checks for infinities on every call.)
        const double pr = line.phase.real();
        const double pi = line.phase.imag();
        line.d += alpha_ * (std::complex<double>(chunkMean * pr, chunkMean * pi) - line.d);
        line.phase = {pr * line.step.real() - pi * line.step.imag(),
                      pr * line.step.imag() + pi * line.step.real()};
    }
    ++chunks_;
}

void MainsHum::EndWindow(double inputPower, double lowShare) {
    // Hum holding 2 % of the input's power puts at least that under a sixteenth of the bit rate;
    // below 1 % (where a clean signal's share mostly lies) the line is not looked for, and is
    // looked for afresh once the share rises.
    const bool watch = On() || lowShare > kWatchShare;
    if (watch && !watching_) {
        for (Line& line : lines_) {
            line.d = line.dBefore = 0;
        }
        above_ = 0;
    }
    watching_ = watch;
    if (chunks_ == 0) {
        return;
    }
    const double seconds = static_cast<double>(chunks_) * static_cast<double>(chunk_) / rate_;
    chunks_ = 0;
    power_ = inputPower;
    double best = 0;
    int bestLine = 0;
    for (int j = 0; j < 2; ++j) {
        Line& line = lines_[j];
        // The phasor's magnitude drifts in the products' rounding; it is put back on the circle.
        line.phase /= std::abs(line.phase);
        const double share = power_ > 0 ? 2 * std::norm(line.d) / power_ : 0;
        if (share > kOffShare && std::abs(line.dBefore) > 0) {
            // The demodulated line turns at the difference of the mains and the followed
            // frequency; half of it is taken each window.
            const double turn = std::arg(line.d / line.dBefore);
            line.hz = std::clamp(line.hz + 0.5 * turn / (2 * std::numbers::pi * seconds),
                                 line.nominal * (1 - kMaxOff), line.nominal * (1 + kMaxOff));
            Tune(line);
        }
        line.dBefore = line.d;
        if (share > best) {
            best = share;
            bestLine = j;
        }
    }
    above_ = best > kOnShare ? above_ + 1 : 0;
    const double cancelled = power_ > 0 ? 2 * std::norm(lines_[line_].d) / power_ : 0;
    share_ = cancelled;
    below_ = cancelled < kOffShare ? below_ + 1 : 0;
    if (!On() && above_ >= kOnAfter) {
        line_ = bestLine;
        harmonics_ = HarmonicsWanted();
        a_.fill(0);
        b_.fill(0);
    } else if (On() && below_ >= kOffAfter) {
        harmonics_ = 0;
    }
    if (On()) {
        rotorStep_ = std::polar(1.0, 2 * std::numbers::pi * lines_[line_].hz / rate_);
    }
}

void MainsHum::Cancel(std::int32_t* x, std::size_t n) {
    if (!On()) {
        return;
    }
    const int k = harmonics_;
    std::array<double, kMaxHarmonics> c{};
    std::array<double, kMaxHarmonics> s{};
    for (std::size_t i = 0; i < n; ++i) {
        // The harmonics' cosines and sines from the fundamental's by Chebyshev's recurrence.
        const double c1 = rotor_.real();
        const double s1 = rotor_.imag();
        c[0] = c1;
        s[0] = s1;
        double cPrev = 1;
        double sPrev = 0;
        for (int h = 1; h < k; ++h) {
            c[h] = 2 * c1 * c[h - 1] - cPrev;
            s[h] = 2 * c1 * s[h - 1] - sPrev;
            cPrev = c[h - 1];
            sPrev = s[h - 1];
        }
        double hum = 0;
        for (int h = 0; h < k; ++h) {
            hum += a_[h] * c[h] + b_[h] * s[h];
        }
        const double e = x[i] - hum;
        const double step = mu_ * e;
        for (int h = 0; h < k; ++h) {
            a_[h] += step * c[h];
            b_[h] += step * s[h];
        }
        constexpr double kMax = std::numeric_limits<std::int32_t>::max();
        x[i] = static_cast<std::int32_t>(std::lround(std::clamp(e, -kMax, kMax)));
        rotor_ *= rotorStep_;
    }
    rotor_ /= std::abs(rotor_);
}

}  // namespace orvane
