// MLT XML, as Kdenlive and Shotcut read it: a profile at the timeline's rate, a producer a file,
// a playlist a track (blanks and entries, in frames), all in one tractor. A file with video plays
// its sound from its video track; the audio tracks hold the files without video.
#include "timeline.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orvane {

namespace {

std::string Id(const char* kind, std::size_t n) {
    std::string id = kind;
    id += std::to_string(n);
    return id;
}

void Property(pugi::xml_node node, const char* name, const std::string& value) {
    pugi::xml_node p = node.append_child("property");
    p.append_attribute("name") = name;
    p.text() = value.c_str();
}

}  // namespace

std::string WriteMlt(const Timeline& t, const std::string& name) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node mlt = doc.append_child("mlt");
    mlt.append_attribute("LC_NUMERIC") = "C";
    mlt.append_attribute("version") = "7.0.0";
    mlt.append_attribute("title") = name.c_str();
    mlt.append_attribute("producer") = "main";

    const auto [width, height] = t.FrameSize();
    pugi::xml_node profile = mlt.append_child("profile");
    profile.append_attribute("description") = name.c_str();
    profile.append_attribute("width") = width;
    profile.append_attribute("height") = height;
    profile.append_attribute("progressive") = 1;
    profile.append_attribute("sample_aspect_num") = 1;
    profile.append_attribute("sample_aspect_den") = 1;
    profile.append_attribute("display_aspect_num") = width;
    profile.append_attribute("display_aspect_den") = height;
    profile.append_attribute("frame_rate_num") = static_cast<long long>(t.rate.numerator);
    profile.append_attribute("frame_rate_den") = static_cast<long long>(t.rate.denominator);
    profile.append_attribute("colorspace") = 709;

    const double fps = t.rate.Fps();
    const auto frames = [fps](double seconds) {
        return static_cast<long long>(std::llround(seconds * fps));
    };
    for (std::size_t i = 0; i < t.media.size(); ++i) {
        const TimelineMedium& m = t.media[i];
        const long long length =
            std::max(1LL, frames(static_cast<double>(m.samples) / m.samplingRate));
        pugi::xml_node producer = mlt.append_child("producer");
        producer.append_attribute("id") = Id("producer", i).c_str();
        producer.append_attribute("in") = 0;
        producer.append_attribute("out") = length - 1;
        Property(producer, "length", std::to_string(length));
        Property(producer, "resource", m.absolutePath);
        char drift[32];
        std::snprintf(drift, sizeof drift, "%+.2f", m.driftPpm);
        producer.append_child(pugi::node_comment)
            .set_value((" drift_ppm " + std::string(drift) + " ").c_str());
        Property(producer, "meta.orvane.drift_ppm", drift);
        Property(producer, "meta.orvane.ltc_time_reference", std::to_string(m.startSamples));
    }
    pugi::xml_node tractor;
    std::vector<std::pair<std::string, bool>> playlists;  // id, audio only
    int index = 0;
    for (const TimelineTrack& track : t.tracks) {
        const bool any = std::any_of(
            track.clips.begin(), track.clips.end(),
            [&](const TimelineClip& c) { return track.video || !t.media[c.medium].hasVideo; });
        if (!any) {
            continue;  // an audio track of video files' sound only
        }
        const std::string id = Id("playlist", static_cast<std::size_t>(index++));
        pugi::xml_node playlist = mlt.append_child("playlist");
        playlist.append_attribute("id") = id.c_str();
        long long at = 0;
        for (const TimelineClip& c : track.clips) {
            const TimelineMedium& m = t.media[c.medium];
            if (!track.video && m.hasVideo) {
                continue;  // its sound plays from its video track
            }
            const long long begin = frames(t.ClipStartSeconds(c) - t.StartSeconds());
            const long long length =
                std::max(1LL, frames(static_cast<double>(m.samples) / m.samplingRate));
            if (begin > at) {
                playlist.append_child("blank").append_attribute("length") = begin - at;
            }
            pugi::xml_node entry = playlist.append_child("entry");
            entry.append_attribute("producer") = Id("producer", c.medium).c_str();
            entry.append_attribute("in") = 0;
            entry.append_attribute("out") = length - 1;
            at = std::max(at, begin) + length;
        }
        playlists.emplace_back(id, !track.video);
    }
    tractor = mlt.append_child("tractor");
    tractor.append_attribute("id") = "main";
    tractor.append_attribute("in") = 0;
    tractor.append_attribute("out") =
        static_cast<long long>(std::max<std::int64_t>(1, t.DurationFrames()) - 1);
    for (const auto& [id, audio] : playlists) {
        pugi::xml_node track = tractor.append_child("track");
        track.append_attribute("producer") = id.c_str();
        if (audio) {
            track.append_attribute("hide") = "video";
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace orvane
