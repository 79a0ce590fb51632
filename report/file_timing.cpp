#include "file_timing.h"

#include "timecode.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

std::int64_t FrameOf(const ReportFrame& f, int nominal) {
    return FrameOfDay({f.hours, f.minutes, f.seconds, f.frames, f.dropFrame}, nominal);
}

// A run of forward frames fitted: frame k of the day ends (its bit 63) at a + b k.
struct Line {
    double a = 0;
    double b = 0;
    std::size_t frames = 0;
    std::int64_t first = 0;  // the run's first and last frame's end
    std::int64_t last = 0;
};

// The forward frames of `segment`, in frame numbers counted at `nominal`, fitted by least
// squares (centred, so that frame numbers of a day and positions of hours keep their precision).
// With one frame the slope is the nominal period.
std::optional<Line> Fit(const std::vector<ReportFrame>& frames, const ReportSegment& segment,
                        int nominal, double period) {
    if (!segment.forward) {
        return std::nullopt;
    }
    std::vector<std::pair<double, double>> points;
    for (const ReportFrame& f : frames) {
        if (f.forward && f.start >= segment.firstSample && f.end <= segment.lastSample) {
            points.emplace_back(static_cast<double>(FrameOf(f, nominal)),
                                static_cast<double>(f.end));
        }
    }
    if (points.empty()) {
        return std::nullopt;
    }
    double mk = 0;
    double me = 0;
    for (const auto& [k, e] : points) {
        mk += k;
        me += e;
    }
    mk /= static_cast<double>(points.size());
    me /= static_cast<double>(points.size());
    double skk = 0;
    double ske = 0;
    for (const auto& [k, e] : points) {
        skk += (k - mk) * (k - mk);
        ske += (k - mk) * (e - me);
    }
    Line line;
    line.b = skk > 0 ? ske / skk : period;
    line.a = me - line.b * mk;
    line.frames = points.size();
    line.first = static_cast<std::int64_t>(points.front().second);
    line.last = static_cast<std::int64_t>(points.back().second);
    return line;
}

// The frame of day at sample `s` on `line`, with its fraction: a frame starts 64 bit cells
// (0.8 of a frame) before the end of its bit 63.
double FramesAt(const Line& line, double s) {
    return (s - (line.a + 1 - 0.8 * line.b)) / line.b;
}

}  // namespace

ExactLtcRate ExactRateOf(const ContinuityReport& r) {
    if (r.rate <= 0) {
        return {};
    }
    struct Standard {
        std::int64_t numerator, denominator;
        int nominal;
    };
    constexpr Standard kStandards[] = {
        {24000, 1001, 24}, {24, 1, 24}, {25, 1, 25}, {30000, 1001, 30}, {30, 1, 30}};
    const Standard* nearest = &kStandards[0];
    for (const Standard& s : kStandards) {
        const double fps = static_cast<double>(s.numerator) / static_cast<double>(s.denominator);
        const double best =
            static_cast<double>(nearest->numerator) / static_cast<double>(nearest->denominator);
        if (std::abs(fps - r.rate) < std::abs(best - r.rate)) {
            nearest = &s;
        }
    }
    // Drop-frame numbering is 29.97 fps, whatever the measured rate is nearest.
    if (r.dropFrame) {
        nearest = &kStandards[3];
    }
    ExactLtcRate exact;
    exact.numerator = nearest->numerator;
    exact.denominator = nearest->denominator;
    exact.fps = static_cast<double>(exact.numerator) / static_cast<double>(exact.denominator);
    exact.nominal = nearest->nominal;
    return exact;
}

void AddTiming(ContinuityReport& r, const std::vector<ReportFrame>& frames,
               const std::optional<VideoStart>& video) {
    const ExactLtcRate exact = ExactRateOf(r);
    if (exact.fps <= 0 || r.segments.empty() || r.samplingRate <= 0) {
        return;
    }
    const double period = r.samplingRate / exact.fps;
    // The time at sample 0 from the first run; the drift from the longest, which measures it
    // over most of the file.
    std::optional<Line> first;
    std::optional<Line> longest;
    for (const ReportSegment& s : r.segments) {
        const std::optional<Line> line = Fit(frames, s, exact.nominal, period);
        if (!line) {
            continue;
        }
        if (!first) {
            first = line;
        }
        if (!longest || line->last - line->first > longest->last - longest->first) {
            longest = line;
        }
    }
    if (!first) {
        return;
    }
    ContinuityReport::Timing& t = r.timing;
    t.known = true;
    const double day = static_cast<double>(FramesPerDay(exact.nominal, r.dropFrame));
    t.startFrames = std::fmod(FramesAt(*first, 0) + day, day);
    // The frames counted to real time at the exact rate, as samples at the file's rate.
    t.timeReference = static_cast<std::uint64_t>(
        std::llround(t.startFrames * r.samplingRate * static_cast<double>(exact.denominator) /
                     static_cast<double>(exact.numerator)));
    if (longest->frames >= 2) {
        // The LTC's frames a second on the sampling clock against the exact rate.
        t.driftPpm = (period / longest->b - 1) * 1e6;
        t.slippedFrames = t.driftPpm * 1e-6 * static_cast<double>(r.samples) / period;
    }
    if (video) {
        t.hasVideo = true;
        const double at = video->seconds * r.samplingRate;
        t.videoFrames = FramesAt(*first, at);
        const double nearest = std::round(t.videoFrames);
        t.videoOffsetSamples = std::llround((t.videoFrames - nearest) * first->b);
        t.videoStartTimecode =
            Text(FromFrameOfDay(static_cast<std::int64_t>(nearest), exact.nominal, r.dropFrame));
    }
}

void AddContainerTimecode(ContinuityReport& r, const std::string& timecode,
                          const std::string& from) {
    r.hasContainerTimecode = true;
    ContinuityReport::ContainerTimecode& c = r.container;
    c.timecode = timecode;
    c.from = from;
    const std::optional<Timecode> parsed = ParseText(timecode);
    const ExactLtcRate exact = ExactRateOf(r);
    if (!parsed) {
        c.problem = "'" + timecode + "' is not a timecode";
        return;
    }
    if (!r.timing.known || exact.nominal == 0) {
        c.problem = "no LTC to compare it with";
        return;
    }
    const double ltc = r.timing.hasVideo ? r.timing.videoFrames : r.timing.startFrames;
    const double day = static_cast<double>(FramesPerDay(exact.nominal, r.dropFrame));
    double offset = ltc - static_cast<double>(FrameOfDay(*parsed, exact.nominal));
    // Across midnight, the nearer way round.
    offset -= day * std::round(offset / day);
    c.offsetFrames = offset;
}

}  // namespace orvane
