#include "cli_options.h"

#include "output_address.h"
#include "timecode_messages.h"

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
        "      --require-frames  exit with status 1 when a file holds no LTC\n"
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
        "      --output-offset MS  run the outputs MS milliseconds ahead, -1000 to 1000\n"
        "  -h, --help          show this help and exit\n"
        "  -V, --version       show the version and exit\n"
        "\n"
        "Files are read with libsndfile (WAV, AIFF, FLAC, ...) at 3200 to 192000 Hz; '-'\n"
        "(standard input) is not supported.\n"
        "\n"
        "Exit status: 0 on success, 1 when --require-frames found no frame,\n"
        "2 on an error (bad option, unreadable or truncated file, missing channel or\n"
        "device, no capture device for --list-devices, output that cannot be written).\n",
        kDecodeProgram, kDecodeProgram, kDecodeProgram);
}

}  // namespace

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kDecodeProgram,
                 message.c_str(), kDecodeProgram);
    return 2;
}

namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Matches "-x VALUE", "--long VALUE" and "--long=VALUE"; on a match `value` holds the value.
// Returns false when the option does not match; sets `missing` when it matches without a value.
bool TakeValue(std::string_view arg, const char* shortName, const char* longName, int argc,
               char** argv, int& i, std::string_view& value, bool& missing) {
    const std::string_view longOption = longName;
    if (arg.size() > longOption.size() && arg.starts_with(longOption) &&
        arg[longOption.size()] == '=') {
        value = arg.substr(longOption.size() + 1);
        return true;
    }
    if (arg != longOption && (shortName == nullptr || arg != shortName)) {
        return false;
    }
    if (i + 1 >= argc) {
        missing = true;
        return true;
    }
    value = argv[++i];
    return true;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, CliOptions& o) {
    int& channel = o.channel;
    bool& json = o.json;
    bool& requireFrames = o.requireFrames;
    bool& listDevices = o.listDevices;
    bool& live = o.live;
    LiveOptions& liveOptions = o.liveOptions;
    std::vector<std::string>& files = o.files;
    bool optionsEnded = false;
    bool rateGiven = false;
    bool captureOptionGiven = false;
    bool outputOptionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view value;
        bool missing = false;
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        } else if (arg == "-V" || arg == "--version") {
            std::printf("%s %s\n", kDecodeProgram, ORVANE_VERSION);
            return 0;
        } else if (arg == "-j" || arg == "--json") {
            json = true;
        } else if (arg == "--report") {
            o.report = true;
        } else if (arg == "--frames") {
            o.frames = true;
        } else if (arg == "--require-frames") {
            requireFrames = true;
        } else if (arg == "--list-devices") {
            listDevices = true;
        } else if (arg == "--stats") {
            liveOptions.stats = true;
        } else if (arg == "--utc") {
            liveOptions.utc = true;
            outputOptionGiven = true;
        } else if (arg == "--mtc" || arg.starts_with("--mtc=")) {
            const std::string_view backend = arg == "--mtc" ? "alsa" : arg.substr(6);
            // "--mtc jack" reads as MIDI on JACK to a user, but the value is optional: the word
            // would be taken for a file.
            if (arg == "--mtc" && i + 1 < argc &&
                (std::string_view(argv[i + 1]) == "jack" ||
                 std::string_view(argv[i + 1]) == "alsa") &&
                ::access(argv[i + 1], F_OK) != 0) {
                return UsageError("--mtc takes its backend joined to it: --mtc=" +
                                  std::string(argv[i + 1]));
            }
            if (backend != "alsa" && backend != "jack") {
                return UsageError("invalid MIDI backend '" + std::string(backend) +
                                  "': expected alsa or jack");
            }
            liveOptions.outputs.mtc = true;
            liveOptions.outputs.mtcJack = backend == "jack";
            outputOptionGiven = true;
        } else if (TakeValue(arg, nullptr, "--artnet", argc, argv, i, value, missing) ||
                   TakeValue(arg, nullptr, "--osc", argc, argv, i, value, missing)) {
            const bool artnet = arg.starts_with("--artnet");
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs " +
                                  (artnet ? "HOST[:PORT]" : "HOST:PORT"));
            }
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
        } else if (TakeValue(arg, nullptr, "--output-offset", argc, argv, i, value, missing)) {
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs milliseconds");
            }
            if (!ParseNumber(value, liveOptions.outputs.offsetMs) ||
                liveOptions.outputs.offsetMs < -kMaxOutputOffsetMs ||
                liveOptions.outputs.offsetMs > kMaxOutputOffsetMs) {
                return UsageError("invalid output offset '" + std::string(value) +
                                  "': expected whole milliseconds from -1000 to 1000");
            }
            outputOptionGiven = true;
        } else if (TakeValue(arg, "-c", "--channel", argc, argv, i, value, missing)) {
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs a channel number");
            }
            if (!ParseNumber(value, channel) || channel < 1) {
                return UsageError("invalid channel '" + std::string(value) +
                                  "': expected a whole number, 1 or more");
            }
        } else if (TakeValue(arg, "-d", "--device", argc, argv, i, value, missing)) {
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs a device slot");
            }
            if (!ParseNumber(value, liveOptions.slot) || liveOptions.slot < 1 ||
                liveOptions.slot > 5) {
                return UsageError("invalid device slot '" + std::string(value) +
                                  "': expected 1 to 5 (see --list-devices)");
            }
            live = true;
        } else if (TakeValue(arg, "-r", "--rate", argc, argv, i, value, missing)) {
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs a sampling rate");
            }
            if (!ParseNumber(value, liveOptions.samplingRate) ||
                (liveOptions.samplingRate != 48000 && liveOptions.samplingRate != 96000)) {
                return UsageError("invalid sampling rate '" + std::string(value) +
                                  "': expected 48000 or 96000");
            }
        } else if (TakeValue(arg, "-s", "--seconds", argc, argv, i, value, missing)) {
            if (missing) {
                return UsageError("option '" + std::string(arg) + "' needs a number of seconds");
            }
            // The capture timer counts milliseconds in an int: at most about 24.8 days.
            if (!ParseNumber(value, liveOptions.seconds) ||
                !(liveOptions.seconds >= kMinSeconds && liveOptions.seconds <= kMaxSeconds)) {
                return UsageError("invalid duration '" + std::string(value) +
                                  "': expected a number of seconds from 0.001 to 2000000");
            }
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
        if (arg.starts_with("-r") || arg.starts_with("--rate")) {
            rateGiven = true;
        } else if (arg.starts_with("-s") || arg.starts_with("--seconds") || arg == "--stats") {
            captureOptionGiven = true;
        }
    }
    if (!live && !listDevices && (rateGiven || captureOptionGiven)) {
        return UsageError("--rate, --seconds and --stats go with --device");
    }
    if (!live && outputOptionGiven) {
        return UsageError(
            "--mtc, --artnet, --osc, --output-offset and --utc go with --device, not with files");
    }
    return -1;
}

}  // namespace orvane
