// orvane-decode --timeline OUT: every file decoded, placed at its LTC start on one timeline, and
// the timeline written in the format OUT's extension names.
#pragma once

#include "cli_options.h"
#include "inputs.h"

#include <vector>

namespace orvane {

// Returns the exit status: 0; 1 when a file held no LTC (and was left out); 2 when a file could
// not be read or runs at another rate (left out), or the timeline could not be written.
int WriteTimeline(const CliOptions& options, const std::vector<Input>& inputs);

}  // namespace orvane
