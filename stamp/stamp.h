// Writing a file's LTC start time into it: a WAV's bext TimeReference and iXML, a MOV's, MP4's
// or MXF's timecode track. The one place that decides how a file is stamped.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// What is written, from the file's LTC (see AddTiming).
struct StampValues {
    std::uint64_t timeReference = 0;  // samples since midnight of the first sample
    int samplingRate = 0;
    std::int64_t rateNumerator = 25;  // the LTC's exact rate: 25/1, 30000/1001, ...
    std::int64_t rateDenominator = 1;
    bool dropFrame = false;
    // The LTC frame at the first video frame ("10:00:00:00", ';' for drop frame); empty for a
    // file without video.
    std::string videoStartTimecode;
};

enum class StampOutcome {
    kStamped,         // written
    kAlreadyStamped,  // the file's stamp already says it: not rewritten
    kFailed,          // nothing was changed; the message says why
};

struct StampResult {
    StampOutcome outcome = StampOutcome::kFailed;
    std::string message;  // what was written, or why not
};

// Stamps `path`, in place when `target` is `path`, else into the new file `target` (the
// original left alone). Every way it ends leaves the original whole.
StampResult StampFile(const std::string& path, const std::string& target, const StampValues& v);

}  // namespace orvane
