// orvane-decode: prints the LTC frames found in audio files, decoded exactly as the live reader
// decodes its capture device. Live capture runs in a helper program, so that decoding a file
// does not pay for loading Qt.
#include "cli_options.h"
#include "continuity_report.h"
#include "file_decoder.h"
#include "file_report.h"
#include "frame_output.h"
#include "json_output.h"
#include "stamp_command.h"
#include "text_escapes.h"
#include "timeline_command.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Runs the live-capture helper in place of this process, with the same arguments.
int ExecLiveHelper(char** argv) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = ".";
    if (n > 0) {
        self[n] = '\0';
        dir = std::string(self);
        dir = dir.substr(0, dir.rfind('/'));
    }
    int error = ENOENT;
    for (const std::string& path :
         {dir + "/orvane-decode-live", dir + "/../libexec/orvane/orvane-decode-live"}) {
        execv(path.c_str(), argv);
        error = errno;
    }
    std::fprintf(stderr, "%s: live capture needs orvane-decode-live beside it: %s\n",
                 orvane::kDecodeProgram, std::strerror(error));
    return 2;
}

// " (stream 3)": the container's stream a channel comes from, for a file of several streams.
std::string StreamText(int stream) {
    return stream >= 0 ? " (stream " + std::to_string(stream) + ")" : "";
}

// The channel a search found, and the others carrying LTC; nothing when a channel was given or
// the file is mono, so their lines stay as they were.
std::string SearchText(const orvane::FileDecodeResult& r) {
    if (!r.searched) {
        return "";
    }
    return ", channel " + std::to_string(r.channel) + StreamText(r.stream) +
           orvane::LtcAlsoText(r.otherLtcChannels);
}

// Frames without a rate: the estimate needs 3.75 s of steady signal (thirty laps whose sync
// words agree), which a short file does not hold; the report measures its rate from the frames'
// sample positions instead.
constexpr const char* kNoRateNote = "an estimate takes 3.75 s of steady signal";
bool NoRateWithFrames(const orvane::FileDecodeResult& r) {
    return r.frames > 0 && r.rateText == "-";
}

// The spacing of the frames in a row that pass on to `next`, so that a file long enough for an
// estimate that still has none can say why: its frames run at no standard rate (a tape or a
// file played off speed).
class FrameSpacing final : public orvane::FrameListener {
  public:
    explicit FrameSpacing(orvane::FrameListener& next) : next_(next) {}
    void OnFrame(const orvane::LtcFrame& frame) override {
        // In a row: the next frame number, or the next second's first frame, in forward play.
        const orvane::Timecode& t = frame.time;
        const bool next = seen_ && frame.forward && t.hours == last_.hours &&
                          t.minutes == last_.minutes &&
                          ((t.seconds == last_.seconds && t.frames == last_.frames + 1) ||
                           (t.seconds == last_.seconds + 1 && t.frames <= 2 && last_.frames >= 23));
        const std::int64_t apart = frame.firstSample - lastStart_;
        if (next && apart > 0) {
            sum_ += apart;
            ++count_;
        }
        seen_ = true;
        last_ = t;
        lastStart_ = frame.firstSample;
        next_.OnFrame(frame);
    }
    // Frames a second over the frames in a row, at `samplingRate`; 0 with too few of them
    // (about the estimate's 3.75 s).
    double FramesPerSecond(int samplingRate) const {
        return count_ >= 90 ? static_cast<double>(samplingRate) * count_ / sum_ : 0;
    }

  private:
    orvane::FrameListener& next_;
    bool seen_ = false;
    orvane::Timecode last_;
    std::int64_t lastStart_ = 0;
    std::int64_t sum_ = 0;
    std::int64_t count_ = 0;
};

// Why no rate is shown: too short a file, or frames off every standard rate by more than the
// estimate allows (the nearest rate and how far, in percent).
std::string RateNote(double fps) {
    if (fps <= 0) {
        return kNoRateNote;
    }
    double nearest = 0;
    for (const orvane::FrameRate r :
         {orvane::FrameRate::k23_976, orvane::FrameRate::k24, orvane::FrameRate::k25,
          orvane::FrameRate::k29_97, orvane::FrameRate::k30}) {
        const orvane::RateFraction exact = orvane::ExactRate(r);
        const double rate = static_cast<double>(exact.numerator) / exact.denominator;
        nearest = std::abs(fps - rate) < std::abs(fps - nearest) ? rate : nearest;
    }
    const double percent = (fps / nearest - 1) * 100;
    if (std::abs(percent) < 1) {
        return kNoRateNote;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "the frames run at %.2f fps, %+.1f %% off %.5g fps: the speed is off every "
                  "standard rate",
                  fps, percent, nearest);
    return text;
}
std::string RateNoteText(const orvane::FileDecodeResult& r, double fps) {
    return NoRateWithFrames(r) ? " (" + RateNote(fps) + ")" : "";
}
// The summary's JSON line.
std::string SummaryJson(const std::string& path, const orvane::FileDecodeResult& r, double fps) {
    orvane::Json summary;
    orvane::AddFileName(summary, path);
    summary["frames"] = r.frames;
    summary["rate"] = r.rateText;
    summary["threshold"] = r.threshold;
    summary["sampling_rate"] = r.samplingRate;
    summary["rejected"] = r.rejected;
    if (r.searched) {
        summary["channel"] = r.channel;
        summary["ltc_channels"] = orvane::LtcChannelsJson(r.channel, r.otherLtcChannels);
    }
    if (r.stream >= 0) {
        summary["stream"] = r.stream;
    }
    if (NoRateWithFrames(r)) {
        summary["rate_note"] = RateNote(fps);
    }
    return orvane::JsonLine(orvane::Json{{"summary", std::move(summary)}});
}

// A percentage on standard error while a long file is read, only when standard error is a
// terminal (a log or a pipe gets no carriage returns); a short file shows nothing.
class Progress {
  public:
    explicit Progress(std::string name) : name_(std::move(name)), shown_(isatty(2) != 0) {}
    void Show(std::int64_t read, std::int64_t total, int rate) {
        if (!shown_ || total <= std::int64_t{60} * rate) {
            return;
        }
        const int percent = static_cast<int>(100 * read / total);
        if (percent != percent_) {
            percent_ = percent;
            std::fprintf(stderr, "\r%s: %d %%", name_.c_str(), percent);
            std::fflush(stderr);
            drawn_ = true;
        }
    }
    void Clear() {
        if (drawn_) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
            drawn_ = false;
        }
    }

  private:
    std::string name_;
    bool shown_;
    bool drawn_ = false;
    int percent_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    orvane::CliOptions o;
    if (const int done = orvane::ParseCommandLine(argc, argv, o); done >= 0) {
        return done;
    }
    if (o.listDevices || o.live) {
        return ExecLiveHelper(argv);
    }
    if (o.files.empty()) {
        return orvane::UsageError("no input file");
    }
    if (o.stamp) {
        return orvane::StampFiles(o);
    }
    if (!o.timeline.empty()) {
        return orvane::WriteTimeline(o);
    }

    orvane::Output out;
    orvane::FramePrinter printer(out, o.json);
    int status = 0;
    for (const std::string& path : o.files) {
        const std::string name = orvane::EscapedName(path);
        orvane::ReportCollector collector(o.frames ? &printer : nullptr);
        FrameSpacing listener(o.report ? static_cast<orvane::FrameListener&>(collector)
                                       : static_cast<orvane::FrameListener&>(printer));
        Progress progress(name);
        const orvane::FileDecodeResult r = orvane::DecodeFile(
            path, o.channel, listener,
            [&progress](std::int64_t read, std::int64_t total, int rate) {
                progress.Show(read, total, rate);
            },
            o.report || printer.WantsLevels());
        progress.Clear();
        if (!r.ok) {
            out.Flush();
            std::fprintf(stderr, "%s: %s: %s\n", orvane::kDecodeProgram, name.c_str(),
                         r.error.c_str());
            status = 2;
            continue;
        }
        if (o.report) {
            const orvane::ContinuityReport report = orvane::FileReport(path, r, collector.frames);
            out.Append(o.json ? orvane::ReportJson(report)
                              : "# report: " + name + "\n" + orvane::ReportText(report));
        } else if (o.json) {
            out.Append(SummaryJson(path, r, listener.FramesPerSecond(r.samplingRate)));
        } else {
            // Rejected frames are named when there are any, so a clean file's line is as ever.
            const std::string rejected =
                r.rejected > 0 ? ", " + std::to_string(r.rejected) + " rejected" : "";
            out.Append("# " + name + ": " + std::to_string(r.frames) + " frames" + rejected +
                       ", rate " + r.rateText +
                       RateNoteText(r, listener.FramesPerSecond(r.samplingRate)) + ", threshold " +
                       std::to_string(r.threshold) + SearchText(r) + "\n");
        }
        out.Flush();
        if (out.Error() != 0) {
            break;
        }
        if (r.searched && r.searchedChannels < r.fileChannels) {
            std::fprintf(stderr,
                         "%s: %s: searched channels 1 to %d of %d for LTC; give --channel for "
                         "the others\n",
                         orvane::kDecodeProgram, name.c_str(), r.searchedChannels, r.fileChannels);
        }
        if (!r.shortRead.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", orvane::kDecodeProgram, name.c_str(),
                         r.shortRead.c_str());
            status = 2;
        }
        if (o.requireFrames && r.frames == 0 && status == 0) {
            status = 1;
        }
    }
    out.Flush();
    if (out.Error() != 0) {
        std::fprintf(stderr, "%s: write error: %s\n", orvane::kDecodeProgram,
                     std::strerror(out.Error()));
        return 2;
    }
    return status;
}
