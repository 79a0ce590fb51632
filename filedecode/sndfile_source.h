// Sound files read through libsndfile (WAV, AIFF, FLAC, Ogg, MP3, ...).
#pragma once

#include "sample_source.h"

#include <memory>
#include <string>

// libsndfile's handle and header, as its header declares them.
typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace orvane {

class SndfileSource final : public SampleSource {
  public:
    // Opens `path`; nothing, with `error` saying why, when it cannot be read.
    static std::unique_ptr<SndfileSource> Open(const std::string& path, std::string& error);
    // A file libsndfile has opened (from disk or from memory); the caller closes it after.
    SndfileSource(SNDFILE* file, const SF_INFO& info);
    ~SndfileSource() override;
    SndfileSource(const SndfileSource&) = delete;
    SndfileSource& operator=(const SndfileSource&) = delete;

    SourceFormat Format() const override { return format_; }
    SourceMetadata Metadata() override;
    std::int64_t Read(std::int16_t* to, std::int64_t frames) override;
    std::int64_t Read(float* to, std::int64_t frames) override;
    std::string ShortRead(std::int64_t framesRead) override;
    bool Rewind() override;

  private:
    SNDFILE* file_;
    bool owned_ = false;
    SourceFormat format_;
};

}  // namespace orvane
