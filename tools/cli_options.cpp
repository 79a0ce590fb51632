#include "cli_options.h"

#include "output_address.h"
#include "timecode_messages.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: %s [OPTION]... FILE...\n"
        "       %s --device SLOT [--rate 48000|96000] [--seconds S] [OPTION]...\n"
        "       %s --list-devices\n"
        "Decode SMPTE 12M linear timecode (LTC) from audio files or a capture device.\n"
        "\n"
        "Each completed frame is printed as\n"
        "  HH:MM:SS:FF UUUUUUUU D START END\n"
        "with ';' before the frames when the drop-frame flag is set, the user bits\n"
        "(group 8 leftmost), F or R for forward or reverse play, and the first and last\n"
        "sample of the frame (0-based; from the start of capture for a device).\n"
        "For files a closing '#' line gives the frames decoded, the measured frame rate\n"
        "and the slicer threshold. Live capture prints status reports and changes of the\n"
        "signal state on standard error and stops on Ctrl+C or after S seconds.\n"
        "\n"
        "Options:\n"
        "  -c, --channel N     decode channel N, counted from 1 (default: every channel of\n"
        "                      a multichannel file is decoded and the one with the\n"
        "                      most frames printed)\n"
        "  -j, --json          print one JSON object per frame and for the summary\n"
        "      --report        print a continuity report in place of the frames: the\n"
        "                      runs of continuous timecode, the jumps, dropouts,\n"
        "                      repeats and changes between them, the frame rate and\n"
        "                      the timecode at the first and last sample (with --json,\n"
        "                      one JSON object per file)\n"
        "      --frames        with --report, print the frames as well\n"
        "      --html OUT.html  with --report, write the report as a page as well (the\n"
        "                      timeline drawn); for several files OUT.html is an index\n"
        "                      and their pages go to OUT_files/\n"
        "      --require-frames  exit with status 1 when a file holds no LTC\n"
        "      --stamp         write each file's start time from its LTC into it: a WAV's\n"
        "                      bext TimeReference and iXML timecode fields, a MOV's, MP4's\n"
        "                      or MXF's timecode track (a file already stamped so is left\n"
        "                      as it is)\n"
        "      --stamp-to DIR  the same into stamped copies in DIR, the originals untouched\n"
        "  -R, --recursive     take folders: every file under them that libsndfile or\n"
        "                      libavformat reads; the exit status is then 0 when every\n"
        "                      file had LTC, 1 when some had none, 2 when some failed\n"
        "  -J, --jobs N        decode N files side by side (default: one per core)\n"
        "      --output-dir DIR  one JSON report per input at DIR/PATH.json, PATH its\n"
        "                      path under its folder; an input whose report is up to\n"
        "                      date (same size, time and version) is not decoded again\n"
        "      --timeline OUT  write the files' common timeline, each file a clip at its\n"
        "                      LTC start, as OpenTimelineIO (OUT.otio), FCPXML 1.9\n"
        "                      (.fcpxml), CMX 3600 (.edl) or MLT XML (.mlt)\n"
        "      --list-devices  list the capture devices: slot, description, identifier\n"
        "  -d, --device SLOT   decode live from the capture device in SLOT (1 to 5)\n"
        "  -r, --rate HZ       capture at 48000 (default) or 96000 Hz\n"
        "  -s, --seconds S     stop live capture after S seconds of captured audio\n"
        "      --stats         after live capture, print the notification delay and\n"
        "                      the input's peak level (min, median, max over the laps)\n"
        "      --utc           end each live frame line with the UTC time its first\n"
        "                      sample reached the sound card (JSON lines carry \"utc\")\n"
        "      --mtc[=alsa|jack]  send MIDI timecode from a virtual port Orvane:MTC on\n"
        "                      the ALSA sequencer (default) or JACK\n"
        "      --artnet HOST[:PORT]  send ArtTimeCode packets (port 6454 by default)\n"
        "      --osc HOST:PORT  send /orvane/timecode and /orvane/state over OSC\n"
        "      --jam-sync      through a loss of the input keep the time running (state\n"
        "                      Internal), and the outputs with it, as the window does\n"
        "      --ltc-out OUTPUT  send the time read on as LTC on the audio output OUTPUT\n"
        "                      (as orvane-generate --list-devices names it; 'jack': the\n"
        "                      port LTC of a JACK client Orvane)\n"
        "      --ltc-out-level DBFS  LTC out's peak level, -60 to 0 (default -18)\n"
        "      --output-offset MS  run the outputs MS milliseconds ahead, -1000 to 1000\n"
        "      --calibrate OUTPUT  play LTC on the audio output OUTPUT (as orvane-generate\n"
        "                      --list-devices names it) and read it back on --device: print\n"
        "                      the round trip over ten seconds and an --output-offset\n"
        "  -h, --help          show this help and exit\n"
        "  -V, --version       show the version and exit\n"
        "\n"
        "Files are read with libsndfile (WAV, AIFF, FLAC, ...) or, for camera and\n"
        "recorder files (MOV, MP4, MXF, MKV, AVI, MPEG-TS, ...), libavformat, at 3200 to\n"
        "192000 Hz; the channels of all audio streams are numbered in stream order. '-'\n"
        "(standard input) is not supported.\n"
        "\n"
        "Exit status: 0 on success, 1 when --require-frames found no frame or a file to\n"
        "stamp holds no LTC,\n"
        "2 on an error (bad option, unreadable or truncated file, missing channel or\n"
        "device, no capture device for --list-devices, output or a file to stamp that\n"
        "cannot be written).\n",
        kDecodeProgram, kDecodeProgram, kDecodeProgram);
}

}  // namespace

const char* ProgramVersion() {
    return ORVANE_VERSION;
}

// Prints to standard error and returns 2, the status the usage text gives for an error, so a
// caller can report and leave with a single return statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kDecodeProgram,
                 message.c_str(), kDecodeProgram);
    return 2;
}

namespace {

// Succeeds only when the whole text is a number that fits T. Empty text, a leading space or a
// leading '+' fails. `value` can change even on failure: for an int, "12x" stores 12 and then
// returns false because the 'x' is left over.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

enum LongOnly {
    kReport = 256,
    kFrames,
    kRequireFrames,
    kListDevices,
    kStats,
    kUtc,
    kMtc,
    kArtNet,
    kOsc,
    kOutputOffset,
    kStamp,
    kStampTo,
    kTimeline,
    kOutputDir,
    kCalibrate,
    kLtcOut,
    kLtcOutLevel,
    kJamSync,
    kHtml,
};

constexpr option kOptions[] = {
    {"channel", required_argument, nullptr, 'c'},
    {"json", no_argument, nullptr, 'j'},
    {"report", no_argument, nullptr, kReport},
    {"frames", no_argument, nullptr, kFrames},
    {"require-frames", no_argument, nullptr, kRequireFrames},
    {"list-devices", no_argument, nullptr, kListDevices},
    {"device", required_argument, nullptr, 'd'},
    {"rate", required_argument, nullptr, 'r'},
    {"seconds", required_argument, nullptr, 's'},
    {"stats", no_argument, nullptr, kStats},
    {"utc", no_argument, nullptr, kUtc},
    {"mtc", optional_argument, nullptr, kMtc},
    {"artnet", required_argument, nullptr, kArtNet},
    {"osc", required_argument, nullptr, kOsc},
    {"output-offset", required_argument, nullptr, kOutputOffset},
    {"ltc-out", required_argument, nullptr, kLtcOut},
    {"ltc-out-level", required_argument, nullptr, kLtcOutLevel},
    {"jam-sync", no_argument, nullptr, kJamSync},
    {"html", required_argument, nullptr, kHtml},
    {"stamp", no_argument, nullptr, kStamp},
    {"stamp-to", required_argument, nullptr, kStampTo},
    {"timeline", required_argument, nullptr, kTimeline},
    {"recursive", no_argument, nullptr, 'R'},
    {"jobs", required_argument, nullptr, 'J'},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"calibrate", required_argument, nullptr, kCalibrate},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// A leading ':' makes a missing value ':' rather than '?', and no message of getopt's own.
constexpr const char* kShortOptions = ":c:jd:r:s:RJ:hV";

// The option as the user wrote it, for messages: "-c" or "--channel" (without "=VALUE").
std::string Written(char** argv, int index, int shortName) {
    const std::string_view arg = argv[index];
    if (arg.starts_with("--")) {
        return std::string(arg.substr(0, arg.find('=')));
    }
    return shortName > 0 && shortName < 256 ? std::string{'-', static_cast<char>(shortName)}
                                            : std::string(arg);
}

}  // namespace

int ParseCommandLine(int argc, char** argv, CliOptions& o) {
    LiveOptions& liveOptions = o.liveOptions;
    bool rateGiven = false;
    bool captureOptionGiven = false;
    bool outputOptionGiven = false;
    optind = 0;  // getopt starts afresh (the tests parse many command lines)
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, kShortOptions, kOptions, nullptr);
        if (c == -1) {
            break;
        }
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (c) {
            case '?':
                return UsageError("unknown option '" +
                                  (optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                               : std::string(argv[optind - 1])) +
                                  "'");
            case ':': {
                const std::string written = Written(argv, optind - 1, optopt);
                const char* needs = optopt == 'c'             ? "a channel number"
                                    : optopt == 'd'           ? "a device slot"
                                    : optopt == 'r'           ? "a sampling rate"
                                    : optopt == 's'           ? "a number of seconds"
                                    : optopt == kArtNet       ? "HOST[:PORT]"
                                    : optopt == kOsc          ? "HOST:PORT"
                                    : optopt == kOutputOffset ? "milliseconds"
                                    : optopt == kStampTo      ? "a folder"
                                    : optopt == kTimeline     ? "an output file"
                                    : optopt == 'J'           ? "a number of jobs"
                                    : optopt == kOutputDir    ? "a folder"
                                    : optopt == kCalibrate    ? "an audio output"
                                                              : "a value";
                return UsageError("option '" + written + "' needs " + needs);
            }
            case 'h':
                PrintUsage(stdout);
                return 0;
            case 'V':
                std::printf("%s %s\n", kDecodeProgram, ORVANE_VERSION);
                return 0;
            case 'j':
                o.json = true;
                break;
            case kReport:
                o.report = true;
                break;
            case kFrames:
                o.frames = true;
                break;
            case kRequireFrames:
                o.requireFrames = true;
                break;
            case kStamp:
                o.stamp = true;
                break;
            case kStampTo:
                o.stamp = true;
                o.stampTo = std::string(value);
                break;
            case kTimeline:
                o.timeline = std::string(value);
                break;
            case 'R':
                o.recursive = true;
                break;
            case 'J':
                if (!ParseNumber(value, o.jobs) || o.jobs < 1 || o.jobs > 1024) {
                    return UsageError("invalid number of jobs '" + std::string(value) +
                                      "': expected 1 to 1024");
                }
                break;
            case kOutputDir:
                o.outputDir = std::string(value);
                break;
            case kCalibrate:
                o.calibrate = std::string(value);
                break;
            case kListDevices:
                o.listDevices = true;
                break;
            case kStats:
                liveOptions.stats = true;
                captureOptionGiven = true;
                break;
            case kUtc:
                liveOptions.utc = true;
                outputOptionGiven = true;
                break;
            case kMtc: {
                const std::string_view backend = optarg != nullptr ? value : "alsa";
                // "--mtc jack" reads as MIDI on JACK to a user, but the value is optional: the
                // word would be taken for a file.
                if (optarg == nullptr && optind < argc &&
                    (std::string_view(argv[optind]) == "jack" ||
                     std::string_view(argv[optind]) == "alsa") &&
                    ::access(argv[optind], F_OK) != 0) {
                    return UsageError("--mtc takes its backend joined to it: --mtc=" +
                                      std::string(argv[optind]));
                }
                if (backend != "alsa" && backend != "jack") {
                    return UsageError("invalid MIDI backend '" + std::string(backend) +
                                      "': expected alsa or jack");
                }
                liveOptions.outputs.mtc = true;
                liveOptions.outputs.mtcJack = backend == "jack";
                outputOptionGiven = true;
                break;
            }
            case kArtNet:
            case kOsc: {
                const bool artnet = c == kArtNet;
                std::string error;
                const auto address =
                    ParseOutputAddress(std::string(value), artnet ? kArtNetPort : 0, error);
                if (!address || !Resolves(*address, error)) {
                    return UsageError(std::string(artnet ? "--artnet" : "--osc") + ": " + error);
                }
                (artnet ? liveOptions.outputs.artnet : liveOptions.outputs.osc) = true;
                (artnet ? liveOptions.outputs.artnetAddress : liveOptions.outputs.oscAddress) =
                    *address;
                outputOptionGiven = true;
                break;
            }
            case kHtml:
                if (value.empty()) {
                    return UsageError("--html needs the page to write");
                }
                o.html = std::string(value);
                break;
            case kJamSync:
                liveOptions.jamSync = true;
                outputOptionGiven = true;
                break;
            case kLtcOut:
                if (value.empty()) {
                    return UsageError(
                        "--ltc-out needs an audio output (see orvane-generate "
                        "--list-devices)");
                }
                liveOptions.outputs.ltcOut = true;
                liveOptions.outputs.ltcOutDevice = std::string(value);
                outputOptionGiven = true;
                break;
            case kLtcOutLevel:
                if (!ParseNumber(value, liveOptions.outputs.ltcOutLevel) ||
                    !(liveOptions.outputs.ltcOutLevel >= -60 &&
                      liveOptions.outputs.ltcOutLevel <= 0)) {
                    return UsageError("invalid LTC out level '" + std::string(value) +
                                      "': expected dBFS from -60 to 0");
                }
                outputOptionGiven = true;
                break;
            case kOutputOffset:
                if (!ParseNumber(value, liveOptions.outputs.offsetMs) ||
                    liveOptions.outputs.offsetMs < -kMaxOutputOffsetMs ||
                    liveOptions.outputs.offsetMs > kMaxOutputOffsetMs) {
                    return UsageError("invalid output offset '" + std::string(value) +
                                      "': expected whole milliseconds from -1000 to 1000");
                }
                outputOptionGiven = true;
                break;
            case 'c':
                if (!ParseNumber(value, o.channel) || o.channel < 1) {
                    return UsageError("invalid channel '" + std::string(value) +
                                      "': expected a whole number, 1 or more");
                }
                break;
            case 'd':
                if (!ParseNumber(value, liveOptions.slot) || liveOptions.slot < 1 ||
                    liveOptions.slot > 5) {
                    return UsageError("invalid device slot '" + std::string(value) +
                                      "': expected 1 to 5 (see --list-devices)");
                }
                o.live = true;
                break;
            case 'r':
                if (!ParseNumber(value, liveOptions.samplingRate) ||
                    (liveOptions.samplingRate != 48000 && liveOptions.samplingRate != 96000)) {
                    return UsageError("invalid sampling rate '" + std::string(value) +
                                      "': expected 48000 or 96000");
                }
                rateGiven = true;
                break;
            case 's':
                // The capture timer counts milliseconds in an int: at most about 24.8 days.
                if (!ParseNumber(value, liveOptions.seconds) ||
                    !(liveOptions.seconds >= kMinSeconds && liveOptions.seconds <= kMaxSeconds)) {
                    return UsageError("invalid duration '" + std::string(value) +
                                      "': expected a number of seconds from 0.001 to 2000000");
                }
                captureOptionGiven = true;
                break;
            default:
                return UsageError("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    // getopt has moved the operands after the options, in their order.
    for (int i = optind; i < argc; ++i) {
        o.files.emplace_back(argv[i]);
    }
    if (!o.live && !o.listDevices && (rateGiven || captureOptionGiven)) {
        return UsageError("--rate, --seconds and --stats go with --device");
    }
    if (o.stamp && (o.live || o.listDevices)) {
        return UsageError("--stamp and --stamp-to go with files, not with --device");
    }
    if (!o.calibrate.empty() && !o.live) {
        return UsageError("--calibrate OUTPUT goes with --device N, the input that hears it");
    }
    if (!o.timeline.empty() && (o.live || o.listDevices || o.stamp || o.report || o.frames)) {
        return UsageError(
            "--timeline goes with files alone, not with --device, --stamp or --report");
    }
    if (!o.outputDir.empty() && (o.stamp || !o.timeline.empty() || o.frames)) {
        return UsageError(
            "--output-dir writes reports; it goes without --stamp, --timeline and --frames");
    }
    if (o.stamp && (o.report || o.frames)) {
        return UsageError("--stamp and --stamp-to print what they wrote; run --report apart");
    }
    if (!o.html.empty() && (!o.report || o.live)) {
        return UsageError("--html goes with --report on files");
    }
    if (!o.live && outputOptionGiven) {
        return UsageError(
            "--mtc, --artnet, --osc, --ltc-out, --output-offset, --jam-sync and --utc go with "
            "--device, not with files");
    }
    return -1;
}

}  // namespace orvane
