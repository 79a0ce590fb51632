// What the reader tells its LTC output, one text line at a time over a pipe: the time to follow
// ("lock ...") or none ("stop"). Text, so that a look at the pipe shows what was meant.
#pragma once

#include "frame_follower.h"

#include <optional>
#include <string>

namespace orvane {

// The line for `lock` (none: "stop"), its newline included.
std::string FollowLine(const std::optional<FollowLock>& lock);

// What a line says: a lock, or none for "stop"; false for a line that is neither.
bool ParseFollowLine(const std::string& line, std::optional<FollowLock>& lock);

}  // namespace orvane
