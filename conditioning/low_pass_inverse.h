// A line low-passed near the bit rate, undone by a fixed filter.
//
// Biphase-mark LTC carries its information between half the bit rate (a run of zeros) and the
// bit rate (the ones' half cells). A low-pass at 0.7 of the bit rate leaves the zeros whole and
// the ones' half cells a sixth as large (5th order) or a twelfth (7th order), late against the
// zeros by a good part of a half cell: the trigger sees the zeros and misses the ones, and an
// adaptive fit (see BlindEqualizer) takes seconds to find its way there, since so little of the
// signal lies where it has to raise it.
//
// Such a line has almost no power above the bit rate: the frequency of the sine with the same
// correlation from one sample to the next (its "mean frequency") lies at 0.53 to 0.55 of the bit
// rate, where a clean line's lies above 1.5 and the two-pole filtered lines a recorder makes
// at 0.64 and above (band-passes with a 4th-order high-pass at 0.63-0.64, over the first blocks
// lower). For such a line a family of inverses of Butterworth low-passes (orders 3 to
// 8, cut-offs 0.6 to 0.9 of the bit rate) is fitted, each by least squares to the inverse
// response from 0.2 to 1.2 times the bit rate (and to nothing above 1.6; a ridge keeps the
// weights small, so the steeper inverses depart from the exact one by a few dB), and run over the
// line's first stretch; the one whose output is most nearly of two levels (the constant
// modulus dispersion E[(y^2 - 1)^2] at unit power: 0 for a square wave, 0.5 for a sine) is kept
// where it is far more so than the line itself. Picked once when a signal starts, it reads the
// line from its second frame on. The dispersion does not tell a low-pass from a band-pass (the
// inverse of either does better than the line), so the conditioner hands a line whose edges
// still fall off the clock behind the inverse to the adaptive fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

namespace low_pass_inverse {

// Mean frequency, as a share of the bit rate, under which a line is taken for one low-passed
// near the bit rate: lines at 0.7 of the bit rate lie at 0.50-0.55, a clean line above 1.5,
// lines through two-pole filters (a recorder's) from 0.64 up. Band-passes at 0.9 of the bit rate
// and a line whose bits are mostly zeros reach down to 0.46: this is no wide margin, and the
// dispersion decides.
constexpr double kLowMeanFrequency = 0.6;

// The mean frequency, as a share of the bit rate, of a signal whose sums of x[i]^2 and
// x[i] x[i - 1] are `squareSum` and `lagSum`; `cell`: the bit cell in samples.
double MeanFrequency(double squareSum, double lagSum, double cell);

// The least-squares inverse of a Butterworth low-pass of `order` cutting off at `cutoff` times
// the bit rate, `taps` long, delaying by taps / 2; weights oldest input first.
std::vector<double> Design(double cell, int taps, int order, double cutoff);

// The constant modulus dispersion of `weights` (oldest input first) run over x[0..n): x holds
// weights.size() - 1 samples before it.
double Dispersion(const std::vector<double>& weights, const std::int32_t* x, std::size_t n);

// The inverse whose output over x[0..n) is far nearer two levels than x itself, if one is.
std::optional<std::vector<double>> Pick(const std::int32_t* x, std::size_t n, double cell,
                                        int taps);

}  // namespace low_pass_inverse

}  // namespace orvane
