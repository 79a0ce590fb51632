#include "container_stamp.h"

#include "av_util.h"

#include "replacement_file.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace orvane {

namespace {

struct InputClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputClose>;

struct OutputFree {
    void operator()(AVFormatContext* c) const {
        if (c->pb != nullptr && !(c->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputFree>;

Input OpenInput(const std::string& path, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* raw = nullptr;
    const int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = "cannot read it (" + av::Error(r) + ")";
        return nullptr;
    }
    return Input(raw);
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), s.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A container's timecode tracks are made anew from the stamp: the old ones are not copied.
bool IsTimecodeTrack(const AVStream& st) {
    return st.codecpar->codec_type == AVMEDIA_TYPE_DATA &&
           (st.codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd') ||
            av_dict_get(st.metadata, "timecode", nullptr, 0) != nullptr);
}

// The first video stream that is a picture sequence (not cover art).
int FirstVideo(const AVFormatContext& ctx) {
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        const AVStream* st = ctx.streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The container's timecode now, as AvSource reads it: on a stream, else on the file.
std::string CurrentTimecode(const AVFormatContext& ctx) {
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        if (const AVDictionaryEntry* e =
                av_dict_get(ctx.streams[i]->metadata, "timecode", nullptr, 0)) {
            return e->value;
        }
    }
    const AVDictionaryEntry* e = av_dict_get(ctx.metadata, "timecode", nullptr, 0);
    return e != nullptr ? e->value : "";
}

// A packet's bytes, for comparing two files' packets: FNV-1a over its data and its size.
std::uint64_t Digest(const AVPacket& p) {
    std::uint64_t h = 1469598103934665603ULL ^ static_cast<std::uint64_t>(p.size);
    for (int i = 0; i < p.size; ++i) {
        h = (h ^ p.data[i]) * 1099511628211ULL;
    }
    return h;
}

// Every packet's digest, stream by stream, of the streams in `streams` (their indexes), in the
// order read.
bool PacketDigests(const std::string& path, const std::vector<int>& streams,
                   std::vector<std::vector<std::uint64_t>>& into, std::string& error) {
    Input in = OpenInput(path, error);
    if (!in) {
        return false;
    }
    into.assign(streams.size(), {});
    const av::Packet p(av_packet_alloc());
    int r = 0;
    while ((r = av_read_frame(in.get(), p.get())) >= 0) {
        for (std::size_t k = 0; k < streams.size(); ++k) {
            if (streams[k] == p->stream_index) {
                into[k].push_back(Digest(*p));
            }
        }
        av_packet_unref(p.get());
    }
    if (r != AVERROR_EOF) {
        error = "cannot read " + path + " to its end (" + av::Error(r) + ")";
        return false;
    }
    return true;
}

StampResult Failed(std::string message) {
    return {StampOutcome::kFailed, std::move(message)};
}

}  // namespace

std::string StampableContainer(const std::string& path) {
    std::string error;
    const Input in = OpenInput(path, error);
    if (!in) {
        return "";
    }
    const std::string_view name = in->iformat->name;
    if (name == "mxf") {
        return "mxf";
    }
    if (name.find("mov") == std::string_view::npos) {
        return "";
    }
    // QuickTime files say so in their brand; the others of the family are ISO files.
    const AVDictionaryEntry* brand = av_dict_get(in->metadata, "major_brand", nullptr, 0);
    if ((brand != nullptr && std::string_view(brand->value).starts_with("qt")) ||
        EndsWith(path, ".mov")) {
        return "mov";
    }
    return "mp4";
}

StampResult StampContainer(const std::string& path, const std::string& target,
                           const StampValues& v) {
    const std::string muxer = StampableContainer(path);
    if (muxer.empty()) {
        return Failed("only WAV, BWF, RF64, MOV, MP4 and MXF files can be stamped");
    }
    std::string error;
    Input in = OpenInput(path, error);
    if (!in) {
        return Failed(error);
    }
    if (const int r = avformat_find_stream_info(in.get(), nullptr); r < 0) {
        return Failed("cannot read its streams (" + av::Error(r) + ")");
    }
    const int video = FirstVideo(*in);
    if (video < 0 || v.videoStartTimecode.empty()) {
        return Failed("no video: a timecode track is set by the first video frame");
    }
    if (target == path && CurrentTimecode(*in) == v.videoStartTimecode) {
        return {StampOutcome::kAlreadyStamped, "already stamped"};
    }

    ReplacementFile file(target, path);
    if (!file.Ok()) {
        return Failed(file.Error());
    }
    AVFormatContext* raw = nullptr;
    int r =
        avformat_alloc_output_context2(&raw, nullptr, muxer.c_str(), file.TemporaryPath().c_str());
    if (r < 0 || raw == nullptr) {
        return Failed("cannot make a " + muxer + " file (" + av::Error(r) + ")");
    }
    Output out(raw);
    av_dict_copy(&out->metadata, in->metadata, 0);
    av_dict_set(&out->metadata, "timecode", nullptr, 0);
    std::vector<int> map(in->nb_streams, -1);
    std::vector<int> kept;  // the input's streams copied, in order
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* from = in->streams[i];
        if (IsTimecodeTrack(*from)) {
            continue;
        }
        AVStream* to = avformat_new_stream(out.get(), nullptr);
        if (to == nullptr || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) {
            return Failed("cannot copy stream " + std::to_string(i));
        }
        // The muxer picks the tag its format has for the codec.
        to->codecpar->codec_tag = 0;
        to->time_base = from->time_base;
        to->disposition = from->disposition;
        to->avg_frame_rate = from->avg_frame_rate;
        to->r_frame_rate = from->r_frame_rate;
        av_dict_copy(&to->metadata, from->metadata, 0);
        av_dict_set(&to->metadata, "timecode", nullptr, 0);
        map[i] = to->index;
        kept.push_back(static_cast<int>(i));
    }
    // The timecode of the first video frame: on the video stream, from which MOV and MP4 make
    // their timecode track, and on the file, where MXF takes it.
    av_dict_set(&out->streams[map[static_cast<std::size_t>(video)]]->metadata, "timecode",
                v.videoStartTimecode.c_str(), 0);
    if (muxer == "mxf") {
        av_dict_set(&out->metadata, "timecode", v.videoStartTimecode.c_str(), 0);
    }
    AVDictionary* options = nullptr;
    if (muxer == "mp4") {
        av_dict_set(&options, "write_tmcd", "1", 0);
    }
    if ((r = avio_open(&out->pb, file.TemporaryPath().c_str(), AVIO_FLAG_WRITE)) < 0) {
        av_dict_free(&options);
        return Failed("cannot write the new file (" + av::Error(r) + ")");
    }
    r = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (r < 0) {
        return Failed("cannot write a " + muxer + " header for these streams (" + av::Error(r) +
                      ")");
    }
    const av::Packet p(av_packet_alloc());
    while ((r = av_read_frame(in.get(), p.get())) >= 0) {
        const int to = map[static_cast<std::size_t>(p->stream_index)];
        if (to < 0) {
            av_packet_unref(p.get());
            continue;
        }
        av_packet_rescale_ts(p.get(), in->streams[p->stream_index]->time_base,
                             out->streams[to]->time_base);
        p->stream_index = to;
        p->pos = -1;
        if ((r = av_interleaved_write_frame(out.get(), p.get())) < 0) {
            return Failed("cannot write the new file (" + av::Error(r) + ")");
        }
    }
    if (r != AVERROR_EOF) {
        return Failed("cannot read it to its end (" + av::Error(r) + ")");
    }
    if ((r = av_write_trailer(out.get())) < 0 || (r = avio_closep(&out->pb)) < 0) {
        return Failed("cannot finish the new file (" + av::Error(r) + ")");
    }
    in.reset();

    // Read back: every packet of every stream copied is the original's, and the new file's
    // timecode is the stamp.
    std::vector<int> copied(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        copied[k] = map[static_cast<std::size_t>(kept[k])];
    }
    std::vector<std::vector<std::uint64_t>> before;
    std::vector<std::vector<std::uint64_t>> after;
    if (!PacketDigests(path, kept, before, error) ||
        !PacketDigests(file.TemporaryPath(), copied, after, error)) {
        return Failed(error);
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (before[k] != after[k]) {
            return Failed("the new file's stream " + std::to_string(kept[k]) +
                          " is not the original's packet for packet");
        }
    }
    const Input back = OpenInput(file.TemporaryPath(), error);
    if (!back || CurrentTimecode(*back) != v.videoStartTimecode) {
        return Failed("the new file's timecode did not read back");
    }
    if (!file.Commit()) {
        return Failed(file.Error());
    }
    return {StampOutcome::kStamped, "stamped"};
}

}  // namespace orvane
