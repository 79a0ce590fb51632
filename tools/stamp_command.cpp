#include "stamp_command.h"

#include "file_jobs.h"
#include "file_report.h"
#include "file_timing.h"
#include "json_output.h"
#include "stamp.h"
#include "text_escapes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// The values written, from the report's timing.
StampValues ValuesOf(const ContinuityReport& report) {
    const ExactLtcRate exact = ExactRateOf(report);
    StampValues v;
    v.timeReference = report.timing.timeReference;
    v.samplingRate = report.samplingRate;
    v.rateNumerator = exact.numerator;
    v.rateDenominator = exact.denominator;
    v.dropFrame = report.dropFrame;
    if (report.timing.hasVideo) {
        v.videoStartTimecode = report.timing.videoStartTimecode;
    }
    return v;
}

// "10:59:58:01 (TimeReference 1900705920 at 48000 Hz, 25/1 NDF)": what a stamp says.
std::string StampText(const ContinuityReport& report, const StampValues& v) {
    const ExactLtcRate exact = ExactRateOf(report);
    const double frames = report.timing.startFrames;
    const std::string start = Text(
        FromFrameOfDay(static_cast<std::int64_t>(frames + 1e-6), exact.nominal, report.dropFrame));
    std::string text = start + " (TimeReference " + std::to_string(v.timeReference) + " at " +
                       std::to_string(v.samplingRate) + " Hz, " + std::to_string(v.rateNumerator) +
                       "/" + std::to_string(v.rateDenominator) + (v.dropFrame ? " DF" : " NDF");
    if (!v.videoStartTimecode.empty()) {
        text += ", first video frame " + v.videoStartTimecode;
    }
    return text + ")";
}

// Stamps one input, saying what became of it into `result`.
void StampOne(const Input& in, const CliOptions& o, JobResult& result) {
    const std::string& path = in.path;
    const auto fail = [&result](int s) { result.status = std::max(result.status, s); };
    const std::string name = EscapedName(path);
    // A folder's files keep their place under it in the folder of copies.
    const std::string target = o.stampTo.empty() ? path : o.stampTo + "/" + in.relative;
    const auto say = [&](const char* what, const std::string& text, std::FILE* to) {
        if (o.json) {
            Json line;
            AddFileName(line, path);
            line["result"] = what;
            line["target"] = target;
            line["text"] = text;
            result.out += JsonLine(Json{{"stamp", std::move(line)}});
        } else {
            (to == stdout ? result.out : result.err) +=
                std::string(kDecodeProgram) + ": " + name + ": " + text + "\n";
        }
    };
    if (!o.stampTo.empty() && SameFile(target, path)) {
        say("failed", "--stamp-to names the file's own folder; --stamp stamps in place", stderr);
        fail(2);
        return;
    }
    // A file the user made read-only is not replaced by a stamped one behind its back
    // (not even by root, whom its mode does not stop).
    struct stat st {};
    if (o.stampTo.empty() && ::stat(path.c_str(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) {
        say("failed", "is read-only: left alone", stderr);
        fail(2);
        return;
    }
    ReportCollector collector(nullptr);
    const FileDecodeResult r = DecodeFile(path, o.channel, collector);
    if (!r.ok) {
        if (in.fromFolder && r.error.rfind("not an audio file", 0) == 0) {
            return;  // walking a folder, what is no media is passed by
        }
        say("failed", r.error, stderr);
        fail(2);
        return;
    }
    if (!r.shortRead.empty()) {
        say("failed", r.shortRead + ": left alone", stderr);
        fail(2);
        return;
    }
    const ContinuityReport report = FileReport(path, r, collector.frames);
    if (!report.timing.known) {
        say("no_ltc", "no LTC: left alone", stderr);
        fail(1);
        return;
    }
    const StampValues v = ValuesOf(report);
    if (target != path) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    }
    const StampResult done = StampFile(path, target, v);
    switch (done.outcome) {
        case StampOutcome::kStamped:
            say("stamped",
                "stamped " + StampText(report, v) +
                    (target == path ? "" : " into " + EscapedName(target)),
                stdout);
            break;
        case StampOutcome::kAlreadyStamped:
            say("already_stamped", "already stamped " + StampText(report, v) + ": left as it is",
                stdout);
            break;
        case StampOutcome::kFailed:
            say("failed", "cannot stamp: " + done.message + "; the file is as it was", stderr);
            fail(2);
            break;
    }
}

}  // namespace

int StampFiles(const CliOptions& o, const std::vector<Input>& inputs) {
    if (!o.stampTo.empty()) {
        struct stat st {};
        const bool found = ::stat(o.stampTo.c_str(), &st) == 0;
        if (!found || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "%s: %s: %s\n", kDecodeProgram, EscapedName(o.stampTo).c_str(),
                         found ? "not a folder" : std::strerror(errno));
            return 2;
        }
    }
    int status = 0;
    RunJobs(
        inputs.size(), o.jobs,
        [&](std::size_t i) {
            JobResult result;
            StampOne(inputs[i], o, result);
            return result;
        },
        [&](std::size_t, JobResult& r) {
            std::fputs(r.out.c_str(), stdout);
            std::fflush(stdout);
            std::fputs(r.err.c_str(), stderr);
            status = std::max(status, r.status);
        },
        [&](std::size_t i) { return FileSize(inputs[i].path); });
    return status;
}

}  // namespace orvane
