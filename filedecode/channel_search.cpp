#include "channel_search.h"

#include "conditioned_capture.h"
#include "frame_level.h"
#include "ltc_signature.h"
#include "system_clock.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <variant>
#include "cpu_budget.h"
#include "lone_frame_filter.h"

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
    ChannelDecoder(int rate) : samplingRate(rate), decoder({silent, clock}), feeder(decoder, rate) {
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
        while (silentFrames > 0) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(silentFrames, static_cast<std::int64_t>(zeros.size())));
            silentFrames -= static_cast<std::int64_t>(n);
            track.Add(zeros.data(), n);
            feeder.Feed(zeros.data(), n);
        }
    }

    int samplingRate;
    NoReaderSink silent;
    SystemClock clock;
    LtcReader decoder;
    ConditionedCapture feeder;
    PeakTrack track;
    Recorder recorder;
    LoneFrameFilter lone{recorder, samplingRate};
    LevelingListener leveling{track, lone};
    ChannelFrames result;
    bool started = false;
    std::int64_t silentFrames = 0;  // digital silence, or sound without LTC, not yet fed
    // Sound without LTC's signature is not decoded: the blocks of the last two and a half
    // seconds before the one that shows it are kept (the signature takes three asks three
    // quarters of a second apart), so that LTC starting in them is decoded whole.
    std::deque<std::shared_ptr<const struct Block>> before;
    std::int64_t beforeFrames = 0;
    bool skippedSound = false;      // sound was passed by as no LTC
    std::int64_t position = 0;      // samples of the channel taken so far
    std::int64_t decodedFrom = -1;  // where its decoding began; -1 before
    bool skippedBefore = false;     // sound was passed by before that
    std::int64_t firstShown = -1;   // where a window first showed LTC's signature
    // A channel started by the signature decodes this many samples more before it must have
    // given a frame; then it waits `wait` samples before the signature is asked again.
    std::int64_t trial = 0;
    std::int64_t wait = 0;
    std::int64_t backoff = 0;
    std::int64_t untilAsk = 0;  // samples into the next block where the signature is asked next
    int shownInRow = 0;         // windows in a row that showed it
    bool floating = false;      // the file's samples are floats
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
    // Workers at most: most channels of a file are asked for LTC's signature, not decoded, and
    // waking a worker for each of them at every block cost more than their work.
    static constexpr int kMostWorkers = 4;
    // A channel started by LTC's signature must give a frame within this many seconds (clean
    // LTC gives one within a tenth of a second, LTC in noise within a second).
    static constexpr std::int64_t kTrialSeconds = 3;
    int rate;
    LtcSignature signature;
    bool useSignature = true;  // off: every sounding channel is decoded

    Impl(int channels, int samplingRate)
        : rate(samplingRate), signature(samplingRate), count(channels) {
        for (int c = 0; c < channels; ++c) {
            decoders.push_back(std::make_unique<ChannelDecoder>(samplingRate));
        }
        // The first worker is the caller's core; more come from what the run's budget has free
        // (all the processor's cores for one file, fewer while other files are decoded beside).
        extraCores = CpuBudget::Global().TryTake(std::min(channels, kMostWorkers) - 1);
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
                Take(*decoders[static_cast<std::size_t>(c)], block, c);
            }
        }
    }

    // Channel c's samples of `block`, fed to its decoder.
    void FeedChannel(ChannelDecoder& d, const Block& block, int c) {
        std::visit(
            [&](const auto& samples) {
                using Sample = typename std::decay_t<decltype(samples)>::value_type;
                thread_local std::vector<Sample> one;
                one.resize(block.frames);
                for (std::size_t i = 0; i < block.frames; ++i) {
                    one[i] =
                        samples[i * static_cast<std::size_t>(count) + static_cast<std::size_t>(c)];
                }
                d.Feed(one.data(), one.size());
            },
            block.samples);
    }

    // Whether LTC's signature shows in channel c of `block`: a window of a 32nd of a second in
    // every kAskEvery (three quarters of a second) is asked, and kShownInRow in a row must show it
    // (LTC shows it in nine windows of ten, program audio in one of twenty-five at most). The
    // windows run on across blocks, whatever their size.
    static constexpr std::int64_t kAskEvery = 24;
    static constexpr int kShownInRow = 3;
    bool ShowsLtc(ChannelDecoder& d, const Block& block, int c) const {
        const auto window = std::max<std::int64_t>(64, rate / 32);
        const auto frames = static_cast<std::int64_t>(block.frames);
        return std::visit(
            [&](const auto& samples) {
                bool shows = false;
                for (; d.untilAsk + window <= frames; d.untilAsk += kAskEvery * window) {
                    const auto at = static_cast<std::size_t>(d.untilAsk);
                    if (!signature.Test(samples.data() + at * static_cast<std::size_t>(count) +
                                            static_cast<std::size_t>(c),
                                        static_cast<std::size_t>(window),
                                        static_cast<std::size_t>(count))) {
                        d.shownInRow = 0;
                    } else {
                        if (d.firstShown < 0) {
                            d.firstShown = d.position - frames + d.untilAsk;
                        }
                        shows = shows || ++d.shownInRow >= kShownInRow;
                    }
                }
                // A window that would straddle the blocks is asked at the next one's start.
                d.untilAsk = std::max<std::int64_t>(0, d.untilAsk - frames);
                return shows;
            },
            block.samples);
    }

    void Take(ChannelDecoder& d, const std::shared_ptr<const Block>& block, int c) {
        d.floating = std::holds_alternative<std::vector<float>>(block->samples);
        const auto frames = static_cast<std::int64_t>(block->frames);
        d.position += frames;
        if (!d.started) {
            // Digital silence, or sound that is not LTC: counted, to be fed as silence if LTC
            // comes later, and otherwise costing next to nothing.
            const bool sounding = ((block->sounding >> c) & 1) != 0;
            if (!sounding || (useSignature && (d.wait > 0 || !ShowsLtc(d, *block, c)))) {
                d.wait = std::max<std::int64_t>(0, d.wait - frames);
                // Kept a while, then counted as silence to be fed if LTC comes later; sound so
                // passed by is what a decoding started later may have missed.
                d.before.push_back(block);
                d.beforeFrames += frames;
                // Longer than the asks in a row the signature takes.
                const std::int64_t keep = (kShownInRow * kAskEvery + 8) * rate / 32;
                while (d.beforeFrames - static_cast<std::int64_t>(d.before.front()->frames) >=
                       keep) {
                    const Block& old = *d.before.front();
                    d.skippedSound = d.skippedSound || ((old.sounding >> c) & 1) != 0;
                    d.beforeFrames -= static_cast<std::int64_t>(old.frames);
                    d.silentFrames += static_cast<std::int64_t>(old.frames);
                    d.before.pop_front();
                }
                return;
            }
            // LTC's signature (or sound, when every sounding channel is decoded): decoded from
            // the blocks kept on, then this one.
            if (d.decodedFrom < 0) {
                d.decodedFrom = d.position - frames - d.beforeFrames;
                d.skippedBefore = d.skippedSound;
            }
            if (d.floating) {
                d.CatchUp<float>();
            } else {
                d.CatchUp<std::int16_t>();
            }
            for (const auto& kept : d.before) {
                FeedChannel(d, *kept, c);
            }
            d.before.clear();
            d.beforeFrames = 0;
            d.trial = useSignature ? kTrialSeconds * rate : 0;
        }
        FeedChannel(d, *block, c);
        if (d.trial > 0) {
            d.trial -= frames;
            // A frame, or one that failed the checks (filtered LTC the conditioning is still
            // adapting to): LTC indeed, decoded to the end.
            if (!d.result.frames.empty() || d.decoder.Assembler().Rejected() > 0) {
                d.trial = 0;
            } else if (d.trial <= 0) {
                // No frame after all: back to asking, less often each time it fooled us.
                d.started = false;
                d.backoff = std::max<std::int64_t>(kTrialSeconds * rate, 2 * d.backoff);
                d.wait = d.backoff;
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
        // The blocks kept give their storage back while the spare lists are still there.
        for (auto& d : decoders) {
            d->before.clear();
        }
        for (int c = 0; c < count; ++c) {
            if (decoders[static_cast<std::size_t>(c)]->started) {
                Complete(c);
            }
        }
    }

    // The channel's decoder ended and its results taken, also for a channel never decoded, for
    // a caller that wants its summary.
    void Complete(int c) {
        ChannelDecoder& d = *decoders[static_cast<std::size_t>(c)];
        if (d.finished) {
            return;
        }
        // A channel never decoded (silence, or sound without LTC) is not fed its samples now:
        // its decoder, which has seen nothing, says what a decoder that saw nothing would.
        d.finished = true;
        d.feeder.Finish();
        d.lone.Finish();
        d.result.rateText = RateLabelText(d.decoder.RateEstimate().Shown());
        d.result.threshold = d.decoder.Slicer().Threshold();
        d.result.rejected = d.decoder.Assembler().Rejected();
        d.result.rejectedAt = d.decoder.Assembler().RejectedAt();
        d.result.survey = d.feeder.Survey();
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

void ChannelSearch::DecodeEverySoundingChannel() {
    impl_->useSignature = false;
}

bool ChannelSearch::StartedLate(int channel) const {
    const ChannelDecoder& d = *impl_->decoders[static_cast<std::size_t>(channel)];
    return d.skippedBefore && !d.result.frames.empty();
}

bool ChannelSearch::SkippedSound() const {
    for (int c = 0; c < impl_->count; ++c) {
        const ChannelDecoder& d = *impl_->decoders[static_cast<std::size_t>(c)];
        // Sound passed by, or still kept when the file ended.
        const bool kept = std::any_of(d.before.begin(), d.before.end(),
                                      [c](const auto& b) { return ((b->sounding >> c) & 1) != 0; });
        if (!d.started && (d.skippedSound || kept)) {
            return true;
        }
    }
    return false;
}

std::size_t ChannelSearch::FrameCount(int channel) const {
    return impl_->decoders[static_cast<std::size_t>(channel)]->result.frames.size();
}

const ChannelFrames& ChannelSearch::Result(int channel) {
    impl_->Complete(channel);
    return impl_->decoders[static_cast<std::size_t>(channel)]->result;
}

}  // namespace orvane
