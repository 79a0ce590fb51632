// orvane-generate: SMPTE 12M linear timecode made by Orvane's own encoder and written to a WAV
// file, from a given time or the time of day, with user bits or the date in them.
#include "frame_sequence.h"
#include "ltc_frame_bits.h"
#include "ltc_waveform.h"
#include "replacement_file.h"
#include "timecode.h"

#include <getopt.h>
#include <sndfile.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <sys/time.h>

namespace {

constexpr const char* kProgram = "orvane-generate";

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: %s --out FILE (--frames N | --seconds S) [OPTION]...\n"
        "Write SMPTE 12M linear timecode (LTC) to a WAV file.\n"
        "\n"
        "  -o, --out FILE      the WAV file to write (replaced whole once written)\n"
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
        kProgram);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 message.c_str(), kProgram);
    return 2;
}

template <typename T>
bool Number(std::string_view text, T& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

struct Rate {
    const char* name;
    orvane::FrameRate rate;
    std::int64_t num, den;
};
constexpr Rate kRates[] = {{"23.976", orvane::FrameRate::k23_976, 24000, 1001},
                           {"24", orvane::FrameRate::k24, 24, 1},
                           {"25", orvane::FrameRate::k25, 25, 1},
                           {"29.97", orvane::FrameRate::k29_97, 30000, 1001},
                           {"30", orvane::FrameRate::k30, 30, 1}};

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string format = "s16";
    int rate = 48000;
    const Rate* fps = &kRates[2];
    bool df = false;
    std::string start = "00:00:00:00";
    bool utc = false;
    long long frames = -1;
    double seconds = -1;
    std::string userBits = "00000000";
    bool date = false;
    bool reverse = false;
    double level = -18;
    double rise = 40;
    enum { kFormat = 256, kDf, kUtc, kDate, kReverse, kRise, kDevice, kJack };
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
        {"device", required_argument, nullptr, kDevice},
        {"jack", no_argument, nullptr, kJack},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":o:r:f:t:n:s:u:l:h", options, nullptr)) != -1;) {
        const std::string_view v = optarg != nullptr ? optarg : "";
        switch (c) {
            case 'o':
                out = std::string(v);
                break;
            case kFormat:
                if (v != "s16" && v != "s24" && v != "f32") {
                    return UsageError("invalid format '" + std::string(v) +
                                      "': expected s16, s24 or f32");
                }
                format = std::string(v);
                break;
            case 'r':
                if (!Number(v, rate) || rate < 8000 || rate > 192000) {
                    return UsageError("invalid rate '" + std::string(v) +
                                      "': expected 8000 to 192000 Hz");
                }
                break;
            case 'f':
                fps = nullptr;
                for (const Rate& r : kRates) {
                    if (v == r.name) {
                        fps = &r;
                    }
                }
                if (fps == nullptr) {
                    return UsageError("invalid frame rate '" + std::string(v) +
                                      "': expected 23.976, 24, 25, 29.97 or 30");
                }
                break;
            case kDf:
                df = true;
                break;
            case 't':
                start = std::string(v);
                break;
            case kUtc:
                utc = true;
                break;
            case 'n':
                if (!Number(v, frames) || frames < 1) {
                    return UsageError("invalid number of frames '" + std::string(v) + "'");
                }
                break;
            case 's':
                if (!Number(v, seconds) || !(seconds > 0 && seconds <= 86400 * 7)) {
                    return UsageError("invalid duration '" + std::string(v) +
                                      "': seconds, up to a week");
                }
                break;
            case 'u':
                if (v.size() != 8 ||
                    v.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
                    return UsageError("invalid user bits '" + std::string(v) +
                                      "': expected eight hex digits");
                }
                userBits = std::string(v);
                break;
            case kDate:
                date = true;
                break;
            case kReverse:
                reverse = true;
                break;
            case 'l':
                if (!Number(v, level) || !(level <= 0 && level >= -60)) {
                    return UsageError("invalid level '" + std::string(v) + "': dBFS from -60 to 0");
                }
                break;
            case kRise:
                if (!Number(v, rise) || !(rise >= 1 && rise <= 1000)) {
                    return UsageError("invalid rise time '" + std::string(v) +
                                      "': 1 to 1000 microseconds");
                }
                break;
            case kDevice:
            case kJack:
                std::fprintf(stderr,
                             "%s: live output to a sound card or JACK is not built yet; "
                             "give --out FILE\n",
                             kProgram);
                return 2;
            case 'h':
                Usage(stdout);
                return 0;
            case ':':
                return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
            default:
                return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc) {
        return UsageError(std::string("unexpected argument '") + argv[optind] + "'");
    }
    if (out.empty()) {
        return UsageError("give --out FILE");
    }
    if ((frames < 0) == (seconds < 0)) {
        return UsageError("give either --frames or --seconds");
    }
    if (df && !orvane::CanDropFrames(fps->rate)) {
        return UsageError("--df goes with 29.97 and 30 fps only");
    }
    if (seconds > 0) {
        frames =
            std::llround(seconds * static_cast<double>(fps->num) / static_cast<double>(fps->den));
    }
    const int nominal = orvane::FramesPerSecond(fps->rate);

    // The first frame's time, and the date beside it.
    timeval now{};
    gettimeofday(&now, nullptr);
    const std::time_t nowSeconds = now.tv_sec;
    std::tm day{};
    if (utc) {
        gmtime_r(&nowSeconds, &day);
    } else {
        localtime_r(&nowSeconds, &day);
    }
    orvane::Timecode t;
    const bool clock = start == "now";
    if (clock) {
        // The frame in progress: the second's fraction counted at the rate.
        const double into = static_cast<double>(now.tv_usec) / 1e6 * static_cast<double>(fps->num) /
                            static_cast<double>(fps->den);
        t = {day.tm_hour, day.tm_min, day.tm_sec, std::min(nominal - 1, static_cast<int>(into)),
             df};
        if (!orvane::IsValid(t, nominal)) {
            t.frames = orvane::FirstFrameOfSecond(t.minutes, t.seconds, df);
        }
    } else {
        const std::optional<orvane::Timecode> parsed = orvane::ParseText(start);
        if (!parsed) {
            return UsageError("invalid start '" + start + "': expected HH:MM:SS:FF or now");
        }
        t = *parsed;
        t.dropFrame = t.dropFrame || df;
        if (t.dropFrame != df || !orvane::IsValid(t, nominal)) {
            return UsageError("start " + start + " is not a time of " + fps->name +
                              (df ? " fps drop frame" : " fps"));
        }
    }
    orvane::FrameContent content;
    content.bgf1 = clock;  // the time is the clock's
    for (int g = 0; g < 8; ++g) {
        const char h = userBits[static_cast<std::size_t>(7 - g)];
        content.userBits[static_cast<std::size_t>(g)] = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
    }
    const int zone = utc ? 0 : static_cast<int>(day.tm_gmtoff / 60);
    orvane::FrameSequence sequence(fps->rate, t, content, reverse, date ? &day : nullptr, zone);

    int sfFormat = SF_FORMAT_WAV | (format == "s24"   ? SF_FORMAT_PCM_24
                                    : format == "f32" ? SF_FORMAT_FLOAT
                                                      : SF_FORMAT_PCM_16);
    orvane::ReplacementFile file(out, "");
    if (!file.Ok()) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, out.c_str(), file.Error().c_str());
        return 2;
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = sfFormat;
    SNDFILE* wav = sf_open(file.TemporaryPath().c_str(), SFM_WRITE, &info);
    if (wav == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, out.c_str(), sf_strerror(nullptr));
        return 2;
    }
    orvane::LtcWaveform waveform(rate, fps->num, fps->den, std::pow(10.0, level / 20), rise * 1e-6);
    std::vector<float> samples;
    bool ok = true;
    for (long long k = 0; k < frames && ok; ++k) {
        waveform.AddFrame(sequence.Next(), reverse, samples);
        if (samples.size() >= 1 << 16) {
            ok = sf_writef_float(wav, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                 static_cast<sf_count_t>(samples.size());
            samples.clear();
        }
    }
    waveform.Finish(samples);
    ok = ok && sf_writef_float(wav, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                   static_cast<sf_count_t>(samples.size());
    ok = sf_close(wav) == 0 && ok;
    if (!ok || !file.Commit()) {
        std::fprintf(stderr, "%s: %s: cannot write it%s%s\n", kProgram, out.c_str(),
                     file.Error().empty() ? "" : ": ", file.Error().c_str());
        return 2;
    }
    return 0;
}
