// Printing decoded frames: the line format shared by file and live decoding, and JSON.
#pragma once

#include "frame_assembler.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orvane {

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

class FramePrinter final : public FrameListener {
  public:
    FramePrinter(Output& out, bool json) : out_(out), json_(json) {}

    void OnFrame(const DecodedTimecode& tc, std::int64_t start, std::int64_t end) override {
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

inline std::string JsonString(std::string_view s) {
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

}  // namespace orvane
