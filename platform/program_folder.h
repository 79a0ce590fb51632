// The folder the running program lies in: where its helpers and its media module are looked for.
#pragma once

#include <climits>
#include <string>

#include <unistd.h>

namespace orvane {

inline std::string ProgramFolder() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return ".";
    }
    self[n] = '\0';
    const std::string path(self);
    return path.substr(0, path.rfind('/'));
}

}  // namespace orvane
