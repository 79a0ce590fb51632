#include "continuity_report.h"

#include "timecode.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

Timecode TimeOf(const ReportFrame& f) {
    return {f.hours, f.minutes, f.seconds, f.frames, f.dropFrame};
}

// The same timecode has another number in another counting: 00:00:01:00 is frame 24 at 24 and
// frame 30 at 30.
std::int64_t FrameNumber(const ReportFrame& f, int nominal) {
    return FrameOfDay(TimeOf(f), nominal);
}

std::string TimecodeOf(std::int64_t n, int nominal, bool dropFrame) {
    return Text(FromFrameOfDay(n, nominal, dropFrame));
}

// As the decoder prints the frame.
std::string TextOf(const ReportFrame& f) {
    return Text(TimeOf(f));
}

// The median distance of frames one apart, in samples: the frame period, unbiased by lost
// frames and jumps.
double MedianPeriod(const std::vector<ReportFrame>& frames, int nominal) {
    std::vector<std::int64_t> d;
    // Reverse play counts down, so the sign is turned and a step of 1 means the next frame in
    // either direction. Repeats, gaps and the wrap at midnight give other steps and are left out.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const ReportFrame& a = frames[i - 1];
        const ReportFrame& b = frames[i];
        const std::int64_t step =
            (FrameNumber(b, nominal) - FrameNumber(a, nominal)) * (b.forward ? 1 : -1);
        if (a.forward == b.forward && a.dropFrame == b.dropFrame && step == 1) {
            d.push_back(b.end - a.end);
        }
    }
    // No neighbouring pair was found. BuildReport takes 0 as an unknown period.
    if (d.empty()) {
        return 0;
    }
    // Only the middle element has to be in place, so a full sort is not needed. An even count
    // takes the upper of the two middle ones: index 2 of 4.
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
    return static_cast<double>(d[d.size() / 2]);
}

std::string Rate(double fps) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", fps);
    return text;
}

}  // namespace

namespace {

// Each second's highest frame level, where any frame's level was measured.
std::vector<double> SecondPeaks(const std::vector<ReportFrame>& frames, int samplingRate,
                                std::int64_t samples) {
    const bool measured = std::any_of(frames.begin(), frames.end(), [](const ReportFrame& f) {
        return !std::isnan(f.levelDbfs);
    });
    if (!measured || samplingRate <= 0) {
        return {};
    }
    std::vector<double> peaks(static_cast<std::size_t>((samples + samplingRate - 1) / samplingRate),
                              kNotMeasured);
    for (const ReportFrame& f : frames) {
        const auto second =
            static_cast<std::size_t>(std::max<std::int64_t>(0, f.start) / samplingRate);
        if (second < peaks.size() && !std::isnan(f.levelDbfs) &&
            (std::isnan(peaks[second]) || f.levelDbfs > peaks[second])) {
            peaks[second] = f.levelDbfs;
        }
    }
    return peaks;
}

}  // namespace

ContinuityReport BuildReport(const std::vector<ReportFrame>& frames, int samplingRate,
                             std::int64_t samples, std::int64_t rejected,
                             const std::vector<std::int64_t>& rejectedAt) {
    const ReportEvent rejection{
        "rejected", rejectedAt.empty() ? -1 : rejectedAt.front(), "", "", rejected, rejectedAt};
    ContinuityReport r;
    r.samplingRate = samplingRate;
    r.samples = samples;
    r.secondPeaks = SecondPeaks(frames, samplingRate, samples);
    if (frames.empty()) {
        if (rejected > 0) {
            r.events.push_back(rejection);
        }
        return r;
    }
    // The counting: 30 when a frame number reaches 25, else 25 when one reaches 24, else 24 (a
    // short file of 24 fps never shows 24 or more; nor does one of 25 fps under a second).
    int top = 0;
    for (const ReportFrame& f : frames) {
        top = std::max(top, f.frames);
    }
    int nominal = top >= 25 ? 30 : top >= 24 ? 25 : 24;
    const double period0 = MedianPeriod(frames, nominal);
    if (top < 24 && period0 > 0) {
        const double fps = samplingRate / period0;
        nominal = fps > 27.5 ? 30 : fps > 24.5 ? 25 : 24;
    }

    struct Open {
        std::size_t first = 0;
        std::size_t last = 0;
        std::int64_t frames = 0;
        std::int64_t span = 0;  // frame numbers from the first to the last
    } open;
    auto close = [&](const Open& o) {
        const ReportFrame& a = frames[o.first];
        const ReportFrame& b = frames[o.last];
        ReportSegment s;
        s.first = TextOf(a);
        s.last = TextOf(b);
        s.firstSample = a.start;
        s.lastSample = b.end;
        s.firstEnd = a.end;
        s.frames = o.frames;
        s.expected = o.span + 1;
        s.forward = a.forward;
        s.dropFrame = a.dropFrame;
        s.userBits = a.userBits;
        s.rate = o.span > 0 && b.end > a.end ? samplingRate * static_cast<double>(o.span) /
                                                   static_cast<double>(b.end - a.end)
                                             : 0;
        // The input's level over the segment's frames; a frame within half a dB of full scale
        // clipped, one below -50 dBFS is too low for a reliable read.
        std::vector<double> levels;
        std::int64_t clipped = -1;
        std::int64_t low = -1;
        for (std::size_t k = o.first; k <= o.last; ++k) {
            const double l = frames[k].levelDbfs;
            if (std::isnan(l)) {
                continue;
            }
            levels.push_back(l);
            if (l >= -0.5 && clipped < 0) {
                clipped = frames[k].end;
            }
            if (l < -50 && low < 0) {
                low = frames[k].end;
            }
        }
        if (!levels.empty()) {
            std::sort(levels.begin(), levels.end());
            s.levelMin = levels.front();
            s.levelMedian = levels[levels.size() / 2];
            s.levelMax = levels.back();
        }
        if (clipped >= 0) {
            r.events.push_back({"level", clipped, s.first, "clipping", 0});
        }
        if (low >= 0) {
            r.events.push_back({"level", low, s.first, "below -50 dBFS", 0});
        }
        if (!r.segments.empty() && s.rate > 0 && r.segments.back().rate > 0 &&
            std::abs(s.rate - r.segments.back().rate) > 0.005 * s.rate) {
            r.events.push_back({"rate", s.firstEnd, Rate(r.segments.back().rate), Rate(s.rate), 0});
        }
        r.segments.push_back(s);
    };
    open.frames = 1;
    std::int64_t repeats = 0;
    std::size_t userBitsChangedAt = 0;  // the frame whose user bits last changed (0: none)
    int changesInRow = 0;               // frames in a row up to it whose user bits changed
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const ReportFrame& a = frames[i - 1];
        const ReportFrame& b = frames[i];
        const std::int64_t periods =
            period0 > 0 ? std::llround(static_cast<double>(b.end - a.end) / period0) : 1;
        // The step in the file's counting, or in another where that one does not continue
        // (a take at another rate); forward steps across midnight come round the day.
        std::int64_t step = 0;
        for (const int counting : {nominal, 24, 25, 30}) {
            const std::int64_t raw = FrameNumber(b, counting) - FrameNumber(a, counting);
            const std::int64_t days = FramesPerDay(counting, b.dropFrame);
            step = ((raw * (b.forward ? 1 : -1)) % days + days) % days;
            if (step > days / 2) {
                step -= days;
            }
            if (step >= 0 && std::abs(periods - step) <= (step > 1 ? 1 : 0)) {
                break;
            }
        }
        if (b.userBits != a.userBits) {
            // User bits that change from frame to frame (a counter), three frames in a row or
            // more, are one event, from the value before the first change to the last; one or
            // two changes (a misread group) are each their own.
            changesInRow =
                userBitsChangedAt + 1 == i && userBitsChangedAt > 0 ? changesInRow + 1 : 1;
            std::vector<ReportEvent>& e = r.events;
            const std::size_t n = e.size();
            if (changesInRow == 3 && n >= 2 && e[n - 1].kind == "userbits" &&
                e[n - 2].kind == "userbits") {
                e[n - 2].to = b.userBits;
                e[n - 2].changes = 3;
                e.pop_back();
            } else if (changesInRow > 3 && n >= 1 && e.back().kind == "userbits" &&
                       e.back().changes >= 3) {
                e.back().to = b.userBits;
                ++e.back().changes;
            } else {
                e.push_back({"userbits", b.end, a.userBits, b.userBits, 0});
            }
            userBitsChangedAt = i;
        }
        bool breaks = false;
        if (b.forward != a.forward) {
            r.events.push_back(
                {"direction", b.end, a.forward ? "F" : "R", b.forward ? "F" : "R", 0});
            breaks = true;
        } else if (b.dropFrame != a.dropFrame) {
            r.events.push_back(
                {"dropframe", b.end, a.dropFrame ? "1" : "0", b.dropFrame ? "1" : "0", 0});
            breaks = true;
        } else if (step == 0) {
            // The same frame again: a still, or a stopped tape.
            r.events.push_back({"repeat", b.end, TextOf(a), TextOf(b), 0});
            ++repeats;
            open.last = i;
            ++open.frames;
            continue;
        } else if (step == 1 && periods <= 1) {
        } else if (step >= 2 && std::abs(periods - step) <= 1) {
            // The timecode ran on while the signal was lost.
            r.events.push_back({"dropout", b.end, TextOf(a), TextOf(b), step - 1});
        } else {
            r.events.push_back({"jump", b.end, TextOf(a), TextOf(b), 0});
            breaks = true;
        }
        if (breaks) {
            close(open);
            open = Open{i, i, 1, 0};
            continue;
        }
        open.last = i;
        ++open.frames;
        open.span += step;
    }
    close(open);
    if (rejected > 0) {
        r.events.push_back(rejection);
    }
    std::sort(r.events.begin(), r.events.end(),
              [](const ReportEvent& x, const ReportEvent& y) { return x.atSample < y.atSample; });

    // The rate over the whole file: every segment's frame numbers over its samples.
    double span = 0;
    double sampleSpan = 0;
    std::int64_t expected = 0;
    std::int64_t decoded = 0;
    for (const ReportSegment& s : r.segments) {
        expected += s.expected;
        decoded += s.frames;
        if (s.rate > 0) {
            span += s.rate * static_cast<double>(s.lastSample - s.firstEnd) / samplingRate;
            sampleSpan += static_cast<double>(s.lastSample - s.firstEnd);
        }
    }
    decoded -= repeats;
    r.rate = sampleSpan > 0 ? samplingRate * span / sampleSpan : 0;
    r.dropFrame = frames.front().dropFrame;
    r.score =
        expected > 0 ? 100.0 * static_cast<double>(decoded) / static_cast<double>(expected) : 0;

    // The timecode at the first and last samples, carried from the nearest frames at the
    // measured period.
    const double period = r.rate > 0 ? samplingRate / r.rate : period0;
    auto at = [&](const ReportFrame& f, std::int64_t sample, std::string& text,
                  std::int64_t& into) {
        const int dir = f.forward ? 1 : -1;
        if (period <= 0) {
            text = TextOf(f);
            into = 0;
            return;
        }
        // The frame began 64 bit cells before its end in forward play (bits 0 to 63), 80 in
        // reverse (bits 79 down to 0).
        const double start = static_cast<double>(f.end + 1) - period * (f.forward ? 0.8 : 1.0);
        const double frames = std::floor((static_cast<double>(sample) - start) / period);
        const auto k = static_cast<std::int64_t>(frames);
        into = std::llround(static_cast<double>(sample) - start - frames * period);
        text = TimecodeOf(FrameNumber(f, nominal) + dir * k, nominal, f.dropFrame);
    };
    at(frames.front(), 0, r.startTimecode, r.startIntoFrame);
    at(frames.back(), std::max<std::int64_t>(0, samples - 1), r.endTimecode, r.endIntoFrame);
    return r;
}

namespace {

// The LTC at sample 0 against a timestamp of `timeReference` samples since midnight at `rate`
// Hz. The reference counts real samples; drop-frame timecode counts real time too, at
// 30000/1001 frames a second.
void CompareTimestamp(const ContinuityReport& r, std::uint64_t timeReference, int rate,
                      ContinuityReport::Bext& into) {
    into.timeReference = timeReference;
    const std::uint64_t day = static_cast<std::uint64_t>(rate) * 86400;
    if (rate <= 0 || timeReference >= day) {
        into.problem = "TimeReference " + std::to_string(timeReference) + " is past a day";
        return;
    }
    if (r.segments.empty() || r.rate <= 0) {
        into.problem = "no LTC to compare it with";
        return;
    }
    // The standard rate nearest the measured one: 23.976 and 29.97 are 24 and 30 slowed by
    // 1000/1001.
    const double standards[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30};
    double fps = standards[0];
    for (const double s : standards) {
        fps = std::abs(s - r.rate) < std::abs(fps - r.rate) ? s : fps;
    }
    const int nominal = static_cast<int>(std::lround(std::ceil(fps - 0.01)));
    const double stampFrames =
        static_cast<double>(timeReference) / rate * (r.dropFrame ? 30000.0 / 1001 : fps);
    // The LTC at sample 0 as a frame number with a fraction.
    ReportFrame start;
    std::sscanf(r.startTimecode.c_str(), "%d:%d:%d%*c%d", &start.hours, &start.minutes,
                &start.seconds, &start.frames);
    start.dropFrame = r.dropFrame;
    const double period = r.samplingRate / r.rate;
    const double ltcFrames = static_cast<double>(FrameNumber(start, nominal)) -
                             static_cast<double>(r.startIntoFrame) / period;
    into.timecode =
        TimecodeOf(static_cast<std::int64_t>(std::floor(stampFrames + 1e-6)), nominal, r.dropFrame);
    into.offsetFrames = ltcFrames - stampFrames;
    into.offsetMs = into.offsetFrames / r.rate * 1000;
}

// "file timestamp (bext) 10:59:58:01: the LTC at sample 0 is +0.00 frames (+0.0 ms) from it:
// they agree".
std::string TimestampText(const std::string& what, const ContinuityReport::Bext& b) {
    if (!b.problem.empty()) {
        return "file timestamp (" + what + "): not compared: " + b.problem + "\n";
    }
    // Within half a frame the two name the same frame.
    char line[256];
    std::snprintf(line, sizeof line,
                  "file timestamp (%s) %s: the LTC at sample 0 is %+.2f frames (%+.1f ms) from "
                  "it: %s\n",
                  what.c_str(), b.timecode.c_str(), b.offsetFrames, b.offsetMs,
                  std::abs(b.offsetFrames) < 0.5 ? "they agree" : "they differ");
    return line;
}

void TimestampJson(Json& into, const ContinuityReport::Bext& b) {
    into["time_reference"] = b.timeReference;
    if (b.problem.empty()) {
        into["timecode"] = b.timecode;
        into["offset_frames"] = DecimalNumber(b.offsetFrames, 3);
        into["offset_ms"] = DecimalNumber(b.offsetMs, 2);
    } else {
        into["problem"] = b.problem;
    }
}

}  // namespace

void AddTimestamp(ContinuityReport& r, std::uint64_t timeReference) {
    r.hasBext = true;
    CompareTimestamp(r, timeReference, r.samplingRate, r.bext);
}

void AddIxml(ContinuityReport& r, const std::string& xml) {
    r.hasIxml = true;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        r.ixml.problem = std::string("the iXML chunk is not XML (") + parsed.description() + ")";
        return;
    }
    // The elements sit under BWFXML/SPEED; found wherever they are.
    const pugi::xml_node rate = doc.select_node("//TIMECODE_RATE").node();
    const pugi::xml_node flag = doc.select_node("//TIMECODE_FLAG").node();
    if (!rate && !flag) {
        r.ixml.problem = "the iXML chunk has no TIMECODE_RATE or TIMECODE_FLAG";
        return;
    }
    r.ixml.rate = rate.child_value();
    r.ixml.flag = flag.child_value();
    // Its timestamp: samples since midnight as two 32-bit halves, at its own sample rate (the
    // file's when it does not say).
    const pugi::xml_node hi = doc.select_node("//TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI").node();
    const pugi::xml_node lo = doc.select_node("//TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO").node();
    if (hi && lo) {
        r.ixml.hasTimestamp = true;
        const long long rateText =
            doc.select_node("//TIMESTAMP_SAMPLE_RATE").node().text().as_llong(0);
        const int stampRate =
            rateText > 0 && rateText <= 10'000'000 ? static_cast<int>(rateText) : r.samplingRate;
        const std::uint64_t samples =
            (hi.text().as_ullong(0) << 32) | (lo.text().as_ullong(0) & 0xffffffffULL);
        CompareTimestamp(r, samples, stampRate, r.ixml.timestamp);
    }
    if (r.segments.empty() || r.rate <= 0) {
        return;
    }
    long long num = 0;
    long long den = 1;
    if (!r.ixml.rate.empty()) {
        if (std::sscanf(r.ixml.rate.c_str(), "%lld/%lld", &num, &den) < 1 || num <= 0 || den <= 0) {
            r.ixml.problem = "TIMECODE_RATE '" + r.ixml.rate + "' is not a rate";
        } else if (std::abs(static_cast<double>(num) / static_cast<double>(den) - r.rate) > 0.01) {
            r.events.push_back(
                {"metadata", 0, "TIMECODE_RATE " + r.ixml.rate, "measured " + Rate(r.rate), 0});
        }
    }
    if (!r.ixml.flag.empty() && (r.ixml.flag == "DF") != r.dropFrame) {
        r.events.push_back({"metadata", 0, "TIMECODE_FLAG " + r.ixml.flag,
                            std::string("measured ") + (r.dropFrame ? "DF" : "NDF"), 0});
    }
    std::stable_sort(
        r.events.begin(), r.events.end(),
        [](const ReportEvent& x, const ReportEvent& y) { return x.atSample < y.atSample; });
}

namespace {

std::string SignalLine(const ContinuityReport& r) {
    std::string said;
    for (const SignalCondition& c : r.conditions) {
        said += (said.empty() ? "" : "; ") + c.text;
    }
    return "Signal: " + (said.empty() ? std::string("clean") : said) + "\n";
}

}  // namespace

std::string ReportText(const ContinuityReport& r) {
    std::string t;
    char line[256];
    const std::string also = LtcAlsoText(r.otherLtcChannels);
    const std::string stream =
        r.stream >= 0 ? " (stream " + std::to_string(r.stream) + ")" : std::string();
    std::snprintf(line, sizeof line, "channel %d%s%s, %d Hz, %lld samples (%.3f s)\n", r.channel,
                  stream.c_str(), also.c_str(), r.samplingRate, static_cast<long long>(r.samples),
                  r.samplingRate > 0 ? static_cast<double>(r.samples) / r.samplingRate : 0.0);
    t += line;
    if (r.segments.empty()) {
        // What was wrong with the signal is most wanted where nothing read; "clean" is not said of
        // an input that held no LTC.
        return t + "no timecode\n" + (r.conditions.empty() ? std::string() : SignalLine(r));
    }
    t += "frame rate " + Rate(r.rate) + (r.dropFrame ? " DF" : " NDF") + "\n";
    std::snprintf(line, sizeof line, "start %s + %lld samples, end %s + %lld samples\n",
                  r.startTimecode.c_str(), static_cast<long long>(r.startIntoFrame),
                  r.endTimecode.c_str(), static_cast<long long>(r.endIntoFrame));
    t += line;
    t += "segments " + std::to_string(r.segments.size()) + "\n";
    for (const ReportSegment& s : r.segments) {
        std::snprintf(line, sizeof line,
                      "  %s - %s  samples %lld - %lld  %lld frames  %s  %s fps  user bits %s",
                      s.first.c_str(), s.last.c_str(), static_cast<long long>(s.firstSample),
                      static_cast<long long>(s.lastSample), static_cast<long long>(s.frames),
                      s.forward ? "F" : "R", Rate(s.rate).c_str(), s.userBits.c_str());
        t += line;
        if (!std::isnan(s.levelMedian)) {
            std::snprintf(line, sizeof line, "  level %.1f / %.1f / %.1f dBFS", s.levelMin,
                          s.levelMedian, s.levelMax);
            t += line;
        }
        t += "\n";
    }
    t += "events " + std::to_string(r.events.size()) + "\n";
    for (const ReportEvent& e : r.events) {
        if (e.kind == "rejected") {
            t += "  rejected: " + std::to_string(e.missing) + " frames failed the checks";
            for (std::size_t k = 0; k < e.positions.size(); ++k) {
                t += (k == 0 ? ", found at samples " : ", ") + std::to_string(e.positions[k]);
            }
            t += "\n";
            continue;
        }
        std::snprintf(line, sizeof line, "  %s at sample %lld: %s -> %s", e.kind.c_str(),
                      static_cast<long long>(e.atSample), e.from.c_str(), e.to.c_str());
        t += line;
        t += e.kind == "dropout" ? " (" + std::to_string(e.missing) + " frames missing)\n"
             : e.changes > 1
                 ? " (changing every frame, " + std::to_string(e.changes) + " frames in a row)\n"
                 : "\n";
    }
    std::snprintf(line, sizeof line, "score %.1f %%\n", r.score);
    t += line;
    if (r.signalSurveyed) {
        t += SignalLine(r);
    }
    if (r.hasBext) {
        t += TimestampText("bext", r.bext);
    }
    if (r.hasIxml) {
        t += r.ixml.problem.empty() ? "iXML timecode rate " + r.ixml.rate + " " + r.ixml.flag + "\n"
                                    : "iXML: not compared: " + r.ixml.problem + "\n";
        if (r.ixml.hasTimestamp) {
            t += TimestampText("iXML", r.ixml.timestamp);
        }
    }
    t += TimingText(r);
    return t;
}

std::string TimingText(const ContinuityReport& r) {
    std::string t;
    char line[256];
    const ContinuityReport::Timing& timing = r.timing;
    if (timing.known) {
        std::snprintf(line, sizeof line,
                      "time reference from the LTC: %llu samples since midnight at sample 0\n",
                      static_cast<unsigned long long>(timing.timeReference));
        t += line;
        std::snprintf(line, sizeof line, "drift %+.2f ppm: the LTC %s %.2f frames over the file\n",
                      timing.driftPpm, timing.slippedFrames < 0 ? "loses" : "gains",
                      std::abs(timing.slippedFrames));
        t += line;
    }
    if (timing.hasVideo) {
        std::snprintf(line, sizeof line, "first video frame: LTC %s %+lld samples\n",
                      timing.videoStartTimecode.c_str(),
                      static_cast<long long>(timing.videoOffsetSamples));
        t += line;
    }
    if (r.hasContainerTimecode) {
        const ContinuityReport::ContainerTimecode& c = r.container;
        if (!c.problem.empty()) {
            t += "container timecode (" + c.from + "): not compared: " + c.problem + "\n";
        } else {
            std::snprintf(line, sizeof line,
                          "container timecode (%s) %s: the LTC at the %s is %+.2f frames from it: "
                          "%s\n",
                          c.from.c_str(), c.timecode.c_str(),
                          timing.hasVideo ? "first video frame" : "first sample", c.offsetFrames,
                          std::abs(c.offsetFrames) < 0.5 ? "they agree" : "they differ");
            t += line;
        }
    }
    return t;
}

// Empty for no other channels, so the result can be appended without a test. Channels 2 and 3 give
// " (LTC also on channels 2, 3)".
std::string LtcAlsoText(const std::vector<int>& others) {
    if (others.empty()) {
        return "";
    }
    std::string text = others.size() > 1 ? " (LTC also on channels " : " (LTC also on channel ";
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += std::to_string(others[i]);
    }
    return text + ")";
}

Json LtcChannelsJson(int channel, const std::vector<int>& others) {
    Json channels = Json::array({channel});
    for (const int c : others) {
        channels.push_back(c);
    }
    return channels;
}

std::string ReportJson(const ContinuityReport& r) {
    Json report;
    AddFileName(report, r.file);
    report["channel"] = r.channel;
    if (!r.otherLtcChannels.empty()) {
        report["ltc_channels"] = LtcChannelsJson(r.channel, r.otherLtcChannels);
    }
    report["sampling_rate"] = r.samplingRate;
    report["samples"] = r.samples;
    report["rate"] = DecimalNumber(r.rate, 3);
    report["drop_frame"] = r.dropFrame;
    report["start_timecode"] = r.startTimecode;
    report["start_into_frame"] = r.startIntoFrame;
    report["end_timecode"] = r.endTimecode;
    report["end_into_frame"] = r.endIntoFrame;
    Json& segments = report["segments"] = Json::array();
    for (const ReportSegment& s : r.segments) {
        Json j;
        j["first"] = s.first;
        j["last"] = s.last;
        j["first_sample"] = s.firstSample;
        j["last_sample"] = s.lastSample;
        j["frames"] = s.frames;
        j["expected"] = s.expected;
        j["direction"] = s.forward ? "F" : "R";
        j["rate"] = DecimalNumber(s.rate, 3);
        j["drop_frame"] = s.dropFrame;
        j["user_bits"] = s.userBits;
        if (!std::isnan(s.levelMedian)) {
            // null for digital silence (-inf has no JSON).
            j["level_dbfs"] = {{"min", DecimalNumber(s.levelMin, 1)},
                               {"median", DecimalNumber(s.levelMedian, 1)},
                               {"max", DecimalNumber(s.levelMax, 1)}};
        }
        segments.push_back(std::move(j));
    }
    Json& events = report["events"] = Json::array();
    for (const ReportEvent& e : r.events) {
        Json j;
        j["kind"] = e.kind;
        j["at_sample"] = e.atSample;
        j["from"] = e.from;
        j["to"] = e.to;
        if (e.kind == "dropout") {
            j["frames_missing"] = e.missing;
        } else if (e.kind == "rejected") {
            j["count"] = e.missing;
            j["positions"] = e.positions;
        } else if (e.kind == "userbits" && e.changes > 1) {
            j["changes"] = e.changes;
        }
        events.push_back(std::move(j));
    }
    report["score"] = DecimalNumber(r.score, 1);
    if (r.hasBext) {
        Json bwf;
        TimestampJson(bwf, r.bext);
        report["bwf"] = std::move(bwf);
    }
    if (r.hasIxml) {
        Json ixml;
        ixml["timecode_rate"] = r.ixml.rate;
        ixml["timecode_flag"] = r.ixml.flag;
        if (!r.ixml.problem.empty()) {
            ixml["problem"] = r.ixml.problem;
        }
        if (r.ixml.hasTimestamp) {
            Json stamp;
            TimestampJson(stamp, r.ixml.timestamp);
            ixml["timestamp"] = std::move(stamp);
        }
        report["ixml"] = std::move(ixml);
    }
    if (r.stream >= 0) {
        report["stream"] = r.stream;
    }
    if (r.timing.known) {
        report["ltc_time_reference"] = r.timing.timeReference;
        report["drift_ppm"] = DecimalNumber(r.timing.driftPpm, 2);
        report["drift_frames"] = DecimalNumber(r.timing.slippedFrames, 3);
    }
    if (r.timing.hasVideo) {
        report["video_start_timecode"] = r.timing.videoStartTimecode;
        report["video_offset_samples"] = r.timing.videoOffsetSamples;
    }
    if (r.hasContainerTimecode) {
        Json c;
        c["timecode"] = r.container.timecode;
        c["from"] = r.container.from;
        if (r.container.problem.empty()) {
            c["offset_frames"] = DecimalNumber(r.container.offsetFrames, 3);
        } else {
            c["problem"] = r.container.problem;
        }
        report["container_timecode"] = std::move(c);
    }
    if (!r.status.empty()) {
        report["status"] = r.status;
    }
    if (!r.error.empty()) {
        report["error"] = r.error;
    }
    if (r.inputSize >= 0) {
        report["input"] = {
            {"size", r.inputSize}, {"mtime_ns", r.inputMtimeNs}, {"orvane_version", r.version}};
    }
    if (r.signalSurveyed) {
        Json conditions = Json::array();
        for (const SignalCondition& c : r.conditions) {
            Json j;
            j["name"] = c.name;
            for (const auto& [name, value] : c.figures) {
                j[name] = DecimalNumber(value, 1);
            }
            conditions.push_back(std::move(j));
        }
        report["signal"] = {{"conditions", std::move(conditions)}};
    }
    if (!r.secondPeaks.empty()) {
        Json levels = Json::array();
        for (const double db : r.secondPeaks) {
            // Digital silence has no level in dB: JSON holds no -inf, so null as for none.
            levels.push_back(std::isfinite(db) ? DecimalNumber(db, 1) : Json());
        }
        report["levels_per_second"] = std::move(levels);
    }
    return JsonLine(Json{{"report", std::move(report)}});
}

}  // namespace orvane
