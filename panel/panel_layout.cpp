#include "panel_layout.h"

#include <algorithm>

namespace orvane {

DisplayFace DisplayFaceOf(int displayFont) {
    // The two ordinary faces are Windows fonts; Linux desktops get a face of the same kind:
    // DejaVu Sans for the compact Gothic, Liberation Sans (Arial's metrics) for Meiryo UI. A
    // seven-segment face that is neither loaded nor installed is stood in for by the ordinary
    // sans face, named, since a font system's own fallback may be a serif face.
    static constexpr DisplayFace kFaces[] = {{"DSEG7 Classic", 13, "DejaVu Sans"},
                                             {"DSEG7 Modern", 13, "DejaVu Sans"},
                                             {"MS UI Gothic", 18, "DejaVu Sans"},
                                             {"Meiryo UI", 18, "Liberation Sans"}};
    return displayFont >= 0 && displayFont <= 3 ? kFaces[displayFont] : kFaces[0];
}

PanelLayout ComputePanelLayout(const LayoutInput& in) {
    PanelLayout out;
    const int w = in.clientWidth;
    const int h = in.clientHeight;
    if (w == 0 || h == 0) {
        return out;
    }
    out.valid = true;
    auto& c = out.controls;

    // The Center box only makes sense maximised, where there is room to centre the panel in.
    int top = 0;
    if (in.maximized) {
        c[kCenterBox] = {5, 0, 200, 16, true};
        top = 16;
    } else {
        c[kCenterBox] = {5, 0, 200, 0, false};
    }
    const int p = 30 * w / 100;  // the panel is 30 % of the width high
    const int y = in.maximized && in.centerOption ? (h - p - 60) / 2 : top;
    c[kPanelBackground] = {0, y, w, p, true};

    // The timecode's centre sits at 30 % of the panel unless the font is too tall for that.
    const int fh = DisplayFaceOf(in.displayFont).heightFactor * (w - 2) / 100;
    const int d = (30 * p / 100) - (fh / 2);
    c[kTimecodeDisplay] = {1, d > 0 ? y + d : y + 1, w - 2, fh, true};
    out.timecodeFontHeight = fh;

    // User bits: half the width, centred, at 80 % of the panel.
    const int ubw = (w - 2) / 2;
    const int ubh = fh / 2;
    const int ubx = (w - ubw) / 2;
    const int uby = y + (80 * p / 100) - (ubh / 2);
    c[kUserBitsDisplay] = {ubx, uby, ubw, ubh, true};
    out.userBitsFontHeight = ubh;

    // Source and rate labels right of the user bits, only once their font is readable.
    const int lh = p / 8;
    const int lw = ubw / 3;
    const int lx = ubx + ubw;
    const int lp = std::min(4 * lh, 120);
    const bool labels = lp > 50;
    c[kSourceLabel] = {lx, uby, lw, lh, labels};
    c[kRateLabel] = {lx, uby + lh, lw, lh, labels};
    out.labelPointTenths = lp;

    // Below the panel, fixed pixel sizes, each shown only while it fits.
    const int y2 = y + p;
    c[kWaveformBox] = {5, y2, 200, 16, y2 + 36 < h};
    int wh = 0;
    if (y2 + 102 < h && in.waveformOption) {
        wh = 66;
        c[kWaveformArea] = {5, y2 + 16, std::min(in.captureRingCapacity, w - 10), 66, true};
    } else {
        c[kWaveformArea] = {5, y2 + 16, 0, 0, false};
    }
    const int py = y2 + wh + 16;
    c[kPropertiesBox] = {5, py, 200, 16, py + 36 < h};
    const int listWidth = std::min(w - 93, 320);
    const int listHeight = std::min(h - py - 36, 230);
    c[kPropertiesList] = {5, py + 16, listWidth, listHeight,
                          listWidth > 200 && listHeight > 60 && in.propertiesOption};
    c[kDecodeButton] = {w - 85, py + 16, 80, 25, py + 61 < h};
    c[kStopButton] = {w - 85, py + 42, 80, 25, py + 87 < h};
    out.statusBarShown = y2 < h - 20;

    // A text the client area cannot hold whole is not drawn: the caption-less 50-pixel clock
    // holds the time but only the upper part of a 66-pixel panel, and a centred panel may start
    // above the client area.
    for (const LayoutControl text :
         {kTimecodeDisplay, kUserBitsDisplay, kSourceLabel, kRateLabel}) {
        Placement& t = c[text];
        t.shown = t.shown && t.y >= 0 && t.y + t.height <= h;
    }
    return out;
}

}  // namespace orvane
