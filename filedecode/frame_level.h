// The input's peak level over each frame, for the file decoder's JSON and report.
#pragma once

#include "frame_assembler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane {

// The input's peak per bin of 32 samples, as the bins complete (a PeakTrack's).
class PeakBinner {
  public:
    static constexpr std::int64_t kBin = 32;

    // Samples in 16-bit full scale (floats: 1.0); the peaks of the bins they complete are
    // appended to `done`.
    void Add(const std::int16_t* s, std::size_t n, std::vector<float>& done) {
        AddAll(s, n, 1.0f / 32768, done);
    }
    void Add(const float* s, std::size_t n, std::vector<float>& done) { AddAll(s, n, 1.0f, done); }
    // The peak so far of the bin being filled, and whether it has samples.
    float Partial() const { return current_; }
    bool Filling() const { return fill_ > 0; }

  private:
    // The extremes of p[0] .. p[n - 1], n > 0. With N, n is N: a loop of fixed length, which
    // the compiler lays out as a few vector minimums and maximums (with a run-time length it
    // stayed scalar, a twentieth of the file decoder's time); every bin but a read's first and
    // last is whole.
    template <std::size_t N = 0, typename Sample>
    static void Extremes(const Sample* p, std::size_t n, Sample& low, Sample& high) {
        low = high = p[0];
        for (std::size_t k = 0; k < (N > 0 ? N : n); ++k) {
            low = p[k] < low ? p[k] : low;
            high = p[k] > high ? p[k] : high;
        }
    }

    template <typename Sample>
    void AddAll(const Sample* s, std::size_t n, float scale, std::vector<float>& done) {
        std::size_t i = 0;
        while (i < n) {
            // The rest of the bin being filled.
            const std::size_t take = std::min(n - i, static_cast<std::size_t>(kBin - fill_));
            Sample low;
            Sample high;
            if (take == kBin) {
                Extremes<kBin>(s + i, take, low, high);
            } else {
                Extremes(s + i, take, low, high);
            }
            current_ = std::max({current_, std::abs(static_cast<float>(low) * scale),
                                 std::abs(static_cast<float>(high) * scale)});
            i += take;
            fill_ += static_cast<std::int64_t>(take);
            if (fill_ == kBin) {
                done.push_back(current_);
                fill_ = 0;
                current_ = 0;
            }
        }
    }

    std::int64_t fill_ = 0;  // samples in the bin being filled
    float current_ = 0;      // its peak so far
};

// The input's peak per bin of 32 samples, over the last samples fed: a frame is listed within a
// few frames of its samples (a held frame one frame late), but only after the whole piece of
// input that completes it has been fed, and that piece's peaks are added before it is: at least a
// piece and a frame must be kept. 262144 samples (5.5 s at 48000 Hz) by default, 32 KB a channel,
// so a search of 64 channels, fed pieces of at most half that, stays small.
class PeakTrack {
  public:
    explicit PeakTrack(std::int64_t samplesKept = std::int64_t{1} << 18)
        : binsKept_(std::max<std::int64_t>(1, samplesKept / kBin)) {}

    // Samples in 16-bit full scale (floats: 1.0).
    template <typename Sample>
    void Add(const Sample* s, std::size_t n) {
        done_.clear();
        binner_.Add(s, n, done_);
        AddBins(done_.data(), done_.size(), binner_.Partial(), binner_.Filling());
    }

    // Peak over samples [start, end], dBFS; bins no longer kept count as silence.
    double Dbfs(std::int64_t start, std::int64_t end) const {
        float peak = 0;
        for (std::int64_t b = std::max<std::int64_t>(start / kBin, bins_ - binsKept_);
             b <= end / kBin && b < bins_ + (filling_ ? 1 : 0); ++b) {
            peak = std::max(peak,
                            b == bins_ ? current_ : ring_[static_cast<std::size_t>(b % binsKept_)]);
        }
        return peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -INFINITY;
    }

  private:
    // The peaks of `n` bins completed, then of the bin being filled (`filling`: it has samples).
    void AddBins(const float* peaks, std::size_t n, float partial, bool filling) {
        if (ring_.empty()) {
            ring_.assign(static_cast<std::size_t>(binsKept_), 0.0f);
        }
        for (std::size_t k = 0; k < n; ++k) {
            ring_[static_cast<std::size_t>((bins_ + static_cast<std::int64_t>(k)) % binsKept_)] =
                peaks[k];
        }
        bins_ += static_cast<std::int64_t>(n);
        current_ = partial;
        filling_ = filling;
    }

    static constexpr std::int64_t kBin = PeakBinner::kBin;

    std::int64_t binsKept_;
    PeakBinner binner_;
    std::vector<float> done_;  // the bins one Add completed
    std::vector<float> ring_;
    std::int64_t bins_ = 0;  // bins complete
    float current_ = 0;      // the peak so far of the bin being filled
    bool filling_ = false;   // it has samples
};

// Passes each frame on with its level from `track`.
class LevelingListener final : public FrameListener {
  public:
    LevelingListener(const PeakTrack& track, FrameListener& next) : track_(track), next_(next) {}
    void OnFrame(const LtcFrame& frame) override {
        LtcFrame leveled = frame;
        leveled.levelDbfs = track_.Dbfs(frame.firstSample, frame.lastSample);
        next_.OnFrame(leveled);
    }

  private:
    const PeakTrack& track_;
    FrameListener& next_;
};

}  // namespace orvane
