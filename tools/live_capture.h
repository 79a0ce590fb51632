// Live decoding from a capture device on the command line: a headless LTC logger.
#pragma once

#include "frame_output.h"
#include "timecode_outputs.h"

namespace orvane {

struct LiveOptions {
    int slot = 1;  // menu slot, 1..5
    int samplingRate = 48000;
    double seconds = 0;    // 0: until interrupted
    bool stats = false;    // print notification latency figures at the end
    bool utc = false;      // text lines end with the UTC time of each frame's first sample
    bool jamSync = false;  // through a loss the time runs on (Internal), the outputs with it
    OutputSettings outputs;
};

// Prints slot, description and identifier of every listed capture device. Returns the exit
// status.
int ListCaptureDevices(int argc, char** argv);

// Opens the device as the window would, decodes until Ctrl+C or the time is up, then stops and
// closes in order. Frames go to `printer`; reports and status changes to standard error.
int RunLiveCapture(int argc, char** argv, const LiveOptions& options, FramePrinter& printer,
                   Output& out);

}  // namespace orvane
