// orvane-decode: prints the LTC frames found in audio files, decoded exactly as the live reader
// decodes its capture device.
#include "file_decoder.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kProgram = "orvane-decode";

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s [OPTION]... FILE...\n"
                 "Decode SMPTE 12M linear timecode (LTC) from audio files.\n"
                 "\n"
                 "Each completed frame is printed as\n"
                 "  HH:MM:SS:FF UUUUUUUU D START END\n"
                 "with ';' before the frames when the drop-frame flag is set, the user bits\n"
                 "(group 8 leftmost), F or R for forward or reverse play, and the first and last\n"
                 "sample of the frame (0-based). A closing '#' line gives the frames decoded,\n"
                 "the measured frame rate and the slicer threshold.\n"
                 "\n"
                 "Options:\n"
                 "  -c, --channel N     decode channel N, counted from 1 (default 1)\n"
                 "  -j, --json          print one JSON object per frame and for the summary\n"
                 "      --require-frames  exit with status 1 when a file holds no LTC\n"
                 "  -h, --help          show this help and exit\n"
                 "  -V, --version       show the version and exit\n"
                 "\n"
                 "Exit status: 0 on success, 1 when --require-frames found no frame,\n"
                 "2 on an error (bad option, unreadable file, missing channel).\n",
                 kProgram);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 message.c_str(), kProgram);
    return 2;
}

// Buffered writer: one fwrite per 64 KiB instead of one stdio call per field.
class Output {
  public:
    ~Output() { Flush(); }
    void Append(std::string_view s) {
        if (buffer_.size() + s.size() > kFlushAt) {
            Flush();
        }
        buffer_.append(s);
    }
    void Append(std::int64_t v) {
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, v);
        Append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
    }
    void Flush() {
        if (!buffer_.empty()) {
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
            buffer_.clear();
        }
        std::fflush(stdout);
    }

  private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    std::string buffer_;
};

class FramePrinter final : public orvane::FrameListener {
  public:
    FramePrinter(Output& out, bool json) : out_(out), json_(json) {}

    void OnFrame(const orvane::DecodedTimecode& tc, std::int64_t start, std::int64_t end) override {
        char timecode[48];
        std::snprintf(timecode, sizeof timecode, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes,
                      tc.seconds, tc.separator, tc.frames);
        if (!json_) {
            out_.Append(timecode);
            out_.Append(" ");
            out_.Append(tc.userBitsText);
            out_.Append(tc.forward ? " F " : " R ");
            out_.Append(start);
            out_.Append(" ");
            out_.Append(end);
            out_.Append("\n");
            return;
        }
        char flags[160];
        std::snprintf(flags, sizeof flags,
                      "\",\"drop_frame\":%d,\"color_frame\":%d,\"bit27\":%d,\"bit43\":%d,"
                      "\"bit58\":%d,\"bit59\":%d,\"start\":",
                      tc.dropFrameFlag, tc.colorFrameFlag, tc.bit27, tc.bit43, tc.bit58, tc.bit59);
        out_.Append("{\"timecode\":\"");
        out_.Append(timecode);
        out_.Append("\",\"user_bits\":\"");
        out_.Append(tc.userBitsText);
        out_.Append("\",\"direction\":\"");
        out_.Append(tc.forward ? "forward" : "reverse");
        out_.Append(flags);
        out_.Append(start);
        out_.Append(",\"end\":");
        out_.Append(end);
        out_.Append("}\n");
    }

  private:
    Output& out_;
    bool json_;
};

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool ParseChannel(std::string_view text, int& channel) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), channel);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && channel >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    int channel = 1;
    bool json = false;
    bool requireFrames = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        } else if (arg == "-V" || arg == "--version") {
            std::printf("%s %s\n", kProgram, ORVANE_VERSION);
            return 0;
        } else if (arg == "-j" || arg == "--json") {
            json = true;
        } else if (arg == "--require-frames") {
            requireFrames = true;
        } else if (arg == "-c" || arg == "--channel" || arg.starts_with("--channel=")) {
            std::string_view value;
            if (arg.starts_with("--channel=")) {
                value = arg.substr(std::strlen("--channel="));
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError("option '" + std::string(arg) + "' needs a channel number");
            }
            if (!ParseChannel(value, channel)) {
                return UsageError("invalid channel '" + std::string(value) +
                                  "': expected a whole number from 1");
            }
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (files.empty()) {
        return UsageError("no input file");
    }

    Output out;
    FramePrinter printer(out, json);
    int status = 0;
    for (const std::string& path : files) {
        const orvane::FileDecodeResult r = orvane::DecodeFile(path, channel, printer);
        if (!r.ok) {
            out.Flush();
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), r.error.c_str());
            status = 2;
            continue;
        }
        if (json) {
            out.Append("{\"summary\":{\"file\":" + JsonString(path) + ",\"frames\":" +
                       std::to_string(r.frames) + ",\"rate\":" + JsonString(r.rateText) +
                       ",\"threshold\":" + std::to_string(r.threshold) +
                       ",\"sampling_rate\":" + std::to_string(r.samplingRate) + "}}\n");
        } else {
            out.Append("# " + path + ": " + std::to_string(r.frames) + " frames, rate " +
                       r.rateText + ", threshold " + std::to_string(r.threshold) + "\n");
        }
        if (requireFrames && r.frames == 0 && status == 0) {
            status = 1;
        }
    }
    out.Flush();
    return status;
}
