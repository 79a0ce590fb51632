#include "frame_follower.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

constexpr double kBend = 0.02;  // of a frame's length, each way, to stay on the told time

}  // namespace

FrameFollower::FrameFollower(int samplingRate, double peak, double riseSeconds)
    : rate_(samplingRate), peak_(peak), rise_(riseSeconds) {}

void FrameFollower::SetLock(const FollowLock& lock) {
    std::lock_guard<std::mutex> guard(mutex_);
    told_ = lock;
}

void FrameFollower::Stop() {
    std::lock_guard<std::mutex> guard(mutex_);
    told_.reset();
}

// A run starts on the first told frame boundary at or after stream sample `from`.
void FrameFollower::Start(const FollowLock& lock, double from) {
    const double heard = static_cast<double>(firstHeard_) +
                         (from - static_cast<double>(position_)) * nanosPerSample_;
    const double k =
        std::ceil((heard - static_cast<double>(lock.startNanos)) / lock.periodNanos - 1e-9);
    const double boundary = static_cast<double>(lock.startNanos) + k * lock.periodNanos;
    origin_ =
        static_cast<std::int64_t>(std::ceil(from + (boundary - heard) / nanosPerSample_ - 1e-9));
    const RateFraction fps = ExactRate(lock.rate);
    wave_.emplace(rate_, fps.numerator, fps.denominator, peak_, rise_);
    runRate_ = lock.rate;
    runForward_ = lock.forward;
    ending_ = false;
    first_ = true;
    pending_.clear();
    pendingAt_ = origin_;
}

// The run's next frame, placed on the told time; or its end, when there is none to follow or it
// runs at another rate or the other way.
void FrameFollower::AddFrame(const std::optional<FollowLock>& lock) {
    if (!lock || lock->rate != runRate_ || lock->forward != runForward_) {
        wave_->Finish(pending_);
        ending_ = true;
        return;
    }
    const double start = static_cast<double>(origin_) + wave_->NextFrameStart();
    const double heard = static_cast<double>(firstHeard_) +
                         (start - static_cast<double>(position_)) * nanosPerSample_;
    const double told = (heard - static_cast<double>(lock->startNanos)) / lock->periodNanos;
    const auto k = static_cast<std::int64_t>(std::llround(told));
    const int fps = FramesPerSecond(lock->rate);
    const Timecode due = Step(lock->content.time, fps, lock->forward ? k : -k);
    // Where the told frame k ends, in the stream's samples.
    const double end = start + (static_cast<double>(lock->startNanos) +
                                static_cast<double>(k + 1) * lock->periodNanos - heard) /
                                   nanosPerSample_;
    const double nominal = lock->periodNanos / nanosPerSample_;
    double length = end - start;
    if (!first_ && due == next_) {
        length = std::clamp(length, nominal * (1 - kBend), nominal * (1 + kBend));
    } else {
        next_ = due;
        length = std::clamp(length, nominal / 2, nominal * 1.5);
    }
    first_ = false;
    FrameContent content = lock->content;
    content.time = next_;
    wave_->AddFrameEndingAt(FrameBits(content, lock->rate), !lock->forward,
                            start + length - static_cast<double>(origin_), pending_);
    next_ = Step(next_, fps, lock->forward ? 1 : -1);
}

void FrameFollower::Fill(float* out, std::size_t n, std::int64_t firstHeardNanos,
                         double nanosPerSample) {
    firstHeard_ = firstHeardNanos;
    nanosPerSample_ = nanosPerSample;
    {
        std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
        if (guard.owns_lock()) {
            lock_ = told_;
        }
    }
    const std::int64_t end = position_ + static_cast<std::int64_t>(n);
    std::int64_t at = position_;
    while (at < end) {
        if (!wave_) {
            if (!lock_) {
                break;
            }
            Start(*lock_, static_cast<double>(at));
            if (origin_ >= end) {
                wave_.reset();  // it starts in a later block
                break;
            }
            for (; at < origin_; ++at) {
                out[at - position_] = 0.0f;
            }
        }
        // The run's samples up to the block's end, as far as there are any.
        while (!ending_ && pendingAt_ + static_cast<std::int64_t>(pending_.size()) < end) {
            AddFrame(lock_);
        }
        const std::int64_t made = pendingAt_ + static_cast<std::int64_t>(pending_.size());
        const std::int64_t upTo = std::min(end, made);
        if (upTo > at) {
            std::memcpy(out + (at - position_), pending_.data() + (at - pendingAt_),
                        static_cast<std::size_t>(upTo - at) * sizeof(float));
            at = upTo;
        }
        if (ending_ && at >= made) {
            wave_.reset();  // the run is over: silence, or the next run
            continue;
        }
        // Samples handed out are dropped, once they are many.
        const std::int64_t used = at - pendingAt_;
        if (used > 1 << 14) {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
            pendingAt_ = at;
        }
    }
    std::fill(out + (at - position_), out + n, 0.0f);
    position_ = end;
}

}  // namespace orvane
