#include "stamp.h"

#include "media_plugin.h"
#include "wav_stamp.h"

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Whether `path` begins as a WAVE file does (RIFF, RF64 or BW64 holding WAVE).
bool IsWave(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char head[12] = {};
    const bool read = std::fread(head, 1, 12, f) == 12;
    std::fclose(f);
    return read &&
           (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0 ||
            std::memcmp(head, "BW64", 4) == 0) &&
           std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

StampResult StampFile(const std::string& path, const std::string& target, const StampValues& v) {
    if (IsWave(path)) {
        return StampWav(path, target, v);
    }
    std::string error;
    const MediaPlugin* media = LoadMediaPlugin(error);
    if (media == nullptr) {
        return {StampOutcome::kFailed, error};
    }
    return media->stamp(path, target, v);
}

}  // namespace orvane
