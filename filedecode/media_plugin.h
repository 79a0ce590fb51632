// What of libavformat and libavcodec the program uses, behind one module loaded when a file first
// needs it (liborvane_media.so): those libraries and the hundred more they bring cost a plain
// WAV's decoding 18 ms of start-up and 23 MB, so a file libsndfile reads never loads them.
#pragma once

#include "sample_source.h"
#include "stamp.h"

#include <memory>
#include <string>

namespace orvane {

struct MediaPlugin {
    // A media container's audio (see AvSource); nothing, with `error`, when it has none.
    std::unique_ptr<SampleSource> (*open)(const std::string& path, std::string& error);
    // The muxer a stamped copy is written with ("mov", "mp4", "mxf"), or empty.
    std::string (*stampable)(const std::string& path);
    StampResult (*stamp)(const std::string& path, const std::string& target, const StampValues& v);
};

// The module, loaded at the first call from beside the program or from its library folder;
// null, with `error` saying why, when it cannot be.
const MediaPlugin* LoadMediaPlugin(std::string& error);

}  // namespace orvane

// The module's one entry point.
extern "C" const orvane::MediaPlugin* orvane_media_plugin();
