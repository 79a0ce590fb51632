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
// came to 0.2-0.56 of theirs.
constexpr double kFarNearer = 0.6;
// The high-passes the family undoes as well (4th order, in bit rates; 0: none): a line through
// a band-pass, whose high-pass the inverse of the low-pass alone leaves in place, read worse
// behind that inverse than behind none (at 25 fps behind 300 Hz and 1800 Hz, 0 of 300 frames
// instead of 295).
constexpr double kHighPasses[] = {0, 0.1, 0.15, 0.2};
constexpr int kHighPassOrder = 4;
constexpr std::size_t kDispersionSamples = 500;

// An analogue Butterworth low-pass of `order` at s (in units of its cut-off): the cut-offs lie
// far under the sampling rate, where a digital one matches it.
Complex Butterworth(Complex s, int order) {
    Complex h = 1;
    for (int k = 0; k < order; ++k) {
        const Complex pole = std::polar(1.0, kPi * (2 * k + 1 + order) / (2 * order));
        h *= -pole / (s - pole);
    }
    return h;
}

// The least-squares fit of an FIR filter to a response over frequencies, for one cell and
// length: the normal equations' matrix sums w cos(2 pi f (r - c)) over the frequencies, the same
// for every response fitted, so it is factored once (Cholesky; the ridge keeps it positive
// definite).
class FrequencyFit {
  public:
    FrequencyFit(double cell, int taps) : cell_(cell), n_(static_cast<std::size_t>(taps)) {
        for (int i = 0; i < kFrequencies; ++i) {
            // In cycles per sample, and in bit rates.
            const double f = 0.5 * (i + 0.5) / kFrequencies;
            const double rate = f * cell;
            if (rate >= kPassFrom && rate <= kPassTo) {
                points_.push_back({f, 1});
            } else if (rate >= kStopFrom) {
                points_.push_back({f, kStopWeight});
            }
        }
        std::vector<double> diagonal(n_, 0.0);
        for (const Point& p : points_) {
            for (std::size_t k = 0; k < n_; ++k) {
                diagonal[k] += p.weight * std::cos(2 * kPi * p.f * static_cast<double>(k));
            }
        }
        l_.assign(n_ * n_, 0.0);
        for (std::size_t r = 0; r < n_; ++r) {
            for (std::size_t c = 0; c <= r; ++c) {
                double s =
                    diagonal[r - c] + (r == c ? kRidge * static_cast<double>(points_.size()) : 0.0);
                for (std::size_t k = 0; k < c; ++k) {
                    s -= l_[r * n_ + k] * l_[c * n_ + k];
                }
                l_[r * n_ + c] = r == c ? std::sqrt(std::max(s, 1e-12)) : s / l_[c * n_ + c];
            }
        }
    }

    // The weights (oldest input first) whose response best matches the inverse of a Butterworth
    // low-pass of `order` at `cutoff` bit rates (and of a high-pass at `highPass`, if not 0),
    // delayed by half the taps, over the band.
    std::vector<double> Inverse(int order, double cutoff, double highPass) const {
        const double lag = static_cast<double>(n_ / 2);
        std::vector<double> b(n_, 0.0);
        for (const Point& p : points_) {
            if (p.weight != 1) {
                continue;  // fitted to nothing there: no part in b
            }
            const double rate = p.f * cell_;
            Complex h = Butterworth(Complex(0, rate / cutoff), order);
            if (highPass > 0) {
                h *= Butterworth(Complex(0, -highPass / rate), kHighPassOrder);
            }
            const Complex want = std::polar(1.0, -2 * kPi * p.f * lag) / h;
            // b[k] sums Re(e^(2 pi i f k) want); the phasor turns a step at a time (in reals:
            // std::complex's product checks for infinities at every step).
            const double c = std::cos(2 * kPi * p.f);
            const double sn = std::sin(2 * kPi * p.f);
            double re = want.real();
            double im = want.imag();
            for (std::size_t k = 0; k < n_; ++k) {
                b[k] += re;
                const double next = re * c - im * sn;
                im = re * sn + im * c;
                re = next;
            }
        }
        // L y = b, then L^T x = y.
        for (std::size_t r = 0; r < n_; ++r) {
            double s = b[r];
            for (std::size_t k = 0; k < r; ++k) {
                s -= l_[r * n_ + k] * b[k];
            }
            b[r] = s / l_[r * n_ + r];
        }
        for (std::size_t r = n_; r-- > 0;) {
            double s = b[r];
            for (std::size_t k = r + 1; k < n_; ++k) {
                s -= l_[k * n_ + r] * b[k];
            }
            b[r] = s / l_[r * n_ + r];
        }
        // b[k] weighs the input k samples back: oldest first is the other way round.
        std::reverse(b.begin(), b.end());
        return b;
    }

  private:
    struct Point {
        double f;       // cycles per sample
        double weight;  // 1 in the band, kStopWeight above it
    };
    double cell_;
    std::size_t n_;
    std::vector<Point> points_;
    std::vector<double> l_;  // the lower Cholesky factor, row by row
};

// The output of `weights` over x[0..n), every `stride`th sample.
template <typename Sample>
std::vector<double> Filtered(const std::vector<double>& weights, const Sample* x, std::size_t n,
                             std::size_t stride) {
    const auto taps = static_cast<std::ptrdiff_t>(weights.size());
    std::vector<double> y;
    y.reserve(n / stride + 1);
    for (std::size_t i = 0; i < n; i += stride) {
        const Sample* from = x + static_cast<std::ptrdiff_t>(i) - (taps - 1);
        double s = 0;
        for (std::ptrdiff_t k = 0; k < taps; ++k) {
            s += weights[static_cast<std::size_t>(k)] * from[k];
        }
        y.push_back(s);
    }
    return y;
}

template <typename Sample>
double DispersionOf(const std::vector<double>& weights, const Sample* x, std::size_t n,
                    std::size_t stride) {
    const std::vector<double> y = Filtered(weights, x, n, stride);
    double power = 0;
    for (const double v : y) {
        power += v * v;
    }
    if (power <= 0) {
        return 0;
    }
    power /= static_cast<double>(y.size());
    double sum = 0;
    for (const double v : y) {
        const double u = v * v / power - 1;
        sum += u * u;
    }
    return sum / static_cast<double>(y.size());
}

}  // namespace

double MeanFrequency(double squareSum, double lagSum) {
    if (squareSum <= 0) {
        return 0;
    }
    return std::acos(std::clamp(lagSum / squareSum, -1.0, 1.0)) / (2 * kPi);
}

int TapsFor(double cell) {
    // Three cells (delaying by one and a half): of 24 variations behind steep low-passes (7th
    // and 8th order at 0.68 to 0.8 of the bit rate, 6th at 0.65, 5th at 0.6) 18 read over 90 %
    // of their frames (2 cells: 5), and the panel's two 7th-order rows 99.6 % (2 cells: none);
    // the 5th-order ones as before. Not a smooth optimum: at 2.75 and 3.5 cells most of the
    // 7th-order lines read nothing again (the pick lands on inverses that are nearer two levels
    // and read worse); why is not known.
    return std::clamp(static_cast<int>(std::lround(3 * cell)), 8, kReach + 1);
}

std::vector<double> Design(double cell, int taps, int order, double cutoff, double highPass) {
    return FrequencyFit(cell, taps).Inverse(order, cutoff, highPass);
}

double Dispersion(const std::vector<double>& weights, const std::int32_t* x, std::size_t n,
                  std::size_t stride) {
    return DispersionOf(weights, x, n, stride);
}

std::optional<Inverse> Pick(const std::int32_t* x, std::size_t n, int samplingRate) {
    // The dispersions are taken over some 500 samples of the output, whatever the sampling rate
    // (the output is smooth over a few samples): at 192000 Hz the search costs what it does at
    // 48000 Hz.
    const std::size_t stride = std::max<std::size_t>(1, n / kDispersionSamples);
    // (as doubles once, not at each of the candidates' taps)
    const std::vector<double> wide(x - kReach, x + n);
    const double* at = wide.data() + kReach;
    std::optional<Inverse> best;
    double least = kFarNearer * DispersionOf({1.0}, at, n, stride);
    for (const double fps : {24.0, 25.0, 30.0}) {
        const double cell = samplingRate / (80 * fps);
        const FrequencyFit fit(cell, TapsFor(cell));
        for (const double highPass : kHighPasses) {
            for (int order = 3; order <= 8; ++order) {
                for (const double cutoff : {0.6, 0.7, 0.8, 0.9}) {
                    std::vector<double> w = fit.Inverse(order, cutoff, highPass);
                    const double d = DispersionOf(w, at, n, stride);
                    if (d < least) {
                        least = d;
                        best = Inverse{std::move(w), cell, cutoff * 80 * fps};
                    }
                }
            }
        }
    }
    if (best) {
        // At unit gain over the stretch.
        const std::vector<double> y = Filtered(best->weights, at, n, 1);
        double in = 0;
        double out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            in += static_cast<double>(x[i]) * x[i];
            out += y[i] * y[i];
        }
        const double gain = out > 0 && in > 0 ? std::sqrt(out / in) : 1;
        for (double& w : best->weights) {
            w /= gain;
        }
    }
    return best;
}

}  // namespace orvane::low_pass_inverse
