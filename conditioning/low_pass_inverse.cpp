#include "low_pass_inverse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace orvane::low_pass_inverse {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The band fitted to the inverse, in bit rates: the fundamentals of the zeros (0.5) and the
// ones (1.0) with room either side; above kStopFrom the filter is fitted to nothing, at a tenth
// of the weight, so the noise and the zeros' third harmonic (1.5) are not raised.
constexpr double kPassFrom = 0.2;
constexpr double kPassTo = 1.2;
constexpr double kStopFrom = 1.6;
constexpr double kStopWeight = 0.1;
// Ridge on the fit, per frequency fitted: keeps the weights small where the band leaves them
// free.
constexpr double kRidge = 1e-4;
constexpr int kFrequencies = 400;  // fitted over the band from 0 to half the sampling rate
// Kept where its dispersion is under this share of the line's own: lines at 0.7 of the bit rate
// came to 0.44 and 0.56 of theirs (5th order), 0.21 and 0.50 (7th order); band-passes at 0.9 of
// it to 0.60-0.63, which the fit reads better. A narrow margin: a line the rule leaves alone
// goes to the fit as before.
constexpr double kFarNearer = 0.6;

// An analogue Butterworth low-pass at frequency `f` (the cut-offs lie far under the sampling
// rate, where a digital one matches it).
Complex Butterworth(double f, double cutoff, int order) {
    const Complex s(0, f / cutoff);
    Complex h = 1;
    for (int k = 0; k < order; ++k) {
        const Complex pole = std::polar(1.0, kPi * (2 * k + 1 + order) / (2 * order));
        h *= -pole / (s - pole);
    }
    return h;
}

// Solves a x = b in place (Gaussian elimination with partial pivoting; a is symmetric positive
// definite here, the ridge sees to that).
std::vector<double> Solve(std::vector<double> a, std::vector<double> b) {
    const auto n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) {
                p = r;
            }
        }
        if (p != c) {
            for (std::size_t k = 0; k < n; ++k) {
                std::swap(a[c * n + k], a[p * n + k]);
            }
            std::swap(b[c], b[p]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            for (std::size_t k = c; k < n; ++k) {
                a[r * n + k] -= f * a[c * n + k];
            }
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            s -= a[i * n + k] * x[k];
        }
        x[i] = s / a[i * n + i];
    }
    return x;
}

}  // namespace

double MeanFrequency(double squareSum, double lagSum, double cell) {
    if (squareSum <= 0 || cell <= 0) {
        return 0;
    }
    const double rho = std::clamp(lagSum / squareSum, -1.0, 1.0);
    // cycles per sample, times samples per cell: bit rates
    return std::acos(rho) / (2 * kPi) * cell;
}

std::vector<double> Design(double cell, int taps, int order, double cutoff) {
    const auto n = static_cast<std::size_t>(taps);
    const int lag = taps / 2;
    std::vector<double> a(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    std::vector<Complex> e(n);
    int fitted = 0;
    for (int i = 0; i < kFrequencies; ++i) {
        // In cycles per sample, and in bit rates.
        const double f = 0.5 * (i + 0.5) / kFrequencies;
        const double rate = f * cell;
        Complex want = 0;
        double weight = kStopWeight;
        if (rate >= kPassFrom && rate <= kPassTo) {
            want = std::polar(1.0, -2 * kPi * f * lag) / Butterworth(rate, cutoff, order);
            weight = 1;
        } else if (rate < kStopFrom) {
            continue;
        }
        ++fitted;
        for (std::size_t k = 0; k < n; ++k) {
            e[k] = std::polar(1.0, -2 * kPi * f * static_cast<double>(k));
        }
        for (std::size_t r = 0; r < n; ++r) {
            for (std::size_t c = r; c < n; ++c) {
                a[r * n + c] += weight * (std::conj(e[r]) * e[c]).real();
            }
            b[r] += weight * (std::conj(e[r]) * want).real();
        }
    }
    for (std::size_t r = 0; r < n; ++r) {
        a[r * n + r] += kRidge * fitted;
        for (std::size_t c = 0; c < r; ++c) {
            a[r * n + c] = a[c * n + r];
        }
    }
    // x[k] weighs the input k samples back: oldest first is the other way round.
    std::vector<double> h = Solve(std::move(a), std::move(b));
    std::reverse(h.begin(), h.end());
    return h;
}

double Gain(const std::vector<double>& weights, const std::int32_t* x, std::size_t n) {
    const auto taps = static_cast<std::ptrdiff_t>(weights.size());
    double in = 0;
    double out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t* from = x + static_cast<std::ptrdiff_t>(i) - (taps - 1);
        double s = 0;
        for (std::ptrdiff_t k = 0; k < taps; ++k) {
            s += weights[static_cast<std::size_t>(k)] * from[k];
        }
        out += s * s;
        in += static_cast<double>(x[i]) * x[i];
    }
    return out > 0 ? std::sqrt(out / in) : 1;
}

double Dispersion(const std::vector<double>& weights, const std::int32_t* x, std::size_t n) {
    const auto taps = static_cast<std::ptrdiff_t>(weights.size());
    std::vector<double> y(n);
    double power = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t* from = x + static_cast<std::ptrdiff_t>(i) - (taps - 1);
        double s = 0;
        for (std::ptrdiff_t k = 0; k < taps; ++k) {
            s += weights[static_cast<std::size_t>(k)] * from[k];
        }
        y[i] = s;
        power += s * s;
    }
    if (power <= 0) {
        return 0;
    }
    power /= static_cast<double>(n);
    double sum = 0;
    for (const double v : y) {
        const double u = v * v / power - 1;
        sum += u * u;
    }
    return sum / static_cast<double>(n);
}

std::optional<std::vector<double>> Pick(const std::int32_t* x, std::size_t n, double cell,
                                        int taps) {
    std::vector<double> delay(static_cast<std::size_t>(taps), 0.0);
    delay[static_cast<std::size_t>(taps - 1 - taps / 2)] = 1;
    const double own = Dispersion(delay, x, n);
    std::optional<std::vector<double>> best;
    double least = kFarNearer * own;
    for (int order = 3; order <= 8; ++order) {
        for (const double cutoff : {0.6, 0.7, 0.8, 0.9}) {
            std::vector<double> w = Design(cell, taps, order, cutoff);
            const double d = Dispersion(w, x, n);
            if (d < least) {
                least = d;
                best = std::move(w);
            }
        }
    }
    if (best) {
        const double g = Gain(*best, x, n);
        for (double& w : *best) {
            w /= g;
        }
    }
    return best;
}

}  // namespace orvane::low_pass_inverse
