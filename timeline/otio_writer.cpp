// OpenTimelineIO's JSON: a Timeline of a Stack of Tracks, each a row of Gaps and Clips with an
// ExternalReference to its file. Audio tracks count in their clips' samples, so a clip sits to
// the sample; video tracks in frames.
#include "timeline.h"

#include "file_url.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane {

namespace {

using Json = nlohmann::ordered_json;

Json Time(double value, double rate) {
    return Json{{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", rate}, {"value", value}};
}

Json Range(double start, double duration, double rate) {
    return Json{{"OTIO_SCHEMA", "TimeRange.1"},
                {"duration", Time(duration, rate)},
                {"start_time", Time(start, rate)}};
}

// "V1", "A2": a track's name.
std::string TrackName(bool video, int n) {
    std::string name = video ? "V" : "A";
    name += std::to_string(n);
    return name;
}

Json Item(const char* schema, const std::string& name) {
    return Json{{"OTIO_SCHEMA", schema}, {"metadata", Json::object()}, {"name", name}};
}

}  // namespace

std::string WriteOtio(const Timeline& t, const std::string& name) {
    const double fps = t.rate.Fps();
    Json stack = Item("Stack.1", "tracks");
    stack["source_range"] = nullptr;
    stack["effects"] = Json::array();
    stack["markers"] = Json::array();
    stack["enabled"] = true;
    Json& children = stack["children"] = Json::array();
    int videoTracks = 0;
    int audioTracks = 0;
    for (const TimelineTrack& track : t.tracks) {
        Json j =
            Item("Track.1", TrackName(track.video, track.video ? ++videoTracks : ++audioTracks));
        j["source_range"] = nullptr;
        j["effects"] = Json::array();
        j["markers"] = Json::array();
        j["enabled"] = true;
        Json& items = j["children"] = Json::array();
        double at = 0;  // seconds after the timeline's start reached so far
        const TimelineClip* previous = nullptr;
        for (const TimelineClip& c : track.clips) {
            const TimelineMedium& m = t.media[c.medium];
            // Audio at the file's sampling rate, video at the timeline's frame rate.
            const double rate = track.video ? fps : m.samplingRate;
            const double begin = t.ClipStartSeconds(c) - t.StartSeconds();
            const double length = static_cast<double>(m.samples) / m.samplingRate;
            const auto count = [&](double seconds) {
                return track.video ? std::round(seconds * fps) : std::round(seconds * rate);
            };
            // Between two files of one rate the gap is counted in whole samples, exactly.
            const TimelineMedium* p = previous != nullptr ? &t.media[previous->medium] : nullptr;
            const double gapLength =
                !track.video && p != nullptr && p->samplingRate == m.samplingRate
                    ? static_cast<double>(c.offsetSamples - previous->offsetSamples - p->samples)
                : !track.video && p == nullptr ? static_cast<double>(c.offsetSamples)
                                               : count(begin) - count(at);
            if (gapLength > 0) {
                Json gap = Item("Gap.1", "");
                gap["source_range"] = Range(0, gapLength, rate);
                gap["effects"] = Json::array();
                gap["markers"] = Json::array();
                gap["enabled"] = true;
                items.push_back(std::move(gap));
            }
            Json clip = Item("Clip.2", m.name);
            clip["metadata"]["orvane"] = {{"drift_ppm", std::round(m.driftPpm * 100) / 100},
                                          {"ltc_time_reference", m.startSamples},
                                          {"sampling_rate", m.samplingRate}};
            const double duration = track.video ? count(length) : static_cast<double>(m.samples);
            clip["source_range"] = Range(0, duration, rate);
            clip["effects"] = Json::array();
            clip["markers"] = Json::array();
            clip["enabled"] = true;
            Json reference = Item("ExternalReference.1", m.name);
            reference["available_range"] = Range(0, duration, rate);
            reference["available_image_bounds"] = nullptr;
            reference["target_url"] = FileUrl(m.absolutePath);
            clip["media_references"] = {{"DEFAULT_MEDIA", std::move(reference)}};
            clip["active_media_reference_key"] = "DEFAULT_MEDIA";
            items.push_back(std::move(clip));
            at = begin + (track.video ? count(length) / fps : length);
            previous = &c;
        }
        j["kind"] = track.video ? "Video" : "Audio";
        children.push_back(std::move(j));
    }
    Json timeline = Item("Timeline.1", name);
    timeline["global_start_time"] = Time(static_cast<double>(t.startFrame), fps);
    timeline["tracks"] = std::move(stack);
    return timeline.dump(2) + "\n";
}

}  // namespace orvane
