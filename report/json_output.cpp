#include "json_output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvane {

Json DecimalNumber(double value, int places) {
    if (!std::isfinite(value)) {
        return nullptr;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return std::strtod(text, nullptr);
}

void AddFileName(Json& object, std::string_view name) {
    const std::string text(name);
    object["file"] = text;
    try {
        (void)Json(text).dump();  // strict: throws on bytes that are not UTF-8
    } catch (const Json::type_error&) {
        std::string hex;
        hex.reserve(2 * text.size());
        for (const char c : text) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
            hex += pair;
        }
        object["file_bytes"] = hex;
    }
}

std::string JsonLine(const Json& object) {
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvane
