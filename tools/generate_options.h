// orvane-generate's command line, shared by the file writer and the live output, and the frame
// sequence it asks for.
#pragma once

#include "frame_sequence.h"
#include "ltc_waveform.h"
#include "timecode.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace orvane {

inline constexpr const char* kGenerateProgram = "orvane-generate";

// The rates --fps names (their exact fractions: ExactRate).
struct GenerateRate {
    const char* name;
    FrameRate rate;
};
inline constexpr GenerateRate kGenerateRates[] = {{"23.976", FrameRate::k23_976},
                                                  {"24", FrameRate::k24},
                                                  {"25", FrameRate::k25},
                                                  {"29.97", FrameRate::k29_97},
                                                  {"30", FrameRate::k30}};

struct GenerateOptions {
    std::string out;  // a WAV file; empty for live output
    std::string format = "s16";
    int rate = 48000;
    const GenerateRate* fps = &kGenerateRates[2];
    bool df = false;
    std::string start = "00:00:00:00";
    bool utc = false;
    long long frames = -1;  // -1: not given
    double seconds = -1;
    std::string userBits = "00000000";
    bool date = false;
    bool reverse = false;
    double level = -18;
    double rise = 40;
    std::string device;  // live: a slot, an identifier or a description
    int offsetMs = 0;    // live: the time sent so much ahead of the clock (latency not reported)
    bool jack = false;
    bool listDevices = false;
    bool Live() const { return out.empty(); }
    // The frames to send; -1 for no end.
    long long FrameCount() const;
    // The waveform the options ask for, at `samplingRate` (the file's, or the output's).
    LtcWaveform Waveform(int samplingRate) const;
};

// Parses the arguments: -1 to go on, or the exit status (0 after --help, 2 after a usage error,
// said on standard error).
int ParseGenerateOptions(int argc, char** argv, GenerateOptions& o);
int GenerateUsageError(const std::string& message);

// The frames the options ask for, the first at `firstAt` (UTC seconds and microseconds: for
// "now", the instant its first sample is heard); nothing, with `error`, for a start that is no
// time of the rate.
std::optional<FrameSequence> MakeSequence(const GenerateOptions& o, std::int64_t firstAtSeconds,
                                          int firstAtMicros, std::string& error);

}  // namespace orvane
