// FCPXML 1.9: an asset a file (its media as a media-rep), and a sequence whose spine is one gap
// the length of the timeline holding every file as a connected clip, on a lane of its own kind
// (video above, audio below), at an offset in the gap counted in samples ("777/48000s"), so that
// Final Cut Pro and DaVinci Resolve place the audio to the sample.
#include "timeline.h"

#include "file_url.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

namespace orvane {

namespace {

// "n/ds" reduced, "ns" for whole seconds, "0s".
std::string Seconds(std::int64_t n, std::int64_t d) {
    if (n == 0) {
        return "0s";
    }
    const std::int64_t g = std::gcd(n, d);
    n /= g;
    d /= g;
    return d == 1 ? std::to_string(n) + "s" : std::to_string(n) + "/" + std::to_string(d) + "s";
}

// The name Final Cut gives a progressive format of this height and rate.
std::string FormatName(const Timeline& t, int height) {
    const std::string rate = t.rate.denominator == 1001 ? (t.rate.nominal == 24 ? "2398" : "2997")
                                                        : std::to_string(t.rate.nominal);
    return "FFVideoFormat" + std::to_string(height) + "p" + rate;
}

// A medium's asset id: r2, r3, ... (r1 is the format).
std::string AssetId(std::size_t medium) {
    std::string id = "r";
    id += std::to_string(medium + 2);
    return id;
}

std::string Drift(const TimelineMedium& m) {
    char text[64];
    std::snprintf(text, sizeof text, "drift_ppm %+.2f", m.driftPpm);
    return text;
}

}  // namespace

std::string WriteFcpxml(const Timeline& t, const std::string& name) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype).set_value("fcpxml");
    pugi::xml_node fcpxml = doc.append_child("fcpxml");
    fcpxml.append_attribute("version") = "1.9";
    pugi::xml_node resources = fcpxml.append_child("resources");

    const auto [width, height] = t.FrameSize();
    pugi::xml_node format = resources.append_child("format");
    format.append_attribute("id") = "r1";
    format.append_attribute("name") = FormatName(t, height).c_str();
    format.append_attribute("frameDuration") =
        Seconds(t.rate.denominator, t.rate.numerator).c_str();
    format.append_attribute("width") = width;
    format.append_attribute("height") = height;

    for (std::size_t i = 0; i < t.media.size(); ++i) {
        const TimelineMedium& m = t.media[i];
        pugi::xml_node asset = resources.append_child("asset");
        asset.append_attribute("id") = AssetId(i).c_str();
        asset.append_attribute("name") = m.name.c_str();
        asset.append_attribute("start") = "0s";
        asset.append_attribute("duration") = Seconds(m.samples, m.samplingRate).c_str();
        asset.append_attribute("hasVideo") = m.hasVideo ? "1" : "0";
        if (m.hasVideo) {
            asset.append_attribute("format") = "r1";
        }
        asset.append_attribute("hasAudio") = "1";
        asset.append_attribute("audioSources") = "1";
        asset.append_attribute("audioChannels") = m.channels;
        asset.append_attribute("audioRate") = m.samplingRate;
        pugi::xml_node rep = asset.append_child("media-rep");
        rep.append_attribute("kind") = "original-media";
        rep.append_attribute("src") = FileUrl(m.absolutePath).c_str();
    }

    // The timeline's start and length in frames of its rate, as seconds.
    const std::int64_t startN = t.startFrame * t.rate.denominator;
    const std::int64_t frames = std::max<std::int64_t>(1, t.DurationFrames());
    pugi::xml_node event = fcpxml.append_child("library").append_child("event");
    event.append_attribute("name") = name.c_str();
    pugi::xml_node project = event.append_child("project");
    project.append_attribute("name") = name.c_str();
    pugi::xml_node sequence = project.append_child("sequence");
    sequence.append_attribute("format") = "r1";
    sequence.append_attribute("duration") =
        Seconds(frames * t.rate.denominator, t.rate.numerator).c_str();
    sequence.append_attribute("tcStart") = Seconds(startN, t.rate.numerator).c_str();
    sequence.append_attribute("tcFormat") = t.rate.dropFrame ? "DF" : "NDF";
    sequence.append_attribute("audioLayout") = "stereo";
    sequence.append_attribute("audioRate") = "48k";
    pugi::xml_node gap = sequence.append_child("spine").append_child("gap");
    gap.append_attribute("name") = "Gap";
    gap.append_attribute("offset") = Seconds(startN, t.rate.numerator).c_str();
    gap.append_attribute("start") = Seconds(startN, t.rate.numerator).c_str();
    gap.append_attribute("duration") =
        Seconds(frames * t.rate.denominator, t.rate.numerator).c_str();

    // Each file once, on the lane of its first track: video files on lanes 1, 2, ... with their
    // audio, audio files on -1, -2, ...
    std::vector<bool> placed(t.media.size(), false);
    int videoLane = 0;
    int audioLane = 0;
    for (const TimelineTrack& track : t.tracks) {
        const int lane = track.video ? ++videoLane : -(++audioLane);
        for (const TimelineClip& c : track.clips) {
            if (placed[c.medium]) {
                continue;
            }
            placed[c.medium] = true;
            const TimelineMedium& m = t.media[c.medium];
            // The gap's own time runs from the timeline's start: the clip's offset in it is
            // that start plus the clip's samples after it, at the file's rate.
            const std::int64_t rate = m.samplingRate;
            const long double startInRate = static_cast<long double>(startN) * rate /
                                            static_cast<long double>(t.rate.numerator);
            const auto offset =
                static_cast<std::int64_t>(std::llround(startInRate)) + c.offsetSamples;
            gap.append_child(pugi::node_comment)
                .set_value((" " + m.name + ": " + Drift(m) + " ").c_str());
            pugi::xml_node clip = gap.append_child("asset-clip");
            clip.append_attribute("ref") = AssetId(c.medium).c_str();
            clip.append_attribute("lane") = lane;
            clip.append_attribute("offset") = Seconds(offset, rate).c_str();
            clip.append_attribute("name") = m.name.c_str();
            clip.append_attribute("start") = "0s";
            clip.append_attribute("duration") = Seconds(m.samples, rate).c_str();
            clip.append_attribute("tcFormat") = t.rate.dropFrame ? "DF" : "NDF";
            if (!m.hasVideo) {
                clip.append_attribute("audioRole") = "dialogue";
            }
        }
    }
    std::ostringstream out;
    doc.save(out, "    ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace orvane
