#include "ltc_waveform.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// A raised cosine rises from 10 to 90 % over 0.5903 of its length.
constexpr double kRiseShare = 0.59033;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

LtcWaveform::LtcWaveform(int samplingRate, std::int64_t fpsNumerator, std::int64_t fpsDenominator,
                         double peak, double riseSeconds)
    : rate_(samplingRate),
      num_(fpsNumerator),
      den_(fpsDenominator),
      peak_(static_cast<float>(peak)),
      width_(std::max(1e-3, riseSeconds / kRiseShare * samplingRate)) {}

double LtcWaveform::NextFrameStart() const {
    // In integers first, so that hours of frames keep their place.
    return static_cast<double>(frame_ * rate_ * den_ / num_) + shift_;
}

void LtcWaveform::Edge(double at) {
    edges_.push_back(at);
}

void LtcWaveform::AddFrame(const std::array<bool, 80>& bits, bool reverse, std::vector<float>& out,
                           double stretch) {
    const double start = NextFrameStart();
    ++frame_;
    shift_ += stretch;
    const double length = NextFrameStart() - start;
    const double cell = length / 80;
    for (int i = 0; i < 80; ++i) {
        const bool one = bits[static_cast<std::size_t>(reverse ? 79 - i : i)];
        Edge(start + i * cell);
        if (one) {
            Edge(start + (i + 0.5) * cell);
        }
    }
    // Every sample whose edges are known: up to half an edge before the next frame's first.
    Emit(static_cast<std::int64_t>(std::floor(NextFrameStart() - width_ / 2)), out);
}

void LtcWaveform::AddFrameEndingAt(const std::array<bool, 80>& bits, bool reverse, double end,
                                   std::vector<float>& out) {
    const double unstretched = static_cast<double>((frame_ + 1) * rate_ * den_ / num_) + shift_;
    AddFrame(bits, reverse, out, end - unstretched);
}

void LtcWaveform::Finish(std::vector<float>& out) {
    Emit(static_cast<std::int64_t>(std::ceil(NextFrameStart())), out);
}

void LtcWaveform::Emit(std::int64_t upTo, std::vector<float>& out) {
    const double half = width_ / 2;
    for (; next_ < upTo; ++next_) {
        const auto t = static_cast<double>(next_);
        // Edges passed in full change the settled level.
        while (!edges_.empty() && edges_.front() + half <= t) {
            level_ = -level_;
            edges_.pop_front();
        }
        double v = level_;
        float from = level_;
        for (const double e : edges_) {
            if (e - half >= t) {
                break;
            }
            const double x = (t - (e - half)) / width_;  // 0..1 through the edge
            v += -2.0 * from * (0.5 - 0.5 * std::cos(kPi * x));
            from = -from;
        }
        out.push_back(static_cast<float>(v) * peak_);
    }
}

}  // namespace orvane
