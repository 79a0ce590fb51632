#include "window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvane {

namespace {
int ClampedLength(std::int64_t from, std::int64_t to) {
    return static_cast<int>(
        std::clamp<std::int64_t>(to - from, 1, std::numeric_limits<int>::max()));
}
}  // namespace

QRect PlaceOnScreens(const StoredRectangle& stored, const std::vector<QRect>& screens,
                     const QRect& primary) {
    const int width = ClampedLength(stored.left, stored.right);
    const int height = ClampedLength(stored.top, stored.bottom);
    // Wholly on one screen: kept as stored. Contains() is asked in 64 bits, since the far edge
    // of a stored rectangle may lie beyond the int range.
    for (const QRect& s : screens) {
        const std::int64_t right = std::int64_t{stored.left} + width;
        const std::int64_t bottom = std::int64_t{stored.top} + height;
        if (stored.left >= s.left() && stored.top >= s.top() &&
            right <= std::int64_t{s.left()} + s.width() &&
            bottom <= std::int64_t{s.top()} + s.height()) {
            return {stored.left, stored.top, width, height};
        }
    }
    if (primary.isEmpty()) {
        return {stored.left, stored.top, width, height};
    }
    // Onto the primary screen, no larger than it, as near the stored corner as it allows.
    const int w = std::min(width, primary.width());
    const int h = std::min(height, primary.height());
    const int x = std::clamp(stored.left, primary.left(), primary.left() + primary.width() - w);
    const int y = std::clamp(stored.top, primary.top(), primary.top() + primary.height() - h);
    return {x, y, w, h};
}

}  // namespace orvane
