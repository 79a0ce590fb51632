#include "channel_search.h"

#include "conditioned_capture.h"
#include "frame_level.h"
#include "system_clock.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <variant>
#include "cpu_budget.h"

namespace orvane {

namespace {

struct Recorder final : FrameListener {
    std::vector<LtcFrame>* frames = nullptr;
    void OnFrame(const LtcFrame& frame) override { frames->push_back(frame); }
};

// One channel's decoder, as the single-channel file decoder builds it. A channel is decoded
// from its first block that is not digital silence: the silence before it is fed then (the
// conditioning gives the same whatever the size of the pieces it is fed in), and a channel
// silent throughout (an unused track of a recorder) costs nothing.
struct ChannelDecoder {
    ChannelDecoder(int rate) : decoder({silent, clock}), feeder(decoder, rate) {
        recorder.frames = &result.frames;
        feeder.SetFrameListener(&leveling);
    }

    template <typename Sample>
    void Feed(const Sample* samples, std::size_t count) {
        if (!started) {
            CatchUp<Sample>();
        }
        track.Add(samples, count);
        feeder.Feed(samples, count);
    }

    // The silence skipped so far, fed.
    template <typename Sample>
    void CatchUp() {
        started = true;
        const std::vector<Sample> zeros(std::min<std::int64_t>(silentFrames, 1 << 16), 0);
        for (; silentFrames > 0; silentFrames -= static_cast<std::int64_t>(zeros.size())) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(silentFrames, static_cast<std::int64_t>(zeros.size())));
            track.Add(zeros.data(), n);
            feeder.Feed(zeros.data(), n);
        }
    }

    NoReaderSink silent;
    SystemClock clock;
    LtcReader decoder;
    ConditionedCapture feeder;
    PeakTrack track;
    Recorder recorder;
    LevelingListener leveling{track, recorder};
    ChannelFrames result;
    bool started = false;
    std::int64_t silentFrames = 0;  // digital silence not yet fed
    bool floating = false;          // the file's samples are floats
    bool finished = false;
};

struct Block {
    std::variant<std::vector<std::int16_t>, std::vector<float>> samples;
    std::size_t frames = 0;
    std::uint64_t sounding = 0;  // bit c: channel c has a sample that is not zero
};

// The channels (up to 64) with a sample that is not zero, in one pass over the interleaved
// block: an OR over rows of 16 x channels samples, which vectorises whatever the channel count.
template <typename Sample>
std::uint64_t SoundingChannels(const Sample* samples, std::size_t frames, int channels) {
    using Bits = std::conditional_t<sizeof(Sample) == 2, std::uint16_t, std::uint32_t>;
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t row = 16 * width;
    const std::size_t total = frames * width;
    std::vector<Bits> any(row, 0);
    std::size_t i = 0;
    for (; i + row <= total; i += row) {
        for (std::size_t k = 0; k < row; ++k) {
            Bits b;
            std::memcpy(&b, samples + i + k, sizeof b);
            any[k] |= b;
        }
    }
    for (std::size_t k = 0; i + k < total; ++k) {
        Bits b;
        std::memcpy(&b, samples + i + k, sizeof b);
        any[k] |= b;
    }
    // A float's sign alone is -0.0, silence too.
    constexpr auto kValue =
        static_cast<Bits>(std::is_same_v<Sample, float> ? 0x7fffffffu : 0xffffu);
    std::uint64_t sounding = 0;
    for (std::size_t k = 0; k < row; ++k) {
        if ((any[k] & kValue) != 0) {
            sounding |= std::uint64_t{1} << (k % width);
        }
    }
    return sounding;
}

}  // namespace

struct ChannelSearch::Impl {
    // Each worker takes every block and decodes its own channels (c = worker, worker + workers,
    // ...); a block is freed when the last worker is done with it. At most kQueued blocks wait
    // per worker, so reading never runs far ahead of decoding.
    static constexpr std::size_t kQueued = 3;

    struct Worker {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::shared_ptr<const Block>> queue;
        bool done = false;
        std::thread thread;
    };

    int extraCores = 0;  // taken from the run's budget for workers beyond the first

    Impl(int channels, int rate) : count(channels) {
        for (int c = 0; c < channels; ++c) {
            decoders.push_back(std::make_unique<ChannelDecoder>(rate));
        }
        // The first worker is the caller's core; more come from what the run's budget has free
        // (all the processor's cores for one file, fewer while other files are decoded beside).
        extraCores = CpuBudget::Global().TryTake(channels - 1);
        const int workerCount = 1 + extraCores;
        for (int w = 0; w < workerCount; ++w) {
            workers.push_back(std::make_unique<Worker>());
        }
        for (int w = 0; w < workerCount; ++w) {
            workers[static_cast<std::size_t>(w)]->thread = std::thread([this, w] { Run(w); });
        }
    }

    void Push(std::shared_ptr<const Block> block) {
        for (const auto& w : workers) {
            std::unique_lock lock(w->mutex);
            w->changed.wait(lock, [&] { return w->queue.size() < kQueued; });
            w->queue.push_back(block);
            w->changed.notify_all();
        }
    }

    void Run(int index) {
        Worker& w = *workers[static_cast<std::size_t>(index)];
        std::vector<std::int16_t> wide;
        std::vector<float> floats;
        for (;;) {
            std::shared_ptr<const Block> block;
            {
                std::unique_lock lock(w.mutex);
                w.changed.wait(lock, [&] { return w.done || !w.queue.empty(); });
                if (w.queue.empty()) {
                    return;
                }
                block = std::move(w.queue.front());
                w.queue.pop_front();
                w.changed.notify_all();
            }
            for (int c = index; c < count; c += static_cast<int>(workers.size())) {
                ChannelDecoder& d = *decoders[static_cast<std::size_t>(c)];
                std::visit(
                    [&](const auto& samples) {
                        using Sample = typename std::decay_t<decltype(samples)>::value_type;
                        std::vector<Sample>& one = [&]() -> std::vector<Sample>& {
                            if constexpr (std::is_same_v<Sample, float>) {
                                return floats;
                            } else {
                                return wide;
                            }
                        }();
                        d.floating = std::is_same_v<Sample, float>;
                        if (!d.started && ((block->sounding >> c) & 1) == 0) {
                            d.silentFrames += static_cast<std::int64_t>(block->frames);
                            return;
                        }
                        one.resize(block->frames);
                        for (std::size_t i = 0; i < block->frames; ++i) {
                            one[i] = samples[i * static_cast<std::size_t>(count) +
                                             static_cast<std::size_t>(c)];
                        }
                        d.Feed(one.data(), one.size());
                    },
                    block->samples);
            }
        }
    }

    void Finish() {
        for (const auto& w : workers) {
            {
                std::lock_guard lock(w->mutex);
                w->done = true;
            }
            w->changed.notify_all();
        }
        for (const auto& w : workers) {
            if (w->thread.joinable()) {
                w->thread.join();
            }
        }
        CpuBudget::Global().Give(extraCores);
        extraCores = 0;
        for (int c = 0; c < count; ++c) {
            if (decoders[static_cast<std::size_t>(c)]->started) {
                Complete(c);
            }
        }
    }

    // The channel's decoder ended and its results taken; a channel that was silent throughout
    // is decoded now, for a caller that wants its summary.
    void Complete(int c) {
        ChannelDecoder& d = *decoders[static_cast<std::size_t>(c)];
        if (d.finished) {
            return;
        }
        if (!d.started) {
            if (d.floating) {
                d.CatchUp<float>();
            } else {
                d.CatchUp<std::int16_t>();
            }
        }
        d.finished = true;
        d.feeder.Finish();
        d.result.rateText = RateLabelText(d.decoder.RateEstimate().Shown());
        d.result.threshold = d.decoder.Slicer().Threshold();
        d.result.rejected = d.decoder.Assembler().Rejected();
        d.result.rejectedAt = d.decoder.Assembler().RejectedAt();
    }

    // A block's storage back from the workers, for the reader's next block.
    template <typename Sample>
    void Recycle(std::vector<Sample>&& samples) {
        std::lock_guard lock(spareMutex);
        if constexpr (std::is_same_v<Sample, float>) {
            spareFloats.push_back(std::move(samples));
        } else {
            spareWide.push_back(std::move(samples));
        }
    }

    template <typename Sample>
    std::vector<Sample> Spare() {
        std::lock_guard lock(spareMutex);
        auto& spare = [&]() -> std::vector<std::vector<Sample>>& {
            if constexpr (std::is_same_v<Sample, float>) {
                return spareFloats;
            } else {
                return spareWide;
            }
        }();
        if (spare.empty()) {
            return {};
        }
        std::vector<Sample> samples = std::move(spare.back());
        spare.pop_back();
        return samples;
    }

    template <typename Sample>
    void Push(std::vector<Sample> samples, std::size_t frames) {
        // The last worker to let go of the block hands its storage back.
        const std::uint64_t sounding = SoundingChannels(samples.data(), frames, count);
        auto* block = new Block{std::move(samples), frames, sounding};
        Push(std::shared_ptr<Block>(block, [this](Block* b) {
            std::visit([this](auto& v) { this->Recycle(std::move(v)); }, b->samples);
            delete b;
        }));
    }

    int count;
    std::vector<std::unique_ptr<ChannelDecoder>> decoders;
    std::vector<std::unique_ptr<Worker>> workers;
    bool finished = false;
    std::mutex spareMutex;
    std::vector<std::vector<std::int16_t>> spareWide;
    std::vector<std::vector<float>> spareFloats;
};

ChannelSearch::ChannelSearch(int channels, int samplingRate)
    : impl_(std::make_unique<Impl>(channels, samplingRate)) {}

ChannelSearch::~ChannelSearch() {
    if (!impl_->finished) {
        Finish();
    }
}

void ChannelSearch::Feed(std::vector<std::int16_t> block, std::size_t frames) {
    impl_->Push(std::move(block), frames);
}

void ChannelSearch::Feed(std::vector<float> block, std::size_t frames) {
    impl_->Push(std::move(block), frames);
}

std::vector<std::int16_t> ChannelSearch::SpareWide() {
    return impl_->Spare<std::int16_t>();
}

std::vector<float> ChannelSearch::SpareFloats() {
    return impl_->Spare<float>();
}

void ChannelSearch::Finish() {
    impl_->Finish();
    impl_->finished = true;
}

std::size_t ChannelSearch::FrameCount(int channel) const {
    return impl_->decoders[static_cast<std::size_t>(channel)]->result.frames.size();
}

const ChannelFrames& ChannelSearch::Result(int channel) {
    impl_->Complete(channel);
    return impl_->decoders[static_cast<std::size_t>(channel)]->result;
}

}  // namespace orvane
