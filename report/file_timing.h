// What a file's LTC says of the file itself: the time of its first sample as samples since
// midnight (what a Broadcast Wave TimeReference means), how fast the LTC runs against the
// file's sampling clock, the LTC frame at the first video frame, and every timestamp the file
// already carries against all that.
#pragma once

#include "continuity_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The video beside the audio, as the container says.
struct VideoStart {
    double seconds = 0;  // the first video frame's time, after the first audio sample
};

// Fills r.timing from the frames (as BuildReport had them) and the video, when there is one.
// The frames are fitted by least squares, frame number against sample position, over runs of
// continuous forward timecode: the first run gives the time at sample 0, the longest the drift.
void AddTiming(ContinuityReport& r, const std::vector<ReportFrame>& frames,
               const std::optional<VideoStart>& video);

// Compares a container's timecode ("10:00:00:00", ';' for drop frame) for its first video frame
// (for sample 0 without video) with the LTC there; after AddTiming.
void AddContainerTimecode(ContinuityReport& r, const std::string& timecode,
                          const std::string& from);

// The exact frame rate of the LTC measured (24000/1001 where it is 23.976, 30000/1001 for 29.97
// and drop frame), in frames a second, and its frames a second as counted (24, 25, 30); 0, 0
// without a rate.
struct ExactLtcRate {
    double fps = 0;
    int nominal = 0;
    std::int64_t numerator = 0;  // fps as a fraction
    std::int64_t denominator = 1;
};
ExactLtcRate ExactRateOf(const ContinuityReport& r);

}  // namespace orvane
