#include "timeline_command.h"

#include "file_jobs.h"
#include "file_report.h"
#include "file_timing.h"
#include "replacement_file.h"
#include "text_escapes.h"
#include "timeline.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane {

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// "25fps NDF", "29.97fps DF": a timeline rate as the summary lines say it.
std::string RateName(const TimelineRate& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g fps %s", r.Fps(), r.dropFrame ? "DF" : "NDF");
    return text;
}

void Say(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "%s: %s: %s\n", kDecodeProgram, EscapedName(path).c_str(), text.c_str());
}

}  // namespace

int WriteTimeline(const CliOptions& o, const std::vector<Input>& inputs) {
    const TimelineWriter writer = WriterFor(o.timeline);
    if (writer == nullptr) {
        return UsageError("--timeline " + o.timeline +
                          ": the extension names no format (.otio, .fcpxml, .edl or .mlt)");
    }
    int status = 0;
    struct Found {
        TimelineMedium medium;
        TimelineRate rate;
    };
    // Each file decoded on its own job; the ones with LTC kept in input order.
    std::vector<std::optional<Found>> each(inputs.size());
    RunJobs(
        inputs.size(), o.jobs,
        [&](std::size_t i) {
            JobResult result;
            const std::string& path = inputs[i].path;
            const auto say = [&](const std::string& text, int s) {
                result.err +=
                    std::string(kDecodeProgram) + ": " + EscapedName(path) + ": " + text + "\n";
                result.status = s;
            };
            ReportCollector collector(nullptr);
            const FileDecodeResult r = DecodeFile(path, o.channel, collector);
            if (!r.ok) {
                if (!(inputs[i].fromFolder && r.error.rfind("not an audio file", 0) == 0)) {
                    say(r.error, 2);
                }
                return result;
            }
            const ContinuityReport report = FileReport(path, r, collector.frames);
            if (!report.timing.known) {
                say("no LTC: left out of the timeline", 1);
                return result;
            }
            const ExactLtcRate exact = ExactRateOf(report);
            TimelineMedium m;
            m.path = path;
            m.absolutePath = Absolute(path);
            m.name = BaseName(path);
            m.samplingRate = r.samplingRate;
            m.samples = r.samples;
            m.startSamples = report.timing.timeReference;
            m.channels = r.fileChannels;
            m.hasVideo = r.metadata.hasVideo;
            m.width = r.metadata.videoWidth;
            m.height = r.metadata.videoHeight;
            m.driftPpm = report.timing.driftPpm;
            each[i] =
                Found{m, {exact.numerator, exact.denominator, report.dropFrame, exact.nominal}};
            return result;
        },
        [&](std::size_t, JobResult& r) {
            std::fputs(r.err.c_str(), stderr);
            status = std::max(status, r.status);
        },
        [&](std::size_t i) { return FileSize(inputs[i].path); });
    std::vector<Found> found;
    for (std::optional<Found>& f : each) {
        if (f) {
            found.push_back(std::move(*f));
        }
    }
    // The timeline runs at the rate most files have (the first file's among equals).
    std::map<std::tuple<std::int64_t, std::int64_t, bool>, int> votes;
    for (const Found& f : found) {
        ++votes[{f.rate.numerator, f.rate.denominator, f.rate.dropFrame}];
    }
    TimelineRate rate;
    int most = 0;
    for (const Found& f : found) {
        const int n = votes[{f.rate.numerator, f.rate.denominator, f.rate.dropFrame}];
        if (n > most) {
            most = n;
            rate = f.rate;
        }
    }
    std::vector<TimelineMedium> media;
    for (const Found& f : found) {
        if (f.rate.numerator != rate.numerator || f.rate.denominator != rate.denominator ||
            f.rate.dropFrame != rate.dropFrame) {
            Say(f.medium.path, "its LTC runs at " + RateName(f.rate) + ", the timeline at " +
                                   RateName(rate) + ": left out");
            status = 2;
            continue;
        }
        media.push_back(f.medium);
    }
    if (media.empty()) {
        std::fprintf(stderr, "%s: %s: no file with LTC: no timeline written\n", kDecodeProgram,
                     EscapedName(o.timeline).c_str());
        return std::max(status, 1);
    }
    const Timeline timeline = LayOut(std::move(media), rate);
    std::string name = BaseName(o.timeline);
    name = name.substr(0, name.rfind('.'));
    const std::string text = writer(timeline, name);
    ReplacementFile out(o.timeline, "");
    if (!out.Ok() || !out.Write(text.data(), text.size()) || !out.Commit()) {
        std::fprintf(stderr, "%s: %s: %s\n", kDecodeProgram, EscapedName(o.timeline).c_str(),
                     out.Error().c_str());
        return 2;
    }
    std::printf("%s: %s: %zu files on %zu tracks at %s\n", kDecodeProgram,
                EscapedName(o.timeline).c_str(), timeline.media.size(), timeline.tracks.size(),
                RateName(rate).c_str());
    return status;
}

}  // namespace orvane
