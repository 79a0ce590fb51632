// A file's path as a file:// URL, each byte outside the unreserved set and '/' percent-encoded.
#pragma once

#include <cstdio>
#include <string>

namespace orvane {

inline std::string FileUrl(const std::string& absolutePath) {
    std::string url = "file://";
    for (const unsigned char c : absolutePath) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

}  // namespace orvane
