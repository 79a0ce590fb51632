#include "blind_equalizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvane {

namespace {

// The step of the fit, over the taps: converged in a few hundred cells, steady on noise at 0 dB.
constexpr double kStep = 0.03;
// The input's power is followed over about 4096 samples, a rise faster (a signal starting).
constexpr double kPowerFall = 1.0 / 4096;
constexpr double kPowerRise = 1.0 / 64;

}  // namespace

int BlindEqualizer::Taps() const {
    // Two cells: enough for a ring or a droop across one, and noise at 0 dB filtered over as many
    // samples as the symbols allow (over 1.2 cells a frame in forty more was lost; over 2.5 or 3
    // a low-passed line read worse).
    return std::clamp(static_cast<int>(std::lround(2 * cell_)), 8, kMaxTaps);
}

std::vector<double> BlindEqualizer::Delay(std::size_t taps) {
    std::vector<double> delay(taps, 0.0);
    delay[taps - 1 - taps / 2] = 1;
    return delay;
}

void BlindEqualizer::Start(const std::int32_t* x) {
    Seed(x, Delay(static_cast<std::size_t>(Taps())));
    fitted_ = true;
}

void BlindEqualizer::Refit() {
    // (Seed set lag_ to half the taps: the same delay.)
    weights_ = Delay(weights_.size());
    fitted_ = true;
}

void BlindEqualizer::StartFixed(const std::int32_t* x, std::vector<double> weights) {
    Seed(x, std::move(weights));
    fitted_ = false;
    // Over two cells from the input, delayed, to the filter's output.
    fade_ = 0;
    fadeLength_ = std::max(1, static_cast<int>(std::lround(2 * cell_)));
}

void BlindEqualizer::Seed(const std::int32_t* x, std::vector<double> weights) {
    weights_ = std::move(weights);
    taps_ = static_cast<int>(weights_.size());
    lag_ = taps_ / 2;
    const auto taps = static_cast<std::size_t>(taps_);
    // Seeded with the input before x, at its power over those samples.
    const std::int32_t* before = x - taps_;
    double sum = 0;
    for (std::size_t k = 0; k < taps; ++k) {
        sum += static_cast<double>(before[k]) * before[k];
    }
    power_ = sum / taps_;
    const double scale = Scale();
    history_.assign(2 * taps, 0.0);
    for (std::size_t k = 0; k < taps; ++k) {
        history_[k] = history_[k + taps] = before[k] / scale;
    }
    scales_.assign(taps, scale);
    at_ = 0;
    on_ = true;
}

void BlindEqualizer::Process(std::int32_t* x, std::size_t n) {
    if (!on_) {
        return;
    }
    const auto taps = static_cast<std::size_t>(taps_);
    const double step = kStep / taps_;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = x[i];
        const double q = v * v;
        power_ += (q - power_) * (q > power_ ? kPowerRise : kPowerFall);
        const double scale = Scale();
        // The newest input goes to history_[at_] and history_[at_ + taps]: the window from
        // at_ + 1 on then holds the inputs oldest first.
        history_[static_cast<std::size_t>(at_)] = v / scale;
        history_[static_cast<std::size_t>(at_) + taps] = v / scale;
        scales_[static_cast<std::size_t>(at_)] = scale;
        at_ = at_ + 1 == taps_ ? 0 : at_ + 1;
        const double* h = history_.data() + at_;
        double y = 0;
        for (std::size_t k = 0; k < taps; ++k) {
            y += weights_[k] * h[k];
        }
        if (fitted_) {
            const double e = std::clamp(y * (1 - y * y), -1.0, 1.0) * step;
            for (std::size_t k = 0; k < taps; ++k) {
                weights_[k] += e * h[k];
            }
        }
        if (fade_ < fadeLength_) {
            const double delayed = h[taps - 1 - static_cast<std::size_t>(lag_)];
            y = delayed + (y - delayed) * (fade_ + 1) / fadeLength_;
            ++fade_;
        }
        constexpr double kMax = std::numeric_limits<std::int32_t>::max() / 4;
        // Back at the scale of the sample it stands for, so that the first outputs are the input.
        const double outScale = scales_[static_cast<std::size_t>((at_ + taps_ - 1 - lag_) % taps_)];
        x[static_cast<std::ptrdiff_t>(i) - lag_] =
            static_cast<std::int32_t>(std::lround(std::clamp(y * outScale, -kMax, kMax)));
    }
}

}  // namespace orvane
