// CMX 3600: an event a file, in the order of their record-in, with the file's LTC as its source
// and record times (the timeline runs in time of day), to the frame; the clip's name and its
// drift as comments.
#include "timeline.h"

#include "timecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

std::string WriteEdl(const Timeline& t, const std::string& name) {
    std::string edl = "TITLE: " + name + "\n";
    edl += t.rate.dropFrame ? "FCM: DROP FRAME\n\n" : "FCM: NON-DROP FRAME\n\n";
    struct Event {
        double start;
        std::size_t medium;
    };
    std::vector<Event> events;
    std::vector<bool> seen(t.media.size(), false);
    for (const TimelineTrack& track : t.tracks) {
        for (const TimelineClip& c : track.clips) {
            if (!seen[c.medium]) {
                seen[c.medium] = true;
                events.push_back({t.ClipStartSeconds(c), c.medium});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.start < b.start; });
    const double fps = t.rate.Fps();
    const auto tc = [&t](std::int64_t frame) {
        return Text(FromFrameOfDay(frame, t.rate.nominal, t.rate.dropFrame));
    };
    int number = 0;
    for (const Event& e : events) {
        const TimelineMedium& m = t.media[e.medium];
        const auto in = static_cast<std::int64_t>(std::llround(e.start * fps));
        const auto length = std::max<std::int64_t>(
            1, std::llround(static_cast<double>(m.samples) / m.samplingRate * fps));
        // B: the picture and the first audio channel; A: audio only.
        char line[160];
        std::snprintf(line, sizeof line, "%03d  AX       %-5s C        %s %s %s %s\n", ++number,
                      m.hasVideo ? "B" : "A", tc(in).c_str(), tc(in + length).c_str(),
                      tc(in).c_str(), tc(in + length).c_str());
        edl += line;
        edl += "* FROM CLIP NAME: " + m.name + "\n";
        std::snprintf(line, sizeof line,
                      "* COMMENT: LTC TIME REFERENCE %llu AT %d HZ, DRIFT %+.2f PPM\n",
                      static_cast<unsigned long long>(m.startSamples), m.samplingRate, m.driftPpm);
        edl += line;
        edl += "\n";
    }
    return edl;
}

}  // namespace orvane
