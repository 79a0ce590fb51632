// orvane-decode --calibrate OUTPUT --device N: the round trip from an audio output to a capture
// device, measured with LTC. orvane-generate plays the time of day on OUTPUT, each frame labelled
// with the time its first sample leaves the output's buffer; this program's live capture reads
// it back on device N with the UTC time each frame's first sample reached the capture device.
// The difference, frame by frame over ten seconds, is what neither audio path reports of its
// latency.
#pragma once

#include "cli_options.h"

namespace orvane {

// Returns the exit status: 0 with the round trip printed, 2 when it could not be measured.
int Calibrate(const CliOptions& options, const char* self);

}  // namespace orvane
