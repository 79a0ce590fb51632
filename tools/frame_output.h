// Printing decoded frames: the line format shared by file and live decoding, and JSON.
#pragma once

#include "frame_assembler.h"
#include "json_output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Buffered writer: one fwrite per 64 KiB instead of one stdio call per field.
class Output {
  public:
    Output() = default;
    // Output gathered into `into` rather than written: a file's output while files are decoded
    // side by side, printed in their order.
    explicit Output(std::string* into) : into_(into) {}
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
    // Writes what is buffered. A failed write (a full disk, a closed descriptor) is remembered
    // with its errno; later output is dropped. A closed pipe ends the process by SIGPIPE first,
    // as it does for other command-line tools.
    void Flush() {
        if (into_ != nullptr) {
            into_->append(buffer_);
        } else if (error_ == 0) {
            errno = 0;
            if (!buffer_.empty() &&
                std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
                error_ = errno != 0 ? errno : EIO;
            }
            if (error_ == 0 && std::fflush(stdout) != 0) {
                error_ = errno != 0 ? errno : EIO;
            }
        }
        buffer_.clear();
    }
    // 0, or the errno of the first failed write.
    int Error() const { return error_; }

  private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    std::string buffer_;
    std::string* into_ = nullptr;
    int error_ = 0;
};

class FramePrinter final : public FrameListener {
  public:
    FramePrinter(Output& out, bool json) : out_(out), json_(json) {}

    // Live capture: the UTC time (milliseconds since 1970) at which a sample position reached
    // the sound card. JSON lines then carry "utc"; text lines too when `inText`.
    void SetUtc(std::function<std::optional<std::int64_t>(std::int64_t)> unixMillisOf,
                bool inText) {
        utcOf_ = std::move(unixMillisOf);
        utcInText_ = inText;
    }
    bool WantsLevels() const { return json_; }  // the text lines show none

    void OnFrame(const LtcFrame& frame) override {
        const std::string timecode = frame.Text();
        if (!json_) {
            out_.Append(timecode);
            out_.Append(" ");
            out_.Append(frame.userBitsText);
            out_.Append(frame.forward ? " F " : " R ");
            out_.Append(frame.firstSample);
            out_.Append(" ");
            out_.Append(frame.lastSample);
            if (utcInText_) {
                out_.Append(" ");
                out_.Append(UtcText(frame.firstSample));
            }
            out_.Append("\n");
            return;
        }
        Json j;
        j["timecode"] = timecode;
        j["user_bits"] = frame.userBitsText;
        j["direction"] = frame.forward ? "forward" : "reverse";
        j["drop_frame"] = frame.time.dropFrame ? 1 : 0;
        j["color_frame"] = frame.colorFrameFlag;
        j["bit27"] = frame.bit27;
        j["bit43"] = frame.bit43;
        j["bit58"] = frame.bit58;
        j["bit59"] = frame.bit59;
        j["start"] = frame.firstSample;
        j["end"] = frame.lastSample;
        if (!std::isnan(frame.levelDbfs)) {
            j["level_dbfs"] = DecimalNumber(frame.levelDbfs, 1);  // the input's peak over it
        }
        // False where a group shows '?' in user_bits, and for bits taken as they come (see
        // UserBitConfirmation).
        j["userbits_confirmed"] = frame.userBitsConfirmed;
        if (frame.restored) {
            j["restored"] = true;
        }
        if (utcOf_) {
            j["utc"] = UtcText(frame.firstSample);
        }
        out_.Append(JsonLine(j));
    }

  private:
    // ISO 8601 with milliseconds, "2026-12-18T03:40:01.123Z"; "-" while the clock is not known.
    std::string UtcText(std::int64_t sample) const {
        const std::optional<std::int64_t> ms = utcOf_ ? utcOf_(sample) : std::nullopt;
        if (!ms) {
            return "-";
        }
        const std::time_t seconds = static_cast<std::time_t>(*ms / 1000);
        std::tm t{};
        gmtime_r(&seconds, &t);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                      static_cast<int>(*ms % 1000));
        return text;
    }

    Output& out_;
    bool json_;
    std::function<std::optional<std::int64_t>(std::int64_t)> utcOf_;
    bool utcInText_ = false;
};

}  // namespace orvane
