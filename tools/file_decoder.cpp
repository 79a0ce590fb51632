#include "file_decoder.h"

#include "channel_search.h"
#include "conditioned_capture.h"
#include "frame_level.h"
#include "input_front.h"
#include "read_ahead.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace orvane {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::string OpenError(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a directory";
    }
    const std::string reason = sf_strerror(nullptr);
    if (reason.find("unknown format") != std::string::npos ||
        reason.find("Format not recognised") != std::string::npos) {
        return "not an audio file libsndfile can read (" + reason + ")";
    }
    return reason;
}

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

// Formats whose samples are floating point: read as float, since libsndfile's own conversion
// to 16 bits does not scale them.
bool FloatingPoint(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
            return true;
        default:
            return false;
    }
}

// libsndfile shortens a data chunk that claims more than the file holds and says so only in
// its log ("data : 192960 (should be 99956)"). Returns the missing byte count and the declared
// one, or {0, 0}.
std::pair<std::int64_t, std::int64_t> DataChunkShortfall(SNDFILE* file) {
    std::vector<char> log(16384);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    std::istringstream lines(std::string(log.data()));
    for (std::string line; std::getline(lines, line);) {
        long long declared = 0;
        long long present = 0;
        char chunk[8] = {};
        if (std::sscanf(line.c_str(), " %7s : %lld (should be %lld)", chunk, &declared, &present) ==
                3 &&
            (std::strcmp(chunk, "data") == 0 || std::strcmp(chunk, "SSND") == 0) &&
            declared > present && present >= 0) {
            return {declared - present, declared};
        }
    }
    return {0, 0};
}

std::string Percent(std::int64_t part, std::int64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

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

// Reads the whole file in blocks with `read` (sf_readf_float or sf_readf_short), a few blocks
// ahead on a thread of its own, and conditions the chosen channel; the conditioned samples are
// decoded on the reader's thread, beside the conditioning of the next block (the conditioning is
// most of the work; the reading and the decoding together are less). The peaks of the input, for
// the frames' levels, go into `track` (if any) on that thread too, ahead of the frames decoded.
// Returns the sample frames read.
template <typename Sample, typename Read>
std::int64_t FeedAll(SNDFILE* file, std::size_t channels, std::size_t pick, Read read,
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
        [file, read](Sample* to, std::int64_t frames) {
            return static_cast<std::int64_t>(read(file, to, static_cast<sf_count_t>(frames)));
        },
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
                            const ReadProgress& progress) {
    if (path == "-") {
        FileDecodeResult result;
        result.error = "reading standard input is not supported; give a file name";
        return result;
    }
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        FileDecodeResult result;
        result.error = OpenError(path);
        return result;
    }
    return DecodeSoundFile(file.get(), info, channel, listener, progress);
}

void CheckShortRead(SNDFILE* file, const SF_INFO& info, FileDecodeResult& result);

// Every channel in one pass over the file; the one with the most frames is told to `listener`.
template <typename Sample, typename Read>
std::int64_t SearchAll(SNDFILE* file, int fileChannels, int rate, Read read,
                       FrameListener& listener, FileDecodeResult& result,
                       const std::function<void(std::int64_t)>& told) {
    // Each channel searched holds a decoder of some 150 KB: the first kMaxSearchChannels are
    // searched (more than any recorder has), the file's block is cut to them.
    const int channels = std::min(fileChannels, kMaxSearchChannels);
    result.searchedChannels = channels;
    ChannelSearch search(channels, rate);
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
        const sf_count_t got = read(file, block.data(), static_cast<sf_count_t>(blockFrames));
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
    int best = 0;
    for (int c = 1; c < channels; ++c) {
        if (search.FrameCount(c) > search.FrameCount(best)) {
            best = c;
        }
    }
    const ChannelFrames& chosen = search.Result(best);
    auto* levels = dynamic_cast<FrameLevelSink*>(&listener);
    for (const ChannelFrames::Frame& f : chosen.frames) {
        if (levels != nullptr) {
            levels->SetFrameLevel(f.levelDbfs);
        }
        listener.OnFrame(f.frame);
    }
    result.channel = best + 1;
    result.searched = true;
    result.frames = static_cast<std::int64_t>(chosen.frames.size());
    result.rateText = chosen.rateText;
    result.threshold = chosen.threshold;
    result.rejected = chosen.rejected;
    result.rejectedAt = chosen.rejectedAt;
    for (int c = 0; c < channels; ++c) {
        // A couple of frames from a channel of noise or crosstalk are not LTC on it.
        if (c != best && search.FrameCount(c) >= kMinLtcFrames) {
            result.otherLtcChannels.push_back(c + 1);
        }
    }
    return samples;
}

FileDecodeResult DecodeSoundFile(SNDFILE* file, const SF_INFO& info, int channel,
                                 FrameListener& listener, const ReadProgress& progress) {
    const std::int64_t total = info.frames > 0 && info.frames != SF_COUNT_MAX ? info.frames : 0;
    const std::function<void(std::int64_t)> told = [&progress, total,
                                                    rate = info.samplerate](std::int64_t read) {
        if (progress) {
            progress(read, total, rate);
        }
    };
    FileDecodeResult result;
    result.fileChannels = info.channels;
    // The file's own timestamp, when it is a Broadcast Wave file.
    SF_BROADCAST_INFO bext{};
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
        result.hasBext = true;
        result.timeReference = (std::uint64_t{bext.time_reference_high} << 32) |
                               std::uint64_t{bext.time_reference_low};
    } else {
        // libsndfile drops a bext chunk too short for its fields without a word: the chunk is
        // there, its timestamp is not.
        SF_CHUNK_INFO chunk{};
        std::snprintf(chunk.id, sizeof chunk.id, "bext");
        chunk.id_size = 4;
        result.unreadableBext = sf_get_chunk_iterator(file, &chunk) != nullptr;
    }
    SF_CHUNK_INFO ixml{};
    std::snprintf(ixml.id, sizeof ixml.id, "iXML");
    ixml.id_size = 4;
    if (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &ixml); it != nullptr) {
        // Metadata, not audio: a chunk of more than a few megabytes is not read.
        constexpr unsigned kMaxIxml = 4u << 20;
        if (sf_get_chunk_size(it, &ixml) == SF_ERR_NO_ERROR && ixml.datalen <= kMaxIxml) {
            result.ixml.resize(ixml.datalen);
            ixml.data = result.ixml.data();
            result.hasIxml = sf_get_chunk_data(it, &ixml) == SF_ERR_NO_ERROR;
        }
    }
    if (channel == 0 && info.channels == 1) {
        channel = 1;
    }
    if (channel != 0 && (channel < 1 || channel > info.channels)) {
        result.error = "no channel " + std::to_string(channel) + " (the file has " +
                       std::to_string(info.channels) +
                       (info.channels == 1 ? " channel)" : " channels)");
        return result;
    }
    if (info.samplerate < kMinFileRate || info.samplerate > kMaxFileRate) {
        result.error = "sampling rate " + std::to_string(info.samplerate) + " Hz is outside the " +
                       std::to_string(kMinFileRate) + " to " + std::to_string(kMaxFileRate) +
                       " Hz this decoder reads";
        return result;
    }
    // Wide integer input goes through 16 bits, clipped rather than wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const bool floating = FloatingPoint(info.format);

    if (channel == 0) {
        result.samples = floating ? SearchAll<float>(file, info.channels, info.samplerate,
                                                     sf_readf_float, listener, result, told)
                                  : SearchAll<short>(file, info.channels, info.samplerate,
                                                     sf_readf_short, listener, result, told);
        result.ok = true;
        result.samplingRate = info.samplerate;
        CheckShortRead(file, info, result);
        return result;
    }
    SilentHost silent;
    SystemClock clock;
    LtcDecoder decoder({silent, silent, silent, clock});
    struct Counter final : FrameListener {
        FrameListener& next;
        std::int64_t frames = 0;
        explicit Counter(FrameListener& n) : next(n) {}
        void OnFrame(const LtcFrame& frame) override {
            ++frames;
            next.OnFrame(frame);
        }
    } counter(listener);
    // The input's level over each frame, for a listener that wants it. The reader's thread
    // adds the peaks as it reads, up to three of FeedAll's blocks ahead of the one being
    // conditioned, whose frames are decoded while the next is conditioned: eight blocks are
    // kept (with too few, a frame decoded after its samples' peaks were dropped had no level).
    PeakTrack track(static_cast<std::int64_t>(8 * kSearchReads * kBlockSamples));
    std::unique_ptr<LevelingListener> leveling;
    ConditionedCapture feeder(decoder, info.samplerate);
    auto* sink = dynamic_cast<FrameLevelSink*>(&listener);
    if (sink != nullptr && !sink->WantsLevels()) {
        sink = nullptr;
    }
    if (sink != nullptr) {
        leveling = std::make_unique<LevelingListener>(track, *sink, counter);
        feeder.SetFrameListener(leveling.get());
    } else {
        feeder.SetFrameListener(&counter);
    }

    const auto channels = static_cast<std::size_t>(info.channels);
    const auto pick = static_cast<std::size_t>(channel - 1);
    PeakTrack* levels = sink != nullptr ? &track : nullptr;
    result.samples =
        floating ? FeedAll<float>(file, channels, pick, sf_readf_float, feeder, levels, told)
                 : FeedAll<short>(file, channels, pick, sf_readf_short, feeder, levels, told);

    result.ok = true;
    result.samplingRate = info.samplerate;
    result.frames = counter.frames;
    result.rateText = RateLabelText(decoder.RateEstimate().Shown());
    result.threshold = decoder.Slicer().Threshold();
    result.rejected = decoder.Assembler().Rejected();
    result.rejectedAt = decoder.Assembler().RejectedAt();
    result.channel = channel;
    CheckShortRead(file, info, result);
    return result;
}

// What was read is decoded and reported; a file that ends before its header says it does is
// still an error.
void CheckShortRead(SNDFILE* file, const SF_INFO& info, FileDecodeResult& result) {
    const auto [missingBytes, declaredBytes] = DataChunkShortfall(file);
    if (missingBytes > 0) {
        result.shortRead = "truncated: the data chunk declares " + std::to_string(declaredBytes) +
                           " bytes but the file holds " +
                           std::to_string(declaredBytes - missingBytes) + " (" +
                           Percent(missingBytes, declaredBytes) + " missing)";
    } else if (info.frames > 0 && info.frames != SF_COUNT_MAX && result.samples < info.frames) {
        const std::int64_t missing = info.frames - result.samples;
        result.shortRead = "read " + std::to_string(result.samples) + " of " +
                           std::to_string(info.frames) + " samples (" +
                           Percent(missing, info.frames) + " missing)";
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            result.shortRead += ": " + std::string(sf_strerror(file));
        }
    } else if (sf_error(file) != SF_ERR_NO_ERROR) {
        result.shortRead = std::string("read error: ") + sf_strerror(file);
    }
}

}  // namespace orvane
