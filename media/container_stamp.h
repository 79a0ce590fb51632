// Stamping a MOV, MP4 or MXF file: a timecode track at the LTC frame of its first video frame,
// by a stream-copy remux through libavformat into a new file whose every audio and video packet
// is checked against the original's before it takes the original's place.
#pragma once

#include "stamp.h"

#include <string>

namespace orvane {

// The muxer a stamped copy of `path` is written with ("mov", "mp4", "mxf"); empty when the file
// is none of those.
std::string StampableContainer(const std::string& path);

StampResult StampContainer(const std::string& path, const std::string& target,
                           const StampValues& v);

}  // namespace orvane
