// orvane-decode: prints the LTC frames found in audio files, decoded exactly as the live reader
// decodes its capture device. Live capture runs in a helper program, so that decoding a file
// does not pay for loading Qt.
#include "calibration.h"
#include "cli_options.h"
#include "continuity_report.h"
#include "cpu_budget.h"
#include "exec_sibling.h"
#include "file_decoder.h"
#include "file_jobs.h"
#include "file_report.h"
#include "frame_output.h"
#include "html_pages.h"
#include "inputs.h"
#include "json_output.h"
#include "output_dir.h"
#include "stamp_command.h"
#include "text_escapes.h"
#include "timeline_command.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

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

// What became of one file.
enum class FileStatus { kOk, kNoLtc, kError, kNotMedia };

// Decodes one file and prints what the options ask for into `out`, its messages into `err`.
// `pages`: the report's page is added there too (input `index`), when --html asks.
FileStatus DecodeOne(const orvane::Input& in, const orvane::CliOptions& o, orvane::Output& out,
                     std::string& err, bool progressShown, orvane::HtmlPages* pages = nullptr,
                     std::size_t index = 0) {
    const std::string& path = in.path;
    const std::string name = orvane::EscapedName(path);
    orvane::FramePrinter printer(out, o.json);
    orvane::ReportCollector collector(o.frames ? &printer : nullptr);
    FrameSpacing listener(o.report ? static_cast<orvane::FrameListener&>(collector)
                                   : static_cast<orvane::FrameListener&>(printer));
    Progress progress(progressShown ? name : std::string());
    const orvane::FileDecodeResult r = orvane::DecodeFile(
        path, o.channel, listener,
        [&progress, progressShown](std::int64_t read, std::int64_t total, int rate) {
            if (progressShown) {
                progress.Show(read, total, rate);
            }
        },
        o.report || printer.WantsLevels());
    progress.Clear();
    const auto say = [&err, &name](const std::string& text) {
        err += std::string(orvane::kDecodeProgram) + ": " + name + ": " + text + "\n";
    };
    if (!r.ok) {
        // Walking a folder, a file that is no media at all is passed by.
        if (in.fromFolder && r.error.rfind("not an audio file", 0) == 0) {
            return FileStatus::kNotMedia;
        }
        say(r.error);
        if (pages != nullptr) {
            pages->AddError(index, path, r.error);
        }
        if (o.report && o.json) {
            orvane::Json line;
            orvane::AddFileName(line, path);
            line["status"] = "error";
            line["error"] = r.error;
            out.Append(orvane::JsonLine(orvane::Json{{"report", std::move(line)}}));
        }
        return FileStatus::kError;
    }
    if (o.report) {
        orvane::ContinuityReport report = orvane::FileReport(path, r, collector.frames);
        if (o.json) {
            report.status = !r.shortRead.empty() ? "error" : r.frames > 0 ? "ok" : "no_ltc";
            report.error = r.shortRead;
        }
        out.Append(o.json ? orvane::ReportJson(report)
                          : "# report: " + name + "\n" + orvane::ReportText(report));
        if (pages != nullptr) {
            pages->Add(index, path, report);
        }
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
    // The channel asked for holds no LTC: the others are searched, and one that holds it named.
    if (o.channel > 0 && r.frames == 0 && r.fileChannels > 1 && r.shortRead.empty()) {
        struct None final : orvane::FrameListener {
            void OnFrame(const orvane::LtcFrame&) override {}
        } none;
        const orvane::FileDecodeResult other = orvane::DecodeFile(path, 0, none, {}, false);
        if (other.ok && other.frames > 0 && other.channel != o.channel) {
            say("no LTC on channel " + std::to_string(o.channel) + "; LTC on channel " +
                std::to_string(other.channel));
        }
    }
    if (r.searched && r.searchedChannels < r.fileChannels) {
        say("searched channels 1 to " + std::to_string(r.searchedChannels) + " of " +
            std::to_string(r.fileChannels) + " for LTC; give --channel for the others");
    }
    if (!r.shortRead.empty()) {
        say(r.shortRead);
        return FileStatus::kError;
    }
    return r.frames > 0 ? FileStatus::kOk : FileStatus::kNoLtc;
}

// The exit status of a run: with --recursive 0 when every file had LTC, 1 when some had none
// and none failed, 2 when some could not be read; otherwise 2 for a failed file and 1 for one
// without LTC only when --require-frames asks.
int StatusOf(FileStatus s, const orvane::CliOptions& o) {
    switch (s) {
        case FileStatus::kError:
            return 2;
        case FileStatus::kNoLtc:
            return o.recursive || o.requireFrames ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    orvane::CliOptions o;
    if (const int done = orvane::ParseCommandLine(argc, argv, o); done >= 0) {
        return done;
    }
    if (!o.calibrate.empty()) {
        return orvane::Calibrate(o, argv[0]);
    }
    if (o.listDevices || o.live) {
        return orvane::ExecSibling("orvane-decode-live", argv, orvane::kDecodeProgram,
                                   "live capture");
    }
    if (o.files.empty()) {
        return orvane::UsageError("no input file");
    }
    if (o.jobs == 0) {
        o.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }
    orvane::CpuBudget::Global().Set(o.jobs);
    std::vector<orvane::Input> inputs;
    if (std::string error; !orvane::ExpandInputs(o.files, o.recursive, inputs, error)) {
        std::fprintf(stderr, "%s: %s\n", orvane::kDecodeProgram, error.c_str());
        return 2;
    }
    if (o.stamp) {
        return orvane::StampFiles(o, inputs);
    }
    if (!o.timeline.empty()) {
        return orvane::WriteTimeline(o, inputs);
    }
    if (!o.outputDir.empty()) {
        return orvane::WriteOutputs(o, inputs);
    }

    std::unique_ptr<orvane::HtmlPages> pages;
    if (!o.html.empty()) {
        pages = std::make_unique<orvane::HtmlPages>(
            o.html, inputs.size() == 1 && !inputs.front().fromFolder);
    }
    // The pages once every file is decoded; a page that cannot be written fails the run.
    const auto writePages = [&pages](int status) {
        std::string error;
        if (pages && !pages->Write(error)) {
            std::fprintf(stderr, "%s: %s\n", orvane::kDecodeProgram, error.c_str());
            return 2;
        }
        return status;
    };
    int status = 0;
    if (inputs.size() == 1 || o.jobs == 1) {
        // One after another, each file's lines as they come.
        orvane::Output out;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const orvane::Input& in = inputs[i];
            std::string err;
            const orvane::CpuCore core;
            const FileStatus s = DecodeOne(in, o, out, err, true, pages.get(), i);
            out.Flush();
            std::fputs(err.c_str(), stderr);
            status = std::max(status, StatusOf(s, o));
            if (out.Error() != 0) {
                break;
            }
        }
        if (out.Error() != 0) {
            std::fprintf(stderr, "%s: write error: %s\n", orvane::kDecodeProgram,
                         std::strerror(out.Error()));
            return 2;
        }
        return writePages(status);
    }
    int writeError = 0;
    orvane::RunJobs(
        inputs.size(), o.jobs,
        [&](std::size_t i) {
            orvane::JobResult r;
            orvane::Output out(&r.out);
            r.status = StatusOf(DecodeOne(inputs[i], o, out, r.err, false, pages.get(), i), o);
            return r;
        },
        [&](std::size_t, orvane::JobResult& r) {
            if (writeError == 0 && !r.out.empty() &&
                std::fwrite(r.out.data(), 1, r.out.size(), stdout) != r.out.size()) {
                writeError = errno != 0 ? errno : EIO;
            }
            std::fflush(stdout);
            std::fputs(r.err.c_str(), stderr);
            status = std::max(status, r.status);
        },
        [&](std::size_t i) { return orvane::FileSize(inputs[i].path); });
    if (writeError != 0) {
        std::fprintf(stderr, "%s: write error: %s\n", orvane::kDecodeProgram,
                     std::strerror(writeError));
        return 2;
    }
    return writePages(status);
}
