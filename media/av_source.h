// Audio from media containers read through libavformat and libavcodec (MOV, MP4, MXF, MKV,
// AVI, MPEG-TS, ...): every audio stream, decoded by whatever codec libavcodec has, its
// channels numbered across the streams in stream order. Video is never decoded and, where the
// container lets the demuxer skip it, never read.
#pragma once

#include "sample_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;

namespace orvane {

class AvSource final : public SampleSource {
  public:
    // Opens `path`; nothing, with `error` saying why, when it holds no audio libavformat reads.
    static std::unique_ptr<AvSource> Open(const std::string& path, std::string& error);
    ~AvSource() override;
    AvSource(const AvSource&) = delete;
    AvSource& operator=(const AvSource&) = delete;

    SourceFormat Format() const override { return format_; }
    SourceMetadata Metadata() override { return metadata_; }
    std::int64_t Read(std::int16_t* to, std::int64_t frames) override;
    std::int64_t Read(float* to, std::int64_t frames) override;
    std::string ShortRead(std::int64_t framesRead) override;
    int StreamOfChannel(int channel) const override;
    // Opens the file anew: back to its first sample as presented.
    bool Rewind() override;

  private:
    struct Stream;
    AvSource();
    // Decodes packets until every stream that has not ended holds `frames` samples; false when
    // every stream has ended and nothing is left.
    bool Fill(std::int64_t frames);
    // One packet read and handed to its stream's decoder; false at the end of the file.
    bool ReadPacket();
    void Drain(Stream& s);
    // Every stream's first samples are known: each is placed against the earliest.
    void Align();
    std::int64_t Available() const;

    std::string path_;
    AVFormatContext* format_context_ = nullptr;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<int> streamOfChannel_;  // container stream index of each channel, from channel 1
    SourceFormat format_;
    SourceMetadata metadata_;
    std::vector<float> mixed_;  // the interleaved block being handed out
    bool aligned_ = false;
    bool endOfFile_ = false;
    std::string readError_;  // why reading stopped before the end
};

}  // namespace orvane
