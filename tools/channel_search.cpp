#include "channel_search.h"

#include "conditioned_capture.h"
#include "frame_level.h"
#include "system_clock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace orvane {

namespace {

struct Recorder final : FrameListener {
    std::vector<ChannelFrames::Frame>* frames = nullptr;
    const PeakTrack* track = nullptr;
    void OnFrame(const DecodedTimecode& tc, std::int64_t start, std::int64_t end) override {
        frames->push_back({tc, start, end, track->Dbfs(start, end)});
    }
};

// One channel's decoder, as the single-channel file decoder builds it.
struct ChannelDecoder {
    ChannelDecoder(int rate) : decoder({silent, silent, silent, clock}), feeder(decoder, rate) {
        recorder.frames = &result.frames;
        recorder.track = &track;
        feeder.SetFrameListener(&recorder);
    }
    SilentHost silent;
    SystemClock clock;
    LtcDecoder decoder;
    ConditionedCapture feeder;
    PeakTrack track;
    Recorder recorder;
    ChannelFrames result;
};

struct Block {
    std::variant<std::vector<std::int16_t>, std::vector<float>> samples;
    std::size_t frames = 0;
};

}  // namespace

struct ChannelSearch::Impl {
    // Each worker takes every block and decodes its own channels (c = worker, worker + workers,
    // ...); a block is freed when the last worker is done with it. At most kQueued blocks wait
    // per worker, so reading never runs far ahead of decoding.
    static constexpr std::size_t kQueued = 4;

    struct Worker {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::shared_ptr<const Block>> queue;
        bool done = false;
        std::thread thread;
    };

    Impl(int channels, int rate) : count(channels) {
        for (int c = 0; c < channels; ++c) {
            decoders.push_back(std::make_unique<ChannelDecoder>(rate));
        }
        const int workerCount =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, channels);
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
                        one.resize(block->frames);
                        for (std::size_t i = 0; i < block->frames; ++i) {
                            one[i] = samples[i * static_cast<std::size_t>(count) +
                                             static_cast<std::size_t>(c)];
                        }
                        d.track.Add(one.data(), one.size());
                        d.feeder.Feed(one.data(), one.size());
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
        for (const auto& d : decoders) {
            d->feeder.Finish();
            d->result.rateText = d->decoder.Texts().rate;
            d->result.threshold = d->decoder.Slicer().Threshold();
            d->result.rejected = d->decoder.Assembler().Rejected();
            d->result.rejectedAt = d->decoder.Assembler().RejectedAt();
        }
    }

    int count;
    std::vector<std::unique_ptr<ChannelDecoder>> decoders;
    std::vector<std::unique_ptr<Worker>> workers;
    bool finished = false;
};

ChannelSearch::ChannelSearch(int channels, int samplingRate)
    : impl_(std::make_unique<Impl>(channels, samplingRate)) {}

ChannelSearch::~ChannelSearch() {
    if (!impl_->finished) {
        Finish();
    }
}

void ChannelSearch::Feed(std::vector<std::int16_t> block, std::size_t frames) {
    auto b = std::make_shared<Block>();
    b->samples = std::move(block);
    b->frames = frames;
    impl_->Push(std::move(b));
}

void ChannelSearch::Feed(std::vector<float> block, std::size_t frames) {
    auto b = std::make_shared<Block>();
    b->samples = std::move(block);
    b->frames = frames;
    impl_->Push(std::move(b));
}

void ChannelSearch::Finish() {
    impl_->Finish();
    impl_->finished = true;
}

const ChannelFrames& ChannelSearch::Result(int channel) const {
    return impl_->decoders[static_cast<std::size_t>(channel)]->result;
}

}  // namespace orvane
