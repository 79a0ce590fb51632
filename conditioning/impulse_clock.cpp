#include "impulse_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

// An impulse stands out above this share of the largest sample of the search: at a camera's
// noisiest (noise a sixth of the impulse) the noise's own peaks reach about 0.45 of the largest
// and the impulses 0.6 to 1 (less where an impulse falls between two samples, which the chain
// then skips).
constexpr double kStandsOut = 0.55;
// A change read below this share of the impulses' size is no impulse: the impulses read 0.64 (an
// impulse halfway between samples, read at its instant) to 1, noise at a camera's noisiest a
// sixth; two such readings in a row end the signal.
constexpr double kWeak = 0.35;
// The clock moves half the way to an impulse's measured instant, and the half cell a twentieth
// of its error per half cell: a generator 0.5 % slow is caught within about twenty changes.
constexpr double kPhaseGain = 0.5;
constexpr double kPeriodGain = 0.05;
// Intervals of the chain within this of a whole multiple of the half cell (samples): an
// impulse's peak sample is its instant to within half a sample either way.
constexpr double kSpacingTolerance = 1.25;
// How wide an impulse is: the smaller of the samples beside its peak, over the peak, averaged
// over the chain. A band-limited impulse's flanks reach the samples beside it: a camera's
// impulses 0.15-0.17, and behind a low-pass at 16000, 12000, 8000 Hz (48000 Hz) 0.15-0.16,
// 0.25-0.28, 0.48-0.50. A high-pass of edges that sit on whole samples makes spikes that rise
// within a sample (0.02-0.04), which the clock reads poorly where the cell is not a whole number
// of samples (the spike steps a sample at a time); ringing after each spike mostly puts the ring's
// own lobes beside the peaks (0.68-0.84), which the clock also reads poorly. Clean, both read
// fully summed back into steps. Noise widens such spikes into the band (at 14 to 20 dB SNR),
// where the sum drifts with the noise and the clock reads them far better.
constexpr double kNarrowest = 0.08;
constexpr double kWidest = 0.6;
// The clock reads each impulse at one instant, so an impulse must be over well before the next
// half cell. The samples an impulse spans at a third of its peak or more, over the half cell:
// a camera's impulses behind a low-pass down to 8000 Hz 0.12-0.38 (48000, 44100 and 96000 Hz,
// 23.976 to 29.97 fps), an overdriven AC-coupled capture's spikes at 22050 Hz 0.49-0.55, which
// summed into steps read fully.
constexpr double kLongestSpan = 0.45;

}  // namespace

void ImpulseClock::Reset() {
    locked_ = false;
    pending_ = false;
    count_ = 0;
    peak_ = 0;
}

double ImpulseClock::Read(const Samples& x, double t) const {
    // Cubic (Catmull-Rom) interpolation between the samples around t.
    const auto i = static_cast<std::int64_t>(std::floor(t));
    const double f = t - static_cast<double>(i);
    const double p0 = x(i - 1);
    const double p1 = x(i);
    const double p2 = x(i + 1);
    const double p3 = x(i + 2);
    return p1 + 0.5 * f *
                    (p2 - p0 + f * (2 * p0 - 5 * p1 + 4 * p2 - p3 + f * (3 * (p1 - p2) + p3 - p0)));
}

bool ImpulseClock::Search(const Samples& x, std::int64_t from, std::int64_t to,
                          bool bandLimitedOnly) {
    if (locked_ || to - from < 3) {
        return false;
    }
    std::int32_t peak = 0;
    for (std::int64_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(x(i)));
    }
    const auto level = static_cast<std::int32_t>(kStandsOut * std::max(peak, peak_));
    peak_ = peak;
    if (level <= 0) {
        return false;
    }
    // Local peaks beyond the level; the last sample waits for the next search.
    for (std::int64_t i = from - 1; i < to - 1; ++i) {
        const std::int32_t v = std::abs(x(i));
        if (v < level || v < std::abs(x(i - 1)) || v <= std::abs(x(i + 1))) {
            continue;
        }
        // (The samples beside it are read now: the chain reaches further back than the input
        // kept.)
        const double width =
            std::min(std::abs(x(i - 1)), std::abs(x(i + 1))) / static_cast<double>(v);
        // How many samples it spans at a third of its peak or more, up to three each side.
        const std::int32_t sign = x(i) > 0 ? 1 : -1;
        int span = 1;
        for (int k = 1; k <= 3 && sign * x(i + k) * 3 >= v; ++k) {
            ++span;
        }
        for (int k = 1; k <= 3 && sign * x(i - k) * 3 >= v; ++k) {
            ++span;
        }
        if (count_ > 0 && i - candidates_[count_ - 1].at <= 3) {
            // The same impulse's other half, or its ringing: the larger counts.
            if (v > std::abs(candidates_[count_ - 1].value)) {
                candidates_[count_ - 1] = {i, x(i), width, span};
            }
            continue;
        }
        if (count_ == kChain) {
            std::copy(candidates_.begin() + 1, candidates_.end(), candidates_.begin());
            --count_;
        }
        candidates_[count_++] = {i, x(i), width, span};
    }
    if (count_ < kChain) {
        return false;
    }
    // The chain: alternating in sign throughout, spaced by whole multiples of one interval,
    // with both single and double intervals (a chain of only one kind could be half cells or
    // whole ones).
    std::int64_t shortest = INT64_MAX;
    for (std::size_t k = 1; k < kChain; ++k) {
        if ((candidates_[k].value > 0) == (candidates_[k - 1].value > 0)) {
            return false;
        }
        shortest = std::min(shortest, candidates_[k].at - candidates_[k - 1].at);
    }
    if (shortest < 4 || shortest > kLongestHalfCell) {
        return false;
    }
    double spans = 0;
    std::int64_t halves = 0;
    bool single = false;
    bool twice = false;
    for (std::size_t k = 1; k < kChain; ++k) {
        const std::int64_t d = candidates_[k].at - candidates_[k - 1].at;
        const std::int64_t m = (2 * d + shortest) / (2 * shortest);
        if (m > 4) {
            return false;
        }
        single = single || m == 1;
        twice = twice || m == 2;
        spans += static_cast<double>(d);
        halves += m;
    }
    const double half = spans / static_cast<double>(halves);
    double size = 0;
    for (std::size_t k = 1; k < kChain; ++k) {
        const double d = static_cast<double>(candidates_[k].at - candidates_[k - 1].at);
        if (std::abs(d - std::round(d / half) * half) > kSpacingTolerance) {
            return false;
        }
        size += std::abs(candidates_[k].value);
    }
    if (!single || !twice) {
        return false;
    }
    if (bandLimitedOnly) {
        double width = 0;
        double span = 0;
        for (const Candidate& c : candidates_) {
            width += c.width;
            span += c.span;
        }
        width /= static_cast<double>(kChain);
        span /= static_cast<double>(kChain);
        if (width < kNarrowest || width > kWidest || span > kLongestSpan * half) {
            return false;
        }
    }
    const Candidate& last = candidates_[kChain - 1];
    locked_ = true;
    pending_ = false;
    at_ = static_cast<double>(last.at);
    half_ = half;
    foundHalf_ = half;
    sign_ = last.value > 0 ? 1 : -1;
    // The chain's peaks are the impulses read at their best, noise added where it helped.
    size_ = 0.8 * size / static_cast<double>(kChain - 1);
    count_ = 0;
    return true;
}

std::size_t ImpulseClock::Follow(const Samples& x, std::int64_t available, Change* out,
                                 std::size_t capacity) {
    std::size_t written = 0;
    while (locked_ && written + 2 <= capacity) {
        // The readings reach two samples past the last instant weighed.
        if (at_ + kAhead * half_ + 4 >= static_cast<double>(available)) {
            break;
        }
        // The changes of the next kAhead half cells, as likely as they come: each reading is the
        // impulse's size with its sign where the changes put one, nothing elsewhere, plus noise.
        // The pattern closest to the readings (the largest sum of the readings at its changes,
        // signed, less half the size for each) decides the next change only.
        const int sign = -sign_;
        std::array<double, kAhead> readings{};
        for (int k = 0; k < kAhead; ++k) {
            readings[static_cast<std::size_t>(k)] = sign * Read(x, at_ + (k + 1) * half_);
        }
        double best = -1e300;
        int first = 1;
        for (unsigned pattern = 1; pattern < (1u << kAhead); ++pattern) {
            // No two half cells in a row without a change, counting the one the clock stands at.
            if ((((pattern << 1) | 1u) | pattern | ~((1u << kAhead) - 1)) != ~0u) {
                continue;
            }
            double score = 0;
            int s = 1;
            for (int k = 0; k < kAhead; ++k) {
                if ((pattern >> k) & 1u) {
                    score += s * readings[static_cast<std::size_t>(k)] - size_ / 2;
                    s = -s;
                }
            }
            if (score > best) {
                best = score;
                first = (pattern & 1u) != 0 ? 1 : 2;
            }
        }
        const double t = at_ + first * half_;
        const double centre = readings[static_cast<std::size_t>(first - 1)];
        const double before = sign * Read(x, t - 1);
        const double after = sign * Read(x, t + 1);
        const bool weak = centre < kWeak * size_;
        double instant = t;
        if (!weak) {
            // The vertex of the parabola through the three readings: the impulse's instant.
            const double curve = before - 2 * centre + after;
            const double error =
                curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
            instant = t + kPhaseGain * error;
            half_ += kPeriodGain * error / first;
            size_ += (centre - size_) / 16;
        }
        at_ = instant;
        sign_ = sign;
        const Change change{static_cast<std::int64_t>(std::llround(instant)), sign > 0 ? 1 : 0};
        if (weak) {
            if (pending_) {
                // Two in a row: the signal ended at the first.
                locked_ = false;
                pending_ = false;
                lostAt_ = held_.at;
                break;
            }
            pending_ = true;
            held_ = change;
            continue;
        }
        if (pending_) {
            out[written++] = held_;
            pending_ = false;
        }
        out[written++] = change;
        if (std::abs(half_ - foundHalf_) > 0.15 * foundHalf_) {
            // The clock ran away from the cell it was found at: no longer this signal.
            locked_ = false;
            lostAt_ = change.at + 1;
        }
    }
    return written;
}

}  // namespace orvane
