// A sound file read a few blocks ahead on a thread of its own, while the caller works on the
// block before: reading (the kernel copying the file's pages) took a tenth of a decode's wall
// time on one thread, and on a second core it overlaps the caller's work. Whatever can be
// measured from the samples alone is measured there too, beside each block, and work the caller
// posts (what follows its own work on a block) runs there between the reads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

// Blocks of one channel taken from interleaved reads, in order, each with an `Extra` that
// `measure` fills from its samples on the reader's thread.
template <typename Sample, typename Extra>
class ReadAhead {
  public:
    // `read(buffer, frames)` reads up to `frames` sample frames of `channels` interleaved samples
    // and returns how many it read (0 or less at the end or on an error), as sf_readf_* do. The
    // channel `pick` (from 0) of each frame is kept.
    using Read = std::function<std::int64_t(Sample*, std::int64_t)>;
    using Measure = std::function<void(const Sample*, std::size_t, Extra&)>;

    ReadAhead(Read read, Measure measure, std::size_t blockFrames, std::size_t channels,
              std::size_t pick)
        : read_(std::move(read)),
          measure_(std::move(measure)),
          blockFrames_(blockFrames),
          channels_(channels),
          pick_(pick) {
        for (Slot& s : slots_) {
            s.samples.resize(blockFrames_ * channels_);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct Block {
        const Sample* samples = nullptr;
        std::size_t frames = 0;
        const Extra* extra = nullptr;
    };

    // Work for the reader's thread, done in the order posted, before it reads further ahead and
    // after the reads end: what follows the caller's own work on each block can run beside it.
    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
            ++posted_;
        }
        changed_.notify_all();
    }
    // Waits until the work posted so far is done.
    void Drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ == posted_; });
    }

    // The next block (valid until the next call); 0 frames at the end. The reads end at the first
    // that returns 0 or less.
    Block Next() {
        std::unique_lock lock(mutex_);
        if (handedOut_) {
            // The block handed out last is done with: its slot may be read into again.
            slots_[next_].full = false;
            next_ = (next_ + 1) % kSlots;
            handedOut_ = false;
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return slots_[next_].full || ended_ == next_; });
        const Slot& s = slots_[next_];
        if (!s.full) {
            return {};
        }
        handedOut_ = true;
        return {s.samples.data(), s.frames, &s.extra};
    }

  private:
    // Three slots: one being decoded, one ready, one being read.
    static constexpr std::size_t kSlots = 3;
    static constexpr std::size_t kNotEnded = kSlots;

    struct Slot {
        std::vector<Sample> samples;
        std::size_t frames = 0;
        Extra extra;
        bool full = false;
    };

    void Run() {
        bool reading = true;
        for (std::size_t k = 0;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this, k, reading] {
                    return stop_ || !work_.empty() || (reading && !slots_[k].full);
                });
                if (!work_.empty()) {
                    work = std::move(work_.front());
                    work_.pop_front();
                } else if (stop_) {
                    return;
                }
            }
            if (work) {
                work();
                {
                    std::lock_guard lock(mutex_);
                    ++done_;
                }
                changed_.notify_all();
                continue;
            }
            // The slot is the reader's until it is marked full.
            Slot& s = slots_[k];
            const std::int64_t got =
                read_(s.samples.data(), static_cast<std::int64_t>(blockFrames_));
            const std::size_t frames = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (channels_ > 1) {
                for (std::size_t i = 0; i < frames; ++i) {
                    s.samples[i] = s.samples[i * channels_ + pick_];
                }
            }
            if (frames > 0) {
                measure_(s.samples.data(), frames, s.extra);
            }
            {
                std::lock_guard lock(mutex_);
                if (frames == 0) {
                    ended_ = k;
                    reading = false;  // the thread stays for the work still to come
                } else {
                    s.frames = frames;
                    s.full = true;
                    k = (k + 1) % kSlots;
                }
            }
            changed_.notify_all();
        }
    }

    Read read_;
    Measure measure_;  // the reader's
    const std::size_t blockFrames_;
    const std::size_t channels_;
    const std::size_t pick_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kSlots];
    std::size_t next_ = 0;           // the slot handed out next (or now, while handedOut_)
    bool handedOut_ = false;         // the caller holds slots_[next_]
    std::size_t ended_ = kNotEnded;  // the slot the reads ended at
    bool stop_ = false;
    std::deque<std::function<void()>> work_;
    std::uint64_t posted_ = 0;  // pieces of work posted, and done
    std::uint64_t done_ = 0;
    std::thread thread_;  // last: started once everything above is set up
};

}  // namespace orvane
