// Stamping a WAV, BWF, RF64 or BW64 file: its bext chunk's TimeReference (a version-1 bext added
// when there is none) and its iXML chunk's SPEED fields (an iXML chunk added when there is none,
// every other element of an existing one kept). Written as a new file whose audio bytes and
// other chunks are checked against the original's before it takes the original's place.
#pragma once

#include "stamp.h"

#include <string>

namespace orvane {

StampResult StampWav(const std::string& path, const std::string& target, const StampValues& v);

// The iXML text with its SPEED fields set to `v`; `existing` is the chunk's text or empty for
// none. Nothing (with `error`) when an existing text is not XML.
std::string IxmlWithSpeed(const std::string& existing, const StampValues& v, std::string& error);

}  // namespace orvane
