#include "file_decoder.h"

#include "channel_search.h"
#include "conditioned_capture.h"
#include "frame_level.h"
#include "input_front.h"
#include "lone_frame_filter.h"
#include "open_source.h"
#include "read_ahead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

namespace {

// Samples read per call, over all channels: reads stay a few hundred kilobytes whatever the
// header says about channels.
constexpr std::size_t kBlockSamples = 1 << 16;

// A search, and the read-ahead of a single channel, read this many times kBlockSamples at once:
// fewer hand-overs between threads (waking a thread costs some microseconds, a twentieth of the
// decode's time with a hand-over for every kBlockSamples).
constexpr std::size_t kSearchReads = 4;

// Channels decoded at once when a file is searched.
constexpr int kMaxSearchChannels = 64;

// Frames a channel must give to be named as carrying LTC when a file is searched.
constexpr std::size_t kMinLtcFrames = 10;

// What the reader's thread measures beside each block: the conditioner's measures of the input.
struct BlockMeasures {
    std::vector<InputBlockMeasures> input;
};

// Vectors of conditioned runs handed from the conditioning to the decoding and back, so that
// each is allocated once.
class SpareVectors {
  public:
    using Runs = std::vector<ConditionedCapture::Run>;
    Runs Take() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) {
            return {};
        }
        Runs v = std::move(spare_.back());
        spare_.pop_back();
        return v;
    }
    void Give(Runs v) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(v));
    }

  private:
    std::mutex mutex_;
    std::vector<Runs> spare_;
};

// Reads the whole source in blocks of `Sample`, a few blocks ahead on a thread of its own, and
// conditions the chosen channel; the conditioned samples are decoded on the reader's thread, beside
// the conditioning of the next block (the conditioning is most of the work; the reading and the
// decoding together are less). The peaks of the input, for the frames' levels, go into `track` (if
// any) on that thread too, ahead of the frames decoded. Returns the sample frames read.
template <typename Sample>
std::int64_t FeedAll(SampleSource& source, std::size_t channels, std::size_t pick,
                     ConditionedCapture& feeder, PeakTrack* track,
                     const std::function<void(std::int64_t)>& told) {
    const std::size_t blockFrames =
        kSearchReads * std::max<std::size_t>(1, kBlockSamples / channels);
    // The reader's own: used on its thread only.
    std::shared_ptr<InputFront> front;
    if (feeder.MeasureAhead()) {
        front = std::make_shared<InputFront>(ConditionerKernels::Best());
    }
    SpareVectors spare;  // before the reader, whose work hands vectors back
    ReadAhead<Sample, BlockMeasures> reads(
        [&source](Sample* to, std::int64_t frames) { return source.Read(to, frames); },
        [front, track](const Sample* samples, std::size_t frames, BlockMeasures& m) {
            if (track != nullptr) {
                track->Add(samples, frames);
            }
            m.input.clear();
            if (front) {
                front->Take(samples, frames, m.input);
            }
        },
        blockFrames, channels, pick);
    feeder.DecodeApart();
    auto decodeConditioned = [&] {
        SpareVectors::Runs conditioned = spare.Take();
        feeder.TakeConditioned(conditioned);
        reads.Post([&feeder, &spare, conditioned = std::move(conditioned)]() mutable {
            feeder.Decode(conditioned);
            spare.Give(std::move(conditioned));
        });
    };
    std::int64_t samples = 0;
    for (;;) {
        const auto block = reads.Next();
        if (block.frames == 0) {
            break;
        }
        const BlockMeasures& m = *block.extra;
        feeder.AddMeasures(m.input.data(), m.input.size());
        feeder.Feed(block.samples, block.frames);
        decodeConditioned();
        samples += static_cast<std::int64_t>(block.frames);
        told(samples);
    }
    feeder.FinishConditioning();
    decodeConditioned();
    reads.Drain();
    feeder.FinishDecoding();
    return samples;
}

}  // namespace

FileDecodeResult DecodeFile(const std::string& path, int channel, FrameListener& listener,
                            const ReadProgress& progress, bool levels) {
    FileDecodeResult result;
    if (path == "-") {
        result.error = "reading standard input is not supported; give a file name";
        return result;
    }
    const std::unique_ptr<SampleSource> source = OpenSource(path, result.error);
    if (!source) {
        return result;
    }
    return DecodeSource(*source, channel, listener, progress, levels);
}

// Every channel in one pass over the file; the one with the most frames is told to `listener`.
// One channel decoded from the source's first sample: its frames to `listener`, its summary
// into `result`.
void DecodeChannel(SampleSource& source, const SourceFormat& info, int channel,
                   FrameListener& listener, const std::function<void(std::int64_t)>& told,
                   bool levels, FileDecodeResult& result) {
    NoReaderSink silent;
    SystemClock clock;
    LtcReader decoder({silent, clock});
    struct Counter final : FrameListener {
        FrameListener& next;
        std::int64_t frames = 0;
        explicit Counter(FrameListener& n) : next(n) {}
        void OnFrame(const LtcFrame& frame) override {
            ++frames;
            next.OnFrame(frame);
        }
    } counter(listener);
    LoneFrameFilter lone(counter, info.samplingRate);
    // The input's level over each frame, when asked for. The reader's thread
    // adds the peaks as it reads, up to three of FeedAll's blocks ahead of the one being
    // conditioned, whose frames are decoded while the next is conditioned: eight blocks are
    // kept (with too few, a frame decoded after its samples' peaks were dropped had no level).
    PeakTrack track(static_cast<std::int64_t>(8 * kSearchReads * kBlockSamples));
    std::unique_ptr<LevelingListener> leveling;
    ConditionedCapture feeder(decoder, info.samplingRate);
    if (levels) {
        leveling = std::make_unique<LevelingListener>(track, lone);
        feeder.SetFrameListener(leveling.get());
    } else {
        feeder.SetFrameListener(&lone);
    }

    const auto channels = static_cast<std::size_t>(info.channels);
    const auto pick = static_cast<std::size_t>(channel - 1);
    PeakTrack* peaks = levels ? &track : nullptr;
    result.samples = info.floating
                         ? FeedAll<float>(source, channels, pick, feeder, peaks, told)
                         : FeedAll<std::int16_t>(source, channels, pick, feeder, peaks, told);
    lone.Finish();

    result.frames = counter.frames;
    result.rateText = RateLabelText(decoder.RateEstimate().Shown());
    result.threshold = decoder.Slicer().Threshold();
    result.rejected = decoder.Assembler().Rejected();
    result.rejectedAt = decoder.Assembler().RejectedAt();
    result.survey = feeder.Survey();
    result.channel = channel;
}

// One pass of the search over the file: the samples read.
template <typename Sample>
std::int64_t SearchPass(SampleSource& source, int fileChannels, int channels, ChannelSearch& search,
                        const std::function<void(std::int64_t)>& told) {
    const std::size_t blockFrames =
        kSearchReads *
        std::max<std::size_t>(1, kBlockSamples / static_cast<std::size_t>(fileChannels));
    std::int64_t samples = 0;
    for (;;) {
        std::vector<Sample> block;
        if constexpr (std::is_same_v<Sample, float>) {
            block = search.SpareFloats();
        } else {
            block = search.SpareWide();
        }
        block.resize(blockFrames * static_cast<std::size_t>(fileChannels));
        const std::int64_t got = source.Read(block.data(), static_cast<std::int64_t>(blockFrames));
        if (got <= 0) {
            break;
        }
        if (channels < fileChannels) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
                std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(
                                                i * static_cast<std::size_t>(fileChannels)),
                            channels,
                            block.begin() + static_cast<std::ptrdiff_t>(
                                                i * static_cast<std::size_t>(channels)));
            }
        }
        search.Feed(std::move(block), static_cast<std::size_t>(got));
        samples += got;
        told(samples);
    }
    search.Finish();
    return samples;
}

// Every channel in one pass over the file; the one with the most frames is told to `listener`.
// Where no channel gave LTC but one had sound that did not show its signature (LTC filtered
// beyond recognition, say), or a channel's LTC was running already where its decoding began,
// the file is read once more with every sounding channel decoded.
// `redo`: set to the channel (from 1) whose decoding began in the middle of the file, after sound
// passed by; its frames are not told, so that it is decoded from the first sample again.
template <typename Sample>
std::int64_t SearchAll(SampleSource& source, int fileChannels, int rate, FrameListener& listener,
                       FileDecodeResult& result, const std::function<void(std::int64_t)>& told,
                       int& redo) {
    // Each channel searched holds a decoder of some 150 KB: the first kMaxSearchChannels are
    // searched (more than any recorder has), the file's block is cut to them.
    const int channels = std::min(fileChannels, kMaxSearchChannels);
    result.searchedChannels = channels;
    auto search = std::make_unique<ChannelSearch>(channels, rate);
    std::int64_t samples = SearchPass<Sample>(source, fileChannels, channels, *search, told);
    bool found = false;
    for (int c = 0; c < channels; ++c) {
        found = found || search->FrameCount(c) >= static_cast<std::size_t>(kMinLtcFrames);
    }
    if (!found && search->SkippedSound() && source.Rewind()) {
        search = std::make_unique<ChannelSearch>(channels, rate);
        search->DecodeEverySoundingChannel();
        samples = SearchPass<Sample>(source, fileChannels, channels, *search, told);
    }
    ChannelSearch& all = *search;
    int best = 0;
    for (int c = 1; c < channels; ++c) {
        if (all.FrameCount(c) > all.FrameCount(best)) {
            best = c;
        }
    }
    const ChannelFrames& chosen = all.Result(best);
    // A decoding begun after sound passed by starts from another state than one from the first
    // sample (the conditioning adapts to what it hears), and may have missed LTC: the channel is
    // decoded again from the start, as --channel decodes it.
    redo = all.StartedLate(best) ? best + 1 : 0;
    for (const LtcFrame& f : chosen.frames) {
        if (redo == 0) {
            listener.OnFrame(f);
        }
    }
    result.channel = best + 1;
    result.searched = true;
    result.frames = static_cast<std::int64_t>(chosen.frames.size());
    result.rateText = chosen.rateText;
    result.threshold = chosen.threshold;
    result.rejected = chosen.rejected;
    result.rejectedAt = chosen.rejectedAt;
    result.survey = chosen.survey;
    for (int c = 0; c < channels; ++c) {
        // A couple of frames from a channel of noise or crosstalk are not LTC on it.
        if (c != best && all.FrameCount(c) >= kMinLtcFrames) {
            result.otherLtcChannels.push_back(c + 1);
        }
    }
    return samples;
}

FileDecodeResult DecodeSource(SampleSource& source, int channel, FrameListener& listener,
                              const ReadProgress& progress, bool levels) {
    const SourceFormat info = source.Format();
    const std::function<void(std::int64_t)> told = [&progress, total = info.frames,
                                                    rate = info.samplingRate](std::int64_t read) {
        if (progress) {
            progress(read, total, rate);
        }
    };
    FileDecodeResult result;
    result.fileChannels = info.channels;
    if (channel == 0 && info.channels == 1) {
        channel = 1;
    }
    if (channel != 0 && (channel < 1 || channel > info.channels)) {
        result.error = "no channel " + std::to_string(channel) + " (the file has " +
                       std::to_string(info.channels) +
                       (info.channels == 1 ? " channel)" : " channels)");
        return result;
    }
    if (info.samplingRate < kMinFileRate || info.samplingRate > kMaxFileRate) {
        result.error = "sampling rate " + std::to_string(info.samplingRate) +
                       " Hz is outside the " + std::to_string(kMinFileRate) + " to " +
                       std::to_string(kMaxFileRate) + " Hz this decoder reads";
        return result;
    }
    if (channel == 0) {
        int redo = 0;
        result.samples = info.floating
                             ? SearchAll<float>(source, info.channels, info.samplingRate, listener,
                                                result, told, redo)
                             : SearchAll<std::int16_t>(source, info.channels, info.samplingRate,
                                                       listener, result, told, redo);
        if (redo != 0) {
            if (source.Rewind()) {
                // A search measures the frames' levels.
                DecodeChannel(source, info, redo, listener, told, true, result);
            } else {
                redo = 0;  // the search's frames stand
            }
        }
        result.ok = true;
        result.samplingRate = info.samplingRate;
        result.shortRead = source.ShortRead(result.samples);
        result.stream = source.StreamOfChannel(result.channel);
        result.metadata = source.Metadata();
        return result;
    }
    DecodeChannel(source, info, channel, listener, told, levels, result);
    result.ok = true;
    result.samplingRate = info.samplingRate;
    result.shortRead = source.ShortRead(result.samples);
    result.stream = source.StreamOfChannel(channel);
    result.metadata = source.Metadata();
    return result;
}

}  // namespace orvane
