// The command line of orvane-decode, shared by the file decoder and its live-capture helper.
#pragma once

#include "live_capture.h"

#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* kDecodeProgram = "orvane-decode";
// Bounds of --seconds.
inline constexpr double kMinSeconds = 0.001;
inline constexpr double kMaxSeconds = 2000000;

struct CliOptions {
    int channel = 0;  // 0: search a multichannel file
    bool json = false;
    bool report = false;  // a continuity report per file
    bool frames = false;  // with the report, the frames too
    bool requireFrames = false;
    bool stamp = false;      // write each file's LTC start time into it
    std::string stampTo;     // with stamp: the folder the stamped copies go to; empty: in place
    std::string calibrate;   // an audio output whose round trip to --device is measured
    std::string timeline;    // write the files' common timeline here (.otio, .fcpxml, .edl, .mlt)
    bool recursive = false;  // folders among the operands: every file under them
    int jobs = 0;            // files decoded side by side (the run's cores); 0: every core
    std::string html;        // with --report: the report as a page (an index for several files)
    std::string outputDir;   // one JSON report per input, kept up to date
    bool listDevices = false;
    bool live = false;
    LiveOptions liveOptions;
    std::vector<std::string> files;
};

// Parses the arguments. Returns -1 to go on, or the exit status when the command is done:
// 0 after --help or --version, 2 after a usage error (reported on standard error).
int ParseCommandLine(int argc, char** argv, CliOptions& options);

// The program's version, as --version prints it.
const char* ProgramVersion();

// Reports a usage error and returns 2.
int UsageError(const std::string& message);

}  // namespace orvane
