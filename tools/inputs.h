// The files a command works on: the operands as given, and with --recursive every file under a
// folder operand, in name order, each with its path under that folder (for --output-dir).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct Input {
    std::string path;         // as opened
    std::string relative;     // under its folder operand; the name alone for a file operand
    bool fromFolder = false;  // found by walking a folder: a file that is no media is passed by
};

// Expands `operands`; folders only with `recursive` (else they are kept, and their decoding says
// "is a directory"). Hidden files and our own temporary files are left out of a walk. False,
// with `error`, when a folder cannot be walked.
bool ExpandInputs(const std::vector<std::string>& operands, bool recursive,
                  std::vector<Input>& inputs, std::string& error);

// The file's size in bytes; 0 when it cannot be read.
std::int64_t FileSize(const std::string& path);

}  // namespace orvane
