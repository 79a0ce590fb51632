// Many files on one timeline, each where its LTC says: a clip a file, laid on tracks so that no
// two clips of a track overlap and a take split over several files continues on one track. The
// writers of each format (OTIO, FCPXML, EDL, MLT) read this layout.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One file, as its decoding and its LTC describe it.
struct TimelineMedium {
    std::string path;  // as given on the command line
    std::string absolutePath;
    std::string name;  // the file's name without its folder
    int samplingRate = 48000;
    std::int64_t samples = 0;        // the audio's length
    std::uint64_t startSamples = 0;  // samples since midnight of its first sample
    int channels = 1;
    bool hasVideo = false;
    int width = 0, height = 0;  // of the video, when known
    double driftPpm = 0;
};

// The timeline's frame rate: the files' LTC rate.
struct TimelineRate {
    std::int64_t numerator = 25;
    std::int64_t denominator = 1;
    bool dropFrame = false;
    int nominal = 25;  // frames a second as counted
    double Fps() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
};

struct TimelineClip {
    std::size_t medium = 0;
    // Where the clip starts after the timeline's start, in samples at its medium's rate.
    std::int64_t offsetSamples = 0;
};

struct TimelineTrack {
    bool video = false;               // a video track (clips of files with video) or an audio track
    std::vector<TimelineClip> clips;  // in time order, none overlapping
};

struct Timeline {
    TimelineRate rate;
    std::vector<TimelineMedium> media;
    // The timeline starts on the frame at or before the earliest file's start.
    std::int64_t startFrame = 0;  // frames since midnight at the rate
    std::vector<TimelineTrack> tracks;

    // The timeline's start, and a clip's start and end, in seconds since midnight.
    double StartSeconds() const;
    double ClipStartSeconds(const TimelineClip& c) const;
    double ClipEndSeconds(const TimelineClip& c) const;
    // Frames from the timeline's start to its last clip's end, rounded up.
    std::int64_t DurationFrames() const;
    // The picture's size: the first video file's, else 1920 x 1080.
    std::pair<int, int> FrameSize() const;
};

// Lays the media out: files with video on video tracks (with their audio beside them on audio
// tracks), files without on audio tracks; each clip on the track whose last clip ends latest
// at or before its start, else on a new one.
Timeline LayOut(std::vector<TimelineMedium> media, const TimelineRate& rate);

// The timeline in each format. `name`: the timeline's (the output file's name).
std::string WriteOtio(const Timeline& t, const std::string& name);
std::string WriteFcpxml(const Timeline& t, const std::string& name);
std::string WriteEdl(const Timeline& t, const std::string& name);
std::string WriteMlt(const Timeline& t, const std::string& name);

// The writer for an output's extension (".otio", ".fcpxml", ".edl", ".mlt"); null for another.
using TimelineWriter = std::string (*)(const Timeline&, const std::string&);
TimelineWriter WriterFor(const std::string& outputPath);

}  // namespace orvane
