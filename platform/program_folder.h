// The folder the running program lies in, and where its helpers and its media module are looked
// for: beside it (the build), or in libexec/orvane (installed).
#pragma once

#include <climits>
#include <string>
#include <vector>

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

// The places the helper or module `name` is looked for, in order.
inline std::vector<std::string> HelperPlaces(const std::string& name) {
    const std::string dir = ProgramFolder();
    return {dir + "/" + name, dir + "/../libexec/orvane/" + name};
}

// The first of those that can be run; empty when none can.
inline std::string FindHelper(const std::string& name) {
    for (const std::string& path : HelperPlaces(name)) {
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

}  // namespace orvane
