// orvane-decode --stamp and --stamp-to: each file decoded, its start time from its LTC written
// into it (or into a stamped copy), and what was done said a line a file.
#pragma once

#include "cli_options.h"
#include "inputs.h"

#include <vector>

namespace orvane {

// Returns the exit status: 0, 1 when a file held no LTC (and was left alone), 2 when a file
// could not be read or stamped (and was left whole).
int StampFiles(const CliOptions& options, const std::vector<Input>& inputs);

}  // namespace orvane
