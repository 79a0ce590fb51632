// A file's continuity report as orvane-decode makes it: the frames collected while the file is
// decoded, the report built from them, with what the file says of its own time against them.
#pragma once

#include "continuity_report.h"
#include "file_decoder.h"
#include "frame_output.h"

#include <string>
#include <vector>

namespace orvane {

// The frames of a file for its report, and printed as well when asked.
class ReportCollector final : public FrameListener {
  public:
    explicit ReportCollector(FramePrinter* also) : also_(also) {}
    void OnFrame(const LtcFrame& f) override {
        frames.push_back({f.time.hours, f.time.minutes, f.time.seconds, f.time.frames,
                          f.time.dropFrame, f.forward, f.userBitsText, f.lastSample, f.levelDbfs,
                          f.firstSample});
        if (also_ != nullptr) {
            also_->OnFrame(f);
        }
    }
    std::vector<ReportFrame> frames;

  private:
    FramePrinter* also_;
};

// The report of `path` from its decoding `r` and the frames collected.
ContinuityReport FileReport(const std::string& path, const FileDecodeResult& r,
                            const std::vector<ReportFrame>& frames);

}  // namespace orvane
