#include "report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

constexpr const char* kStyle = R"(
body { font: 14px/1.4 "DejaVu Sans", "Liberation Sans", sans-serif; margin: 24px; color: #1d2330; }
h1 { font-size: 20px; margin: 0 0 12px; }
h2 { font-size: 16px; margin: 24px 0 8px; }
table { border-collapse: collapse; }
td, th { padding: 3px 10px 3px 0; text-align: left; vertical-align: top; }
th { color: #566; font-weight: normal; }
table.list td, table.list th { border-bottom: 1px solid #dde; padding-right: 16px; }
.ok { color: #1b7f3b; } .warn { color: #b35c00; } .bad { color: #b3261e; }
svg { background: #fafbfd; border: 1px solid #dde; }
svg text { font: 11px "DejaVu Sans", sans-serif; fill: #334; }
svg .seg { fill: #3a7bd5; } svg .seg.rev { fill: #7b5bd5; }
svg .jump { stroke: #b3261e; } svg .dropout { stroke: #e08a00; } svg .repeat { stroke: #8a2be2; }
svg .other { stroke: #667; } svg .level { fill: none; stroke: #1b7f3b; stroke-width: 2; }
svg .grid { stroke: #e3e6ee; }
)";

std::string Number(double v, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, v);
    return text;
}

// The file's time at `seconds`, as the axis shows it: m:ss, or h:mm:ss past an hour.
std::string FileTime(double seconds) {
    const auto s = static_cast<long long>(std::floor(seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

const char* EventClass(const std::string& kind) {
    return kind == "jump"      ? "jump"
           : kind == "dropout" ? "dropout"
           : kind == "repeat"  ? "repeat"
                               : "other";
}

std::string EventText(const ReportEvent& e) {
    std::string text = e.kind;
    if (!e.from.empty() || !e.to.empty()) {
        text += " " + e.from + " \u2192 " + e.to;
    }
    if (e.kind == "dropout") {
        text += " (" + std::to_string(e.missing) + " frames missing)";
    } else if (e.kind == "rejected") {
        text += ": " + std::to_string(e.missing) + " frames failed the checks";
    }
    return text;
}

// The timeline: 960 wide; segments on a row each (up to eight rows, then they share the last),
// the events' marks through them, the level below.
std::string Timeline(const ContinuityReport& r) {
    constexpr double kLeft = 40, kWidth = 900, kTop = 16, kRow = 26;
    const double seconds =
        r.samplingRate > 0 ? std::max(1.0, static_cast<double>(r.samples) / r.samplingRate) : 1;
    const auto x = [&](std::int64_t sample) {
        return kLeft + kWidth * std::clamp(static_cast<double>(sample) /
                                               std::max<double>(1, static_cast<double>(r.samples)),
                                           0.0, 1.0);
    };
    const int rows =
        static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(1, r.segments.size()), 8));
    const double barsBottom = kTop + rows * kRow;
    const double levelTop = barsBottom + 14;
    const double levelHeight = 60;
    const double axis = levelTop + levelHeight + 4;
    const double height = axis + 22;
    std::string svg =
        "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"" +
        Number(height, 0) + "\" viewBox=\"0 0 960 " + Number(height, 0) +
        "\" role=\"img\" aria-label=\"timeline\">\n";
    // Axis ticks, about ten of them, at whole seconds.
    const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    double step = steps[0];
    for (const double s : steps) {
        step = s;
        if (seconds / s <= 10) {
            break;
        }
    }
    for (double t = 0; t <= seconds + 1e-9; t += step) {
        const double px = kLeft + kWidth * t / seconds;
        svg += "<line class=\"grid\" x1=\"" + Number(px, 1) + "\" y1=\"" + Number(kTop - 6, 1) +
               "\" x2=\"" + Number(px, 1) + "\" y2=\"" + Number(axis, 1) + "\"/>\n";
        svg += "<text x=\"" + Number(px, 1) + "\" y=\"" + Number(axis + 14, 1) +
               "\" text-anchor=\"middle\">" + FileTime(t) + "</text>\n";
    }
    // The runs of continuous timecode.
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        const ReportSegment& s = r.segments[i];
        const double y = kTop + static_cast<double>(std::min<std::size_t>(i, rows - 1)) * kRow;
        const double x0 = x(s.firstSample);
        const double w = std::max(2.0, x(s.lastSample) - x0);
        svg += "<g class=\"segment\"><title>" + HtmlEscaped(s.first + " \u2013 " + s.last) + ", " +
               std::to_string(s.frames) + " frames</title>";
        svg += "<rect class=\"seg" + std::string(s.forward ? "" : " rev") + "\" x=\"" +
               Number(x0, 1) + "\" y=\"" + Number(y, 1) + "\" width=\"" + Number(w, 1) +
               "\" height=\"14\" rx=\"2\"/>";
        svg += "<text x=\"" + Number(x0, 1) + "\" y=\"" + Number(y + 24, 1) + "\">" +
               HtmlEscaped(s.first) + "</text>";
        svg += "<text x=\"" + Number(x0 + w, 1) + "\" y=\"" + Number(y + 24, 1) +
               "\" text-anchor=\"end\">" + HtmlEscaped(s.last) + "</text></g>\n";
    }
    // The events where they happened.
    for (const ReportEvent& e : r.events) {
        if (e.atSample < 0 || e.kind == "rejected" || e.kind == "metadata") {
            continue;
        }
        const double px = x(e.atSample);
        svg += "<line class=\"event " + std::string(EventClass(e.kind)) + "\" x1=\"" +
               Number(px, 1) + "\" y1=\"" + Number(kTop - 8, 1) + "\" x2=\"" + Number(px, 1) +
               "\" y2=\"" + Number(barsBottom, 1) + "\" stroke-width=\"2\"><title>" +
               HtmlEscaped(EventText(e)) + "</title></line>\n";
    }
    // The level per second, -60 to 0 dBFS; seconds without a level break the line.
    svg += "<text x=\"2\" y=\"" + Number(levelTop + 8, 1) + "\">0 dB</text>";
    svg += "<text x=\"2\" y=\"" + Number(levelTop + levelHeight, 1) + "\">-60</text>\n";
    std::string points;
    const auto flush = [&] {
        if (!points.empty()) {
            svg += "<polyline class=\"level\" points=\"" + points + "\"/>\n";
            points.clear();
        }
    };
    for (std::size_t s = 0; s < r.secondPeaks.size(); ++s) {
        const double db = r.secondPeaks[s];
        if (!std::isfinite(db)) {
            flush();
            continue;
        }
        const double px = kLeft + kWidth * (static_cast<double>(s) + 0.5) / seconds;
        const double py = levelTop + levelHeight * std::clamp(-db / 60, 0.0, 1.0);
        if (!points.empty()) {
            points += ' ';
        }
        points += Number(std::min(px, kLeft + kWidth), 1);
        points += ',';
        points += Number(py, 1);
    }
    flush();
    svg += "</svg>\n";
    return svg;
}

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           HtmlEscaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

std::string Row(const std::string& name, const std::string& value) {
    return "<tr><th>" + HtmlEscaped(name) + "</th><td>" + value + "</td></tr>\n";
}

std::string ScoreClass(double score) {
    return score >= 99.5 ? "ok" : score >= 90 ? "warn" : "bad";
}

}  // namespace

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReportHtml(const ContinuityReport& r) {
    std::string body = "<h1>" + HtmlEscaped(r.file) + "</h1>\n<table class=\"facts\">\n";
    const double seconds = r.samplingRate > 0 ? static_cast<double>(r.samples) / r.samplingRate : 0;
    body += Row("Channel", std::to_string(r.channel));
    body += Row("Length", FileTime(seconds) + " (" + std::to_string(r.samples) + " samples at " +
                              std::to_string(r.samplingRate) + " Hz)");
    body += Row("Rate", r.rate > 0 ? Number(r.rate, 3) + " fps" + (r.dropFrame ? " DF" : "")
                                   : std::string("\u2013"));
    body += Row("Timecode", r.startTimecode.empty()
                                ? std::string("no LTC")
                                : HtmlEscaped(r.startTimecode) + " at the first sample, " +
                                      HtmlEscaped(r.endTimecode) + " at the last");
    body += Row("Decoded", r.segments.empty() ? std::string("no frame")
                                              : "<span class=\"" + ScoreClass(r.score) + "\">" +
                                                    Number(r.score, 1) +
                                                    " %</span> of the frames the timecode spans");
    body += "</table>\n<h2>Timeline</h2>\n" + Timeline(r);
    body +=
        "<h2>Segments</h2>\n<table class=\"list\" id=\"segments\">\n<tr><th>first</th><th>last"
        "</th><th>from sample</th><th>to sample</th><th>frames</th><th>direction</th><th>user "
        "bits</th><th>level</th></tr>\n";
    for (const ReportSegment& s : r.segments) {
        body += "<tr><td>" + HtmlEscaped(s.first) + "</td><td>" + HtmlEscaped(s.last) +
                "</td><td>" + std::to_string(s.firstSample) + "</td><td>" +
                std::to_string(s.lastSample) + "</td><td>" + std::to_string(s.frames) + " of " +
                std::to_string(s.expected) + "</td><td>" + (s.forward ? "forward" : "reverse") +
                "</td><td>" + HtmlEscaped(s.userBits) + "</td><td>" +
                (std::isfinite(s.levelMedian) ? Number(s.levelMedian, 1) + " dBFS" : "\u2013") +
                "</td></tr>\n";
    }
    body += "</table>\n<h2>Events</h2>\n";
    if (r.events.empty()) {
        body += "<p class=\"ok\">None: the timecode runs on through the file.</p>\n";
    } else {
        body +=
            "<table class=\"list\" id=\"events\">\n<tr><th>at sample</th><th>at</th><th>what"
            "</th></tr>\n";
        for (const ReportEvent& e : r.events) {
            const std::string at = e.atSample >= 0 && r.samplingRate > 0
                                       ? FileTime(static_cast<double>(e.atSample) / r.samplingRate)
                                       : std::string("\u2013");
            body += "<tr><td>" + (e.atSample >= 0 ? std::to_string(e.atSample) : "\u2013") +
                    "</td><td>" + at + "</td><td class=\"" +
                    (e.kind == "jump" || e.kind == "dropout" ? "warn" : "") + "\">" +
                    HtmlEscaped(EventText(e)) + "</td></tr>\n";
        }
        body += "</table>\n";
    }
    return Page(r.file + " \u2013 Orvane report", body);
}

std::string ReportIndexHtml(const std::string& title, const std::vector<IndexRow>& rows) {
    std::string body = "<h1>" + HtmlEscaped(title) +
                       "</h1>\n<table class=\"list\" id=\"files\">\n"
                       "<tr><th>file</th><th>timecode</th><th>rate</th><th>decoded</th><th>"
                       "segments</th><th>events</th></tr>\n";
    for (const IndexRow& row : rows) {
        body += row.page.empty() ? "<tr><td>" + HtmlEscaped(row.file) + "</td>"
                                 : "<tr><td><a href=\"" + HtmlEscaped(row.page) + "\">" +
                                       HtmlEscaped(row.file) + "</a></td>";
        if (row.report == nullptr) {
            body += "<td colspan=\"5\" class=\"bad\">" + HtmlEscaped(row.error) + "</td></tr>\n";
            continue;
        }
        const ContinuityReport& r = *row.report;
        body +=
            "<td>" +
            (r.startTimecode.empty() ? std::string("no LTC")
                                     : HtmlEscaped(r.startTimecode + " \u2013 " + r.endTimecode)) +
            "</td><td>" + (r.rate > 0 ? Number(r.rate, 3) : std::string("\u2013")) + "</td>" +
            (r.segments.empty()
                 ? std::string("<td>\u2013</td>")
                 : "<td class=\"" + ScoreClass(r.score) + "\">" + Number(r.score, 1) + " %</td>") +
            "<td>" + std::to_string(r.segments.size()) + "</td><td>" +
            std::to_string(r.events.size()) + "</td></tr>\n";
    }
    body += "</table>\n";
    return Page(title, body);
}

}  // namespace orvane
