#include "av_source.h"

#include "av_util.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvane {

namespace {

bool FloatingFormat(AVSampleFormat format) {
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
}

// The timecode a container keeps for its first video frame, where it keeps one: on the video
// stream or a timecode (data) stream of MOV and MP4, on the file for MXF and others.
void ReadContainerTimecode(const AVFormatContext& ctx, SourceMetadata& m) {
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        const AVStream* st = ctx.streams[i];
        if (const AVDictionaryEntry* tc = av_dict_get(st->metadata, "timecode", nullptr, 0)) {
            m.containerTimecode = tc->value;
            m.containerTimecodeFrom = st->codecpar->codec_type == AVMEDIA_TYPE_DATA
                                          ? "timecode track"
                                          : "stream " + std::to_string(i) + " timecode";
            if (st->codecpar->codec_type == AVMEDIA_TYPE_DATA) {
                return;
            }
        }
    }
    if (!m.containerTimecode.empty()) {
        return;
    }
    if (const AVDictionaryEntry* tc = av_dict_get(ctx.metadata, "timecode", nullptr, 0)) {
        m.containerTimecode = tc->value;
        m.containerTimecodeFrom = "container timecode";
    }
}

double Seconds(std::int64_t t, AVRational base) {
    return t == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(t) * av_q2d(base);
}

}  // namespace

struct AvSource::Stream {
    ~Stream() {
        swr_free(&swr);
        avcodec_free_context(&codec);
    }
    std::int64_t Held() const { return static_cast<std::int64_t>(samples.size() - at) / channels; }

    AVStream* st = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;  // made at the first frame, from its own format
    int channels = 1;
    int outRate = 0;
    std::vector<float> samples;  // interleaved, handed out from `at` on
    std::size_t at = 0;
    bool started = false;  // its first frame is decoded
    double firstSeconds = 0;
    bool ended = false;
};

AvSource::AvSource() = default;

AvSource::~AvSource() {
    streams_.clear();
    avformat_close_input(&format_context_);
}

std::unique_ptr<AvSource> AvSource::Open(const std::string& path, std::string& error) {
    // libav's own messages (a stream's timing guessed, a damaged packet) would interleave with
    // the program's output; what matters reaches the user through `error` and ShortRead.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<AvSource> source(new AvSource());
    source->path_ = path;
    int r = avformat_open_input(&source->format_context_, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = "not an audio or video file libavformat can read (" + av::Error(r) + ")";
        return nullptr;
    }
    AVFormatContext& ctx = *source->format_context_;
    // Only audio is read: every other stream is discarded before anything is probed, so that a
    // demuxer that can skip a video packet without reading it does so.
    bool probe = false;
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        AVStream* st = ctx.streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            st->discard = AVDISCARD_ALL;
        } else if (st->codecpar->sample_rate <= 0 || st->codecpar->ch_layout.nb_channels <= 0) {
            probe = true;
        }
    }
    if (probe && (r = avformat_find_stream_info(&ctx, nullptr)) < 0) {
        error = "cannot read the streams (" + av::Error(r) + ")";
        return nullptr;
    }
    std::string skipped;
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        AVStream* st = ctx.streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !source->metadata_.hasVideo &&
                !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                source->metadata_.hasVideo = true;
                source->metadata_.videoStartSeconds = Seconds(st->start_time, st->time_base);
                const AVRational rate =
                    st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
                source->metadata_.videoRateNumerator = rate.num;
                source->metadata_.videoRateDenominator = rate.den > 0 ? rate.den : 1;
                source->metadata_.videoWidth = st->codecpar->width;
                source->metadata_.videoHeight = st->codecpar->height;
            }
            continue;
        }
        const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
        const int channels = st->codecpar->ch_layout.nb_channels;
        if (decoder == nullptr || channels <= 0 || st->codecpar->sample_rate <= 0) {
            skipped += (skipped.empty() ? "" : ", ") + std::to_string(i);
            st->discard = AVDISCARD_ALL;
            continue;
        }
        auto s = std::make_unique<Stream>();
        s->st = st;
        s->codec = avcodec_alloc_context3(decoder);
        if (s->codec == nullptr || avcodec_parameters_to_context(s->codec, st->codecpar) < 0 ||
            avcodec_open2(s->codec, decoder, nullptr) < 0) {
            skipped += (skipped.empty() ? "" : ", ") + std::to_string(i);
            st->discard = AVDISCARD_ALL;
            continue;
        }
        s->channels = channels;
        for (int c = 0; c < channels; ++c) {
            source->streamOfChannel_.push_back(static_cast<int>(i));
        }
        source->format_.floating = source->format_.floating || FloatingFormat(s->codec->sample_fmt);
        source->streams_.push_back(std::move(s));
    }
    if (source->streams_.empty()) {
        error = skipped.empty()
                    ? "no audio stream in the file"
                    : "no audio stream that libavcodec can decode (stream " + skipped + ")";
        return nullptr;
    }
    // Every stream at the first one's rate; the channels side by side.
    const Stream& first = *source->streams_.front();
    source->format_.samplingRate = first.st->codecpar->sample_rate;
    source->format_.channels = static_cast<int>(source->streamOfChannel_.size());
    if (first.st->duration != AV_NOPTS_VALUE && first.st->duration > 0) {
        source->format_.frames = av_rescale_q(first.st->duration, first.st->time_base,
                                              {1, source->format_.samplingRate});
    } else if (ctx.duration != AV_NOPTS_VALUE && ctx.duration > 0) {
        source->format_.frames = av_rescale_q(ctx.duration, AVRational{1, AV_TIME_BASE},
                                              {1, source->format_.samplingRate});
    }
    for (auto& s : source->streams_) {
        s->outRate = source->format_.samplingRate;
    }
    ReadContainerTimecode(ctx, source->metadata_);
    return source;
}

bool AvSource::Rewind() {
    std::string error;
    std::unique_ptr<AvSource> fresh = Open(path_, error);
    if (!fresh) {
        return false;
    }
    // The fresh reader's state taken over; the old one goes with `fresh`.
    std::swap(format_context_, fresh->format_context_);
    std::swap(streams_, fresh->streams_);
    std::swap(streamOfChannel_, fresh->streamOfChannel_);
    format_ = fresh->format_;
    metadata_ = fresh->metadata_;
    aligned_ = false;
    endOfFile_ = false;
    readError_.clear();
    return true;
}

int AvSource::StreamOfChannel(int channel) const {
    return channel >= 1 && channel <= static_cast<int>(streamOfChannel_.size())
               ? streamOfChannel_[static_cast<std::size_t>(channel - 1)]
               : -1;
}

bool AvSource::ReadPacket() {
    if (endOfFile_) {
        return false;
    }
    const av::Packet packet(av_packet_alloc());
    const int r = av_read_frame(format_context_, packet.get());
    if (r < 0) {
        if (r != AVERROR_EOF) {
            readError_ = av::Error(r);
        }
        endOfFile_ = true;
        // Whatever the decoders hold comes out now.
        for (auto& s : streams_) {
            avcodec_send_packet(s->codec, nullptr);
            Drain(*s);
            s->ended = true;
        }
        return false;
    }
    for (auto& s : streams_) {
        if (s->st->index == packet->stream_index) {
            // A damaged packet is left out; the decoder goes on with the next.
            if (avcodec_send_packet(s->codec, packet.get()) >= 0) {
                Drain(*s);
            }
            break;
        }
    }
    return true;
}

void AvSource::Drain(Stream& s) {
    const av::Frame frame(av_frame_alloc());
    const auto convert = [&s](const std::uint8_t** in, int count) {
        const int most = swr_get_out_samples(s.swr, count);
        if (most <= 0) {
            return;
        }
        if (s.at > 0 && s.at >= s.samples.size() / 2) {
            s.samples.erase(s.samples.begin(),
                            s.samples.begin() + static_cast<std::ptrdiff_t>(s.at));
            s.at = 0;
        }
        const std::size_t before = s.samples.size();
        s.samples.resize(before +
                         static_cast<std::size_t>(most) * static_cast<std::size_t>(s.channels));
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(s.samples.data() + before);
        const int got = swr_convert(s.swr, &out, most, in, count);
        s.samples.resize(before + static_cast<std::size_t>(std::max(got, 0)) *
                                      static_cast<std::size_t>(s.channels));
    };
    while (avcodec_receive_frame(s.codec, frame.get()) >= 0) {
        if (s.swr == nullptr) {
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, s.channels);
            AVChannelLayout in = frame->ch_layout;
            if (in.nb_channels != s.channels) {
                in = layout;
            }
            if (swr_alloc_set_opts2(&s.swr, &layout, AV_SAMPLE_FMT_FLT, s.outRate, &in,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(s.swr) < 0) {
                swr_free(&s.swr);
                readError_ = "cannot convert the samples of stream " + std::to_string(s.st->index);
                s.ended = true;
                return;
            }
            s.started = true;
            s.firstSeconds = Seconds(frame->best_effort_timestamp, s.st->time_base);
        }
        convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(frame.get());
    }
    if (endOfFile_ && s.swr != nullptr) {
        convert(nullptr, 0);  // what the resampler still holds
    }
}

void AvSource::Align() {
    aligned_ = true;
    double earliest = std::numeric_limits<double>::max();
    for (const auto& s : streams_) {
        if (s->started) {
            earliest = std::min(earliest, s->firstSeconds);
        }
    }
    if (earliest == std::numeric_limits<double>::max()) {
        return;
    }
    // A stream that starts later is preceded by silence, so that every channel's sample k is
    // shown at the same time.
    for (auto& s : streams_) {
        if (s->started && s->firstSeconds > earliest) {
            const auto pad =
                static_cast<std::size_t>(std::llround((s->firstSeconds - earliest) * s->outRate));
            s->samples.insert(s->samples.begin() + static_cast<std::ptrdiff_t>(s->at),
                              pad * static_cast<std::size_t>(s->channels), 0.0f);
        }
    }
    if (metadata_.hasVideo) {
        metadata_.videoStartSeconds -= earliest;
    }
}

std::int64_t AvSource::Available() const {
    std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
    std::int64_t most = 0;
    bool open = false;
    for (const auto& s : streams_) {
        most = std::max(most, s->Held());
        if (!s->ended) {
            open = true;
            fewest = std::min(fewest, s->Held());
        }
    }
    // While a stream may still bring samples, only what every open stream holds is handed out;
    // once all have ended, the shorter ones are made up with silence.
    return open ? fewest : most;
}

bool AvSource::Fill(std::int64_t frames) {
    const auto wanting = [this, frames] {
        for (const auto& s : streams_) {
            if (!s->ended && (s->Held() < frames || (!aligned_ && !s->started))) {
                return true;
            }
        }
        return false;
    };
    while (wanting() && ReadPacket()) {
    }
    if (!aligned_) {
        Align();
    }
    return Available() > 0;
}

std::int64_t AvSource::Read(float* to, std::int64_t frames) {
    if (frames <= 0 || !Fill(frames)) {
        return 0;
    }
    const std::int64_t n = std::min(frames, Available());
    float* out = to;
    for (std::int64_t k = 0; k < n; ++k) {
        for (auto& s : streams_) {
            const std::size_t c = static_cast<std::size_t>(s->channels);
            if (s->Held() > 0) {
                std::memcpy(out, s->samples.data() + s->at, c * sizeof(float));
                s->at += c;
            } else {
                std::fill(out, out + c, 0.0f);
            }
            out += c;
        }
    }
    return n;
}

std::int64_t AvSource::Read(std::int16_t* to, std::int64_t frames) {
    mixed_.resize(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) *
                  static_cast<std::size_t>(format_.channels));
    const std::int64_t n = Read(mixed_.data(), frames);
    const std::size_t values = static_cast<std::size_t>(std::max<std::int64_t>(n, 0)) *
                               static_cast<std::size_t>(format_.channels);
    for (std::size_t i = 0; i < values; ++i) {
        // 1.0 is full scale; wider integer samples are clipped, not wrapped.
        const long v = std::lrint(static_cast<double>(mixed_[i]) * 32768.0);
        to[i] = static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767));
    }
    return n;
}

std::string AvSource::ShortRead(std::int64_t framesRead) {
    if (!readError_.empty()) {
        return "the file could not be read to its end (" + readError_ + ")";
    }
    // A container's duration is not exact to the sample (a codec's padding, a last packet's
    // length): a tenth of a second short is no cut.
    const std::int64_t rate = format_.samplingRate;
    if (format_.frames > 0 && framesRead < format_.frames - rate / 10) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the file ends early: its audio stops at %.3f s of the %.3f s its header "
                      "declares",
                      static_cast<double>(framesRead) / rate,
                      static_cast<double>(format_.frames) / rate);
        return text;
    }
    return "";
}

}  // namespace orvane
