// What orvane-audio-helper and the window's capture backend say to each other.
#pragma once

#include <QByteArray>

#include <optional>

namespace orvane::helper {

// Written once the source has started, before the first sample.
inline constexpr char kStartMark[4] = {'O', 'A', 'H', '1'};
inline constexpr int kExitCannotStart = 2;
inline constexpr int kExitSourceFailed = 3;

// A device field on a line of its own: percent-encoded, so tabs and newlines in a description
// cannot split the line; "!" (which the encoding never produces) for a missing field.
inline QByteArray EncodeField(const QByteArray& field) {
    return field.isNull() ? QByteArray("!") : field.toPercentEncoding();
}
inline std::optional<QByteArray> DecodeField(const QByteArray& text) {
    if (text == "!") {
        return std::nullopt;
    }
    return QByteArray::fromPercentEncoding(text);
}

}  // namespace orvane::helper
