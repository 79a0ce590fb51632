// The stored normal-position rectangle brought onto the screens: sizes computed without
// overflow, and a rectangle that fits on no screen (a monitor unplugged, a hand-edited file)
// moved onto the primary one at a size no larger than it.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace orvane {

struct StoredRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// `screens` are the available areas of every screen, `primary` that of the primary screen.
// The result keeps the stored corner and size when the rectangle fits wholly on one screen;
// its size is at least 1 x 1.
QRect PlaceOnScreens(const StoredRectangle& stored, const std::vector<QRect>& screens,
                     const QRect& primary);

}  // namespace orvane
