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
// correlation from one sample to the next (its "mean frequency") lies near half the bit rate
// (see kLowMeanFrequencyHz). For such a line a family of inverses is fitted, each by least
// squares to the inverse response from 0.2 to 1.2 times the bit rate (and to nothing above 1.6;
// a ridge keeps the weights small, so the steeper inverses depart from the exact one by a few
// dB): of Butterworth low-passes of orders 3 to 8 at 0.6 to 0.9 of the bit rate, alone or behind
// a 4th-order high-pass at 0.1 to 0.2 of it (a band-pass), for a line at 24, 25 or 30 frames a
// second. Each is run over the line's first stretch, and the one whose output is most nearly of
// two levels (the constant modulus dispersion E[(y^2 - 1)^2] at unit power: 0 for a square wave,
// 0.5 for a sine) is kept where it is far more so than the line itself. Picked once when a
// signal starts, it reads the line from its second frame on.
//
// On variations of the lines (24 to 30 fps, 44100 and 48000 Hz, low-passes at 0.68 to 0.8 of the
// bit rate of orders 4 to 6, band-passes with their high-pass at 0.13 to 0.15 and low-pass at 0.9
// to 0.95, two seeds each) the pick read 89-100 % of the frames of each, where the adaptive fit
// alone read none of five low-passes. Lines at 0.7 of the bit rate of order 7, and at 0.65 of
// order 6, stay unread (as by libltc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

namespace low_pass_inverse {

// Mean frequency under which a line is taken for one low-passed near the bit rate, in Hz: 0.6 of
// the fastest bit rate (30 fps). Lines at 0.7 of the bit rate lie at 0.50-0.57 of theirs, clean
// lines above 1.5, lines through two-pole filters (a recorder's) from 0.64 up; band-passes at 0.9
// of the bit rate and lines whose bits are mostly zeros reach down to 0.46. No wide margin: it
// only spares the others the search, and the dispersion decides.
constexpr double kLowMeanFrequencyHz = 0.6 * 80 * 30;
// And over which it must lie: an LTC line's power lies at or above half its bit rate (959 Hz at
// 23.976 fps; lines low-passed at 0.65 to 0.8 of it came to 950-1370 Hz), so a mean frequency
// far under that is the power of mains hum or low-frequency noise (hum at 0 dB: 100-410 Hz),
// which no inverse of a low-pass is for (on one such line an inverse cost a frame in a hundred
// and made one up).
constexpr double kLowestMeanFrequencyHz = 0.35 * 80 * 24;

// The mean frequency, in cycles per sample, of a signal whose sums of x[i]^2 and x[i] x[i - 1]
// are `squareSum` and `lagSum`.
double MeanFrequency(double squareSum, double lagSum);

// The least-squares inverse of a Butterworth low-pass of `order` cutting off at `cutoff` times
// the bit rate (a bit cell of `cell` samples), `taps` long, delaying by taps / 2; weights oldest
// input first.
std::vector<double> Design(double cell, int taps, int order, double cutoff, double highPass = 0);

// The constant modulus dispersion of `weights` (oldest input first) run over x[0..n), taken at
// every `stride`th output: x holds weights.size() - 1 samples before it.
double Dispersion(const std::vector<double>& weights, const std::int32_t* x, std::size_t n,
                  std::size_t stride = 1);

struct Inverse {
    std::vector<double> weights;  // oldest input first, three cells long, at unit gain
    double cell;                  // the bit cell it was designed for, in samples
    double cutoffHz = 0;          // the low-pass it undoes cuts off here, as the pick judged
};

// The inverse whose output over x[0..n) is far nearer two levels than x itself, if one is, for a
// line at 24, 25 or 30 frames a second (23.976 and 29.97 lie within 0.1 % of them) sampled at
// `samplingRate`: the cell is not known yet, since the slicer cannot measure it on such a line.
// x holds kReach samples before it.
std::optional<Inverse> Pick(const std::int32_t* x, std::size_t n, int samplingRate);
// The filter's length for a cell: three cells.
int TapsFor(double cell);
constexpr int kReach = 127;  // the longest filter's reach back, less one

}  // namespace low_pass_inverse

}  // namespace orvane
