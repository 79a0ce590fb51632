// Runs a helper program in place of this one, with the same arguments: the helpers that need Qt
// live beside the programs (in the build) or in libexec/orvane (installed), so that a command
// that does not need Qt never loads it.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "program_folder.h"

#include <unistd.h>

namespace orvane {

// Returns only when the helper `name` cannot be run: 2, said as "PROGRAM: WHAT needs NAME beside
// it: REASON".
inline int ExecSibling(const char* name, char** argv, const char* program, const char* what) {
    int error = ENOENT;
    for (const std::string& path : HelperPlaces(name)) {
        execv(path.c_str(), argv);
        error = errno;
    }
    std::fprintf(stderr, "%s: %s needs %s beside it: %s\n", program, what, name,
                 std::strerror(error));
    return 2;
}

}  // namespace orvane
