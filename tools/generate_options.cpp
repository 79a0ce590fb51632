#include "generate_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <time.h>

namespace orvane {

namespace {

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: %s --out FILE (--frames N | --seconds S) [OPTION]...\n"
        "       %s --device SLOT|NAME [--frames N | --seconds S] [OPTION]...\n"
        "       %s --list-devices\n"
        "Write SMPTE 12M linear timecode (LTC) to a WAV file, or play it on an audio output\n"
        "(until Ctrl+C unless --frames or --seconds say), its time the clock's at the output.\n"
        "\n"
        "  -o, --out FILE      the WAV file to write (replaced whole once written)\n"
        "  -d, --device SLOT|NAME  the audio output: a slot, or an identifier or\n"
        "                      description as --list-devices prints them\n"
        "      --jack          play on the JACK port Orvane:LTC, at the server's rate\n"
        "      --list-devices  list the audio outputs: slot, description, identifier\n"
        "      --output-offset MS  live: send the time MS milliseconds ahead, for the\n"
        "                      latency the output does not report (see orvane-decode\n"
        "                      --calibrate)\n"
        "      --format F      s16 (default), s24 or f32\n"
        "  -r, --rate HZ       sampling rate, 8000 to 192000 (default 48000)\n"
        "  -f, --fps F         23.976, 24, 25 (default), 29.97 or 30\n"
        "      --df            drop-frame numbering (29.97 and 30 only)\n"
        "  -t, --start TC|now  the first frame's time, HH:MM:SS:FF (';' before the frames\n"
        "                      for drop frame), or now: the time of day (default\n"
        "                      00:00:00:00)\n"
        "      --utc           with now and --date: UTC, not the local time\n"
        "  -n, --frames N      frames to write\n"
        "  -s, --seconds S     seconds to write\n"
        "  -u, --userbits HEX8 the user bits, group 8 leftmost (default 00000000)\n"
        "      --date          the date and time zone in the user bits (SMPTE 309M)\n"
        "      --reverse       reverse play: the time counts down, each frame sent from\n"
        "                      its last bit\n"
        "  -l, --level DBFS    peak level (default -18)\n"
        "      --rise US       rise time from 10 to 90 %% in microseconds (default 40)\n"
        "  -h, --help          show this help and exit\n"
        "\n"
        "Exit status: 0 when written, 2 on a usage error or a file that cannot be written.\n",
        kGenerateProgram, kGenerateProgram, kGenerateProgram);
}

template <typename T>
bool Number(std::string_view text, T& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

int GenerateUsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kGenerateProgram,
                 message.c_str(), kGenerateProgram);
    return 2;
}

long long GenerateOptions::FrameCount() const {
    if (seconds > 0) {
        const RateFraction exact = ExactRate(fps->rate);
        return std::llround(seconds * static_cast<double>(exact.numerator) /
                            static_cast<double>(exact.denominator));
    }
    return frames;
}

LtcWaveform GenerateOptions::Waveform(int samplingRate) const {
    const RateFraction exact = ExactRate(fps->rate);
    return LtcWaveform(samplingRate, exact.numerator, exact.denominator, LtcWaveform::Peak(level),
                       rise * 1e-6);
}

int ParseGenerateOptions(int argc, char** argv, GenerateOptions& o) {
    optind = 0;
    enum { kFormat = 256, kDf, kUtc, kDate, kReverse, kRise, kJack, kListDevices, kOffset };
    const option options[] = {
        {"out", required_argument, nullptr, 'o'},
        {"format", required_argument, nullptr, kFormat},
        {"rate", required_argument, nullptr, 'r'},
        {"fps", required_argument, nullptr, 'f'},
        {"df", no_argument, nullptr, kDf},
        {"start", required_argument, nullptr, 't'},
        {"utc", no_argument, nullptr, kUtc},
        {"frames", required_argument, nullptr, 'n'},
        {"seconds", required_argument, nullptr, 's'},
        {"userbits", required_argument, nullptr, 'u'},
        {"date", no_argument, nullptr, kDate},
        {"reverse", no_argument, nullptr, kReverse},
        {"level", required_argument, nullptr, 'l'},
        {"rise", required_argument, nullptr, kRise},
        {"device", required_argument, nullptr, 'd'},
        {"jack", no_argument, nullptr, kJack},
        {"list-devices", no_argument, nullptr, kListDevices},
        {"output-offset", required_argument, nullptr, kOffset},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":o:d:r:f:t:n:s:u:l:h", options, nullptr)) != -1;) {
        const std::string_view v = optarg != nullptr ? optarg : "";
        switch (c) {
            case 'o':
                o.out = std::string(v);
                break;
            case kFormat:
                if (v != "s16" && v != "s24" && v != "f32") {
                    return GenerateUsageError("invalid format '" + std::string(v) +
                                              "': expected s16, s24 or f32");
                }
                o.format = std::string(v);
                break;
            case 'r':
                if (!Number(v, o.rate) || o.rate < 8000 || o.rate > 192000) {
                    return GenerateUsageError("invalid rate '" + std::string(v) +
                                              "': expected 8000 to 192000 Hz");
                }
                break;
            case 'f':
                o.fps = nullptr;
                for (const GenerateRate& r : kGenerateRates) {
                    if (v == r.name) {
                        o.fps = &r;
                    }
                }
                if (o.fps == nullptr) {
                    return GenerateUsageError("invalid frame rate '" + std::string(v) +
                                              "': expected 23.976, 24, 25, 29.97 or 30");
                }
                break;
            case kDf:
                o.df = true;
                break;
            case 't':
                o.start = std::string(v);
                break;
            case kUtc:
                o.utc = true;
                break;
            case 'n':
                if (!Number(v, o.frames) || o.frames < 1) {
                    return GenerateUsageError("invalid number of frames '" + std::string(v) + "'");
                }
                break;
            case 's':
                if (!Number(v, o.seconds) || !(o.seconds > 0 && o.seconds <= 86400 * 7)) {
                    return GenerateUsageError("invalid duration '" + std::string(v) +
                                              "': seconds, up to a week");
                }
                break;
            case 'u':
                if (v.size() != 8 ||
                    v.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
                    return GenerateUsageError("invalid user bits '" + std::string(v) +
                                              "': expected eight hex digits");
                }
                o.userBits = std::string(v);
                break;
            case kDate:
                o.date = true;
                break;
            case kReverse:
                o.reverse = true;
                break;
            case 'l':
                if (!Number(v, o.level) || !(o.level <= 0 && o.level >= -60)) {
                    return GenerateUsageError("invalid level '" + std::string(v) +
                                              "': dBFS from -60 to 0");
                }
                break;
            case kRise:
                if (!Number(v, o.rise) || !(o.rise >= 1 && o.rise <= 1000)) {
                    return GenerateUsageError("invalid rise time '" + std::string(v) +
                                              "': 1 to 1000 microseconds");
                }
                break;
            case 'd':
                o.device = std::string(v);
                break;
            case kJack:
                o.jack = true;
                break;
            case kListDevices:
                o.listDevices = true;
                break;
            case kOffset:
                if (!Number(v, o.offsetMs) || o.offsetMs < -10000 || o.offsetMs > 10000) {
                    return GenerateUsageError("invalid output offset '" + std::string(v) +
                                              "': whole milliseconds from -10000 to 10000");
                }
                break;
            case 'h':
                Usage(stdout);
                return 0;
            case ':':
                return GenerateUsageError(std::string("option '") + argv[optind - 1] +
                                          "' needs a value");
            default:
                return GenerateUsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc) {
        return GenerateUsageError(std::string("unexpected argument '") + argv[optind] + "'");
    }
    const bool live = !o.device.empty() || o.jack || o.listDevices;
    if (o.out.empty() == !live) {
        return GenerateUsageError(live ? "--out goes without --device, --jack and --list-devices"
                                       : "give --out FILE, or --device");
    }
    if (o.frames >= 0 && o.seconds >= 0) {
        return GenerateUsageError("give either --frames or --seconds, not both");
    }
    if (!live && o.frames < 0 && o.seconds < 0) {
        return GenerateUsageError("give --frames or --seconds");
    }
    if (o.df && !CanDropFrames(o.fps->rate)) {
        return GenerateUsageError("--df goes with 29.97 and 30 fps only");
    }
    return -1;
}

std::optional<FrameSequence> MakeSequence(const GenerateOptions& o, std::int64_t firstAtSeconds,
                                          int firstAtMicros, std::string& error) {
    const int nominal = FramesPerSecond(o.fps->rate);
    // The first frame's time, and the o.date beside it.
    const auto nowSeconds = static_cast<std::time_t>(firstAtSeconds);
    std::tm day{};
    if (o.utc) {
        gmtime_r(&nowSeconds, &day);
    } else {
        localtime_r(&nowSeconds, &day);
    }
    Timecode t;
    const bool clock = o.start == "now";
    if (clock) {
        // The frame in progress: the second's fraction counted at the rate.
        const RateFraction exact = ExactRate(o.fps->rate);
        const double into = static_cast<double>(firstAtMicros) / 1e6 *
                            static_cast<double>(exact.numerator) /
                            static_cast<double>(exact.denominator);
        t = {day.tm_hour, day.tm_min, day.tm_sec, std::min(nominal - 1, static_cast<int>(into)),
             o.df};
        if (!IsValid(t, nominal)) {
            t.frames = FirstFrameOfSecond(t.minutes, t.seconds, o.df);
        }
    } else {
        const std::optional<Timecode> parsed = ParseText(o.start);
        if (!parsed) {
            error = "invalid start '" + o.start + "': expected HH:MM:SS:FF or now";
            return std::nullopt;
        }
        t = *parsed;
        t.dropFrame = t.dropFrame || o.df;
        if (t.dropFrame != o.df || !IsValid(t, nominal)) {
            error = "start " + o.start + " is not a time of " + o.fps->name +
                    (o.df ? " fps drop frame" : " fps");
            return std::nullopt;
        }
    }
    FrameContent content;
    content.bgf1 = clock;  // the time is the clock's
    for (int g = 0; g < 8; ++g) {
        const char h = o.userBits[static_cast<std::size_t>(7 - g)];
        content.userBits[static_cast<std::size_t>(g)] = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
    }
    const int zone = o.utc ? 0 : static_cast<int>(day.tm_gmtoff / 60);
    return FrameSequence(o.fps->rate, t, content, o.reverse, o.date ? &day : nullptr, zone);
}

}  // namespace orvane
