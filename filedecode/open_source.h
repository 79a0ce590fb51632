// The one place a file's reader is chosen: libsndfile for what it reads (WAV, BWF, RF64, AIFF,
// FLAC, Ogg, MP3, ...), libavformat for the containers it does not (MOV, MP4, MXF, MKV, AVI,
// MPEG-TS, ...).
#pragma once

#include "sample_source.h"

#include <memory>
#include <string>

namespace orvane {

// Opens `path`; nothing, with `error` saying why, when neither reader can.
std::unique_ptr<SampleSource> OpenSource(const std::string& path, std::string& error);

}  // namespace orvane
