// A file's LTC as a quality-control report: its runs of continuous timecode (segments), what
// broke them (events), the frame rate measured from the frame period in samples, and the
// timecode at the file's first and last samples.
#pragma once

#include "json_output.h"
#include "signal_conditions.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

inline constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

struct ReportFrame {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool dropFrame = false;
    bool forward = true;
    std::string userBits;
    // Last sample of the frame's last bit before its sync word (bit 63 forward, bit 0 in
    // reverse): where every frame is told apart from the next, also the first of a signal.
    std::int64_t end = 0;
    double levelDbfs = kNotMeasured;  // the input's peak over the frame; NaN when not measured
    std::int64_t start = 0;           // the frame's first sample
};

struct ReportSegment {
    std::string first, last;       // timecodes
    std::int64_t firstSample = 0;  // where the segment starts: its first frame's first sample
    std::int64_t lastSample = 0;   // where it ends: its last frame's end
    std::int64_t firstEnd = 0;     // the first frame's end, which the segment's rate counts from
    std::int64_t frames = 0;       // decoded
    std::int64_t expected = 0;     // frames its timecode spans
    bool forward = true;
    double rate = 0;  // frames per second, measured
    bool dropFrame = false;
    std::string userBits;
    // The frames' levels, dBFS (NaN when none was measured; -inf for digital silence).
    double levelMin = kNotMeasured, levelMedian = kNotMeasured, levelMax = kNotMeasured;
};

struct ReportEvent {
    // jump, dropout, repeat, direction, rate, dropframe, userbits, rejected, metadata, level
    std::string kind;
    std::int64_t atSample = 0;
    std::string from, to;                   // the values on either side
    std::int64_t missing = 0;               // dropout: frames missing; rejected: their count
    std::vector<std::int64_t> positions{};  // rejected: where the first were found
    // userbits: frames in a row whose user bits changed (more than 1: a counter, or another
    // timecode, in the user bits; `to` is the last value).
    std::int64_t changes = 1;
};

struct ContinuityReport {
    std::string file;
    int channel = 1;
    int stream = -1;  // the container's stream of the channel; -1 for a file of one stream
    std::vector<int> otherLtcChannels;  // a multichannel file searched: other channels with LTC
    int samplingRate = 0;
    std::int64_t samples = 0;
    double rate = 0;  // measured over the whole file, frames per second; 0 without two frames
    bool dropFrame = false;
    std::string startTimecode, endTimecode;  // the frames running at the first and last sample
    std::int64_t startIntoFrame = 0;         // samples of that frame before the first sample
    std::int64_t endIntoFrame = 0;           // samples of that frame up to the last sample
    std::vector<ReportSegment> segments;
    std::vector<ReportEvent> events;
    double score = 0;  // frames decoded over frames the segments span, in percent
    // The highest level of the frames in each second of the file, dBFS (NaN: no frame measured
    // in it); empty when no frame's level was measured (JSON "levels_per_second").
    std::vector<double> secondPeaks;
    // What the conditioner found wrong with the signal (none for a clean one); said only when
    // `signalSurveyed` (text "Signal:", JSON "signal").
    bool signalSurveyed = false;
    std::vector<SignalCondition> conditions;

    // The Broadcast Wave timestamp against the LTC (see AddTimestamp).
    struct Bext {
        std::uint64_t timeReference = 0;  // samples since midnight
        std::string timecode;             // it, at the LTC's rate and counting
        double offsetFrames = 0;          // LTC at sample 0 minus it, in frames
        double offsetMs = 0;
        std::string problem;  // why it could not be compared, or empty
    };
    bool hasBext = false;
    Bext bext;

    // The iXML chunk's timecode rate and flag (see AddIxml).
    struct Ixml {
        std::string rate;  // TIMECODE_RATE as written, "25/1", "30000/1001"
        std::string flag;  // TIMECODE_FLAG: "DF" or "NDF"
        std::string problem;
        // TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI/_LO against the LTC, as the bext's.
        bool hasTimestamp = false;
        Bext timestamp;
    };
    bool hasIxml = false;
    Ixml ixml;

    // What the LTC says of the file (see AddTiming in file_timing.h).
    struct Timing {
        bool known = false;               // forward frames were there to fit
        std::uint64_t timeReference = 0;  // samples since midnight of the file's first sample
        double startFrames = 0;           // the LTC's frame of day at sample 0, with its fraction
        double driftPpm = 0;              // the LTC against the sampling clock; +: it runs fast
        double slippedFrames = 0;         // the drift over the file, in frames
        bool hasVideo = false;
        std::string videoStartTimecode;  // the LTC frame starting nearest the first video frame
        std::int64_t videoOffsetSamples = 0;  // the video's first frame after that frame's start
        double videoFrames = 0;               // the LTC's frame of day at the first video frame
    };
    Timing timing;
    // A container's own timecode against the LTC (see AddContainerTimecode).
    struct ContainerTimecode {
        std::string timecode;
        std::string from;         // where the container keeps it
        double offsetFrames = 0;  // the LTC there minus it
        std::string problem;      // why it could not be compared, or empty
    };
    bool hasContainerTimecode = false;
    ContainerTimecode container;

    // "ok", "no_ltc" for a file without frames, or "error" for one read only in part (with the
    // message in `error`); empty: not said (JSON "status").
    std::string status;
    std::string error;
    // The input's size, modification time and the program's version, for a rerun to tell an
    // output up to date (JSON "input"); size -1: not said.
    std::int64_t inputSize = -1;
    std::int64_t inputMtimeNs = 0;
    std::string version;
};

// `frames` in signal order; `rejected`: frames that failed the checks, `rejectedAt` where the
// first of them were found.
ContinuityReport BuildReport(const std::vector<ReportFrame>& frames, int samplingRate,
                             std::int64_t samples, std::int64_t rejected,
                             const std::vector<std::int64_t>& rejectedAt = {});

// Compares a Broadcast Wave TimeReference with the LTC at sample 0. The reference counts real
// samples; drop-frame timecode counts real time too, at 30000/1001 frames a second.
void AddTimestamp(ContinuityReport& r, std::uint64_t timeReference);

// Reads TIMECODE_RATE and TIMECODE_FLAG from an iXML chunk and compares them with the rate and
// flag measured; a mismatch is a `metadata` event.
void AddIxml(ContinuityReport& r, const std::string& xml);

std::string ReportText(const ContinuityReport& r);
// The report's lines of what the LTC says of the file (time reference, drift, video start,
// container timecode); part of ReportText.
std::string TimingText(const ContinuityReport& r);
// The other channels carrying LTC, as the report and the summary name them:
// " (LTC also on channel 5)", " (LTC also on channels 2, 5)"; empty for none.
std::string LtcAlsoText(const std::vector<int>& others);
// "ltc_channels": [channel, others...].
Json LtcChannelsJson(int channel, const std::vector<int>& others);
std::string ReportJson(const ContinuityReport& r);

}  // namespace orvane
