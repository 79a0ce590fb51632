// JSON as the program writes it: objects keep their fields in the order they were added, one
// object per line, always valid UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace orvane {

using Json = nlohmann::ordered_json;

// A number as printf's "%.<places>f" would give it, as JSON: the value that text stands for
// (25.000 is 25.0); null for an infinity or NaN, which JSON has not.
Json DecimalNumber(double value, int places);

// Adds "file": the name, where it is not UTF-8 with each invalid byte sequence as U+FFFD, and
// then also "file_bytes", the name's bytes in hex, so that a script can still find the file.
void AddFileName(Json& object, std::string_view name);

// The object on one line, with its newline; text that is not UTF-8 gets U+FFFD.
std::string JsonLine(const Json& object);

}  // namespace orvane
