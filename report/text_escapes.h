// Texts made safe for one line of output: file names for messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orvane {

// A file name on one line: backslash, newline, tab and other control characters escaped as in C.
inline std::string EscapedName(std::string_view s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(c));
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace orvane
