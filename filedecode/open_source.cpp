#include "open_source.h"

#include "media_plugin.h"
#include "sndfile_source.h"

namespace orvane {

namespace {

constexpr const char* kSndfileUnknown = "not an audio file libsndfile can read";
constexpr const char* kAvUnknown = "not an audio or video file libavformat can read";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The library's own words in "... (reason)".
std::string Reason(const std::string& error) {
    const std::size_t open = error.find('(');
    const std::size_t close = error.rfind(')');
    return open != std::string::npos && close > open ? error.substr(open + 1, close - open - 1)
                                                     : error;
}

}  // namespace

std::unique_ptr<SampleSource> OpenSource(const std::string& path, std::string& error) {
    std::unique_ptr<SampleSource> source = SndfileSource::Open(path, error);
    if (source || !StartsWith(error, kSndfileUnknown)) {
        // Read by libsndfile, or a file it knows and cannot read (a damaged header, no such
        // file): its own message stands.
        return source;
    }
    const std::string sndfileError = error;
    const MediaPlugin* media = LoadMediaPlugin(error);
    if (media == nullptr) {
        error = "not an audio file libsndfile can read (" + Reason(sndfileError) +
                "), and other media cannot be read: " + error;
        return nullptr;
    }
    source = media->open(path, error);
    if (!source && StartsWith(error, kAvUnknown)) {
        error = "not an audio file libsndfile or libavformat can read (" + Reason(sndfileError) +
                "; " + Reason(error) + ")";
    }
    return source;
}

}  // namespace orvane
