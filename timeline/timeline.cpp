#include "timeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvane {

namespace {

double StartOf(const TimelineMedium& m) {
    return static_cast<double>(m.startSamples) / m.samplingRate;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

double Timeline::StartSeconds() const {
    return static_cast<double>(startFrame) * static_cast<double>(rate.denominator) /
           static_cast<double>(rate.numerator);
}

double Timeline::ClipStartSeconds(const TimelineClip& c) const {
    return StartSeconds() + static_cast<double>(c.offsetSamples) / media[c.medium].samplingRate;
}

double Timeline::ClipEndSeconds(const TimelineClip& c) const {
    const TimelineMedium& m = media[c.medium];
    return ClipStartSeconds(c) + static_cast<double>(m.samples) / m.samplingRate;
}

std::int64_t Timeline::DurationFrames() const {
    double end = StartSeconds();
    for (const TimelineTrack& track : tracks) {
        for (const TimelineClip& c : track.clips) {
            end = std::max(end, ClipEndSeconds(c));
        }
    }
    return static_cast<std::int64_t>(std::ceil((end - StartSeconds()) * rate.Fps() - 1e-6));
}

std::pair<int, int> Timeline::FrameSize() const {
    for (const TimelineMedium& m : media) {
        if (m.hasVideo && m.width > 0 && m.height > 0) {
            return {m.width, m.height};
        }
    }
    return {1920, 1080};
}

Timeline LayOut(std::vector<TimelineMedium> media, const TimelineRate& rate) {
    Timeline t;
    t.rate = rate;
    std::stable_sort(
        media.begin(), media.end(), [](const TimelineMedium& a, const TimelineMedium& b) {
            return StartOf(a) < StartOf(b) || (StartOf(a) == StartOf(b) && a.path < b.path);
        });
    t.media = std::move(media);
    if (t.media.empty()) {
        return t;
    }
    t.startFrame =
        static_cast<std::int64_t>(std::floor(StartOf(t.media.front()) * rate.Fps() + 1e-9));
    // The timeline's start in each medium's samples, as exactly as a double holds it (a day of
    // 192000 Hz samples is under 2^35).
    const long double start = static_cast<long double>(t.startFrame) *
                              static_cast<long double>(rate.denominator) /
                              static_cast<long double>(rate.numerator);
    std::vector<TimelineTrack> video;
    std::vector<TimelineTrack> audio;
    std::vector<double> videoEnds;
    std::vector<double> audioEnds;
    const auto place = [&t](std::vector<TimelineTrack>& tracks, std::vector<double>& ends,
                            const TimelineClip& clip, bool isVideo) {
        const double begin = t.ClipStartSeconds(clip);
        // A sample's overlap is a take continued in the next file, not a second take.
        const double slack = 1.5 / t.media[clip.medium].samplingRate;
        std::size_t best = tracks.size();
        for (std::size_t k = 0; k < tracks.size(); ++k) {
            if (ends[k] <= begin + slack && (best == tracks.size() || ends[k] > ends[best])) {
                best = k;
            }
        }
        if (best == tracks.size()) {
            tracks.push_back({isVideo, {}});
            ends.push_back(0);
        }
        tracks[best].clips.push_back(clip);
        ends[best] = t.ClipEndSeconds(clip);
    };
    for (std::size_t i = 0; i < t.media.size(); ++i) {
        const TimelineMedium& m = t.media[i];
        const long double offset = static_cast<long double>(m.startSamples) -
                                   start * static_cast<long double>(m.samplingRate);
        const TimelineClip clip{i, static_cast<std::int64_t>(std::llround(offset))};
        if (m.hasVideo) {
            place(video, videoEnds, clip, true);
        }
        place(audio, audioEnds, clip, false);
    }
    t.tracks = std::move(video);
    t.tracks.insert(t.tracks.end(), audio.begin(), audio.end());
    return t;
}

TimelineWriter WriterFor(const std::string& outputPath) {
    if (EndsWith(outputPath, ".otio")) {
        return WriteOtio;
    }
    if (EndsWith(outputPath, ".fcpxml")) {
        return WriteFcpxml;
    }
    if (EndsWith(outputPath, ".edl")) {
        return WriteEdl;
    }
    if (EndsWith(outputPath, ".mlt")) {
        return WriteMlt;
    }
    return nullptr;
}

}  // namespace orvane
