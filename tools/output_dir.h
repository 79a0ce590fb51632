// orvane-decode --output-dir DIR: one JSON report per input at DIR/PATH.json (PATH its path
// under its folder operand), each written to a temporary name and renamed when whole. An input
// whose report records its present size, modification time and this program's version is not
// decoded again, and its report not rewritten: a rerun does only what is left.
#pragma once

#include "cli_options.h"
#include "inputs.h"

#include <vector>

namespace orvane {

// Returns the exit status: 0 when every input had LTC, 1 when some had none and none failed, 2
// when some could not be read or their report not written.
int WriteOutputs(const CliOptions& options, const std::vector<Input>& inputs);

}  // namespace orvane
