// Where every control of the main window goes, as a pure function of the client size and the
// presentation options. Sizes are logical pixels; divisions truncate toward zero.
#pragma once

#include <array>

namespace orvane {

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool shown = false;
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct LayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    bool maximized = false;
    bool centerOption = false;
    bool waveformOption = true;
    bool propertiesOption = true;
    int displayFont = 0;  // 0..3
    int captureRingCapacity = 12000;
};

// The controls in the order they are placed; the panel background lies behind all others.
enum LayoutControl : int {
    kCenterBox,
    kPanelBackground,
    kTimecodeDisplay,
    kUserBitsDisplay,
    kSourceLabel,
    kRateLabel,
    kWaveformBox,
    kWaveformArea,
    kPropertiesBox,
    kPropertiesList,
    kDecodeButton,
    kStopButton,
    kLayoutControlCount
};

struct PanelLayout {
    bool valid = false;  // false for a zero-sized client area: leave everything as it is
    std::array<Placement, kLayoutControlCount> controls{};
    int timecodeFontHeight = 0;  // cell height of the timecode font, pixels
    int userBitsFontHeight = 0;  // cell height of the user-bits font, pixels
    int labelPointTenths = 0;    // label font size in tenths of a point (Arial), at most 120
    bool statusBarShown = false;

    const Placement& operator[](LayoutControl c) const { return controls[c]; }
};

// Face name and height factor (percent of the client width) of each display font. Values
// outside 0..3 are shown with the first face.
struct DisplayFace {
    const char* family;
    int heightFactor;
    const char* standIn;  // drawn with this family where `family` is not installed
};
DisplayFace DisplayFaceOf(int displayFont);

PanelLayout ComputePanelLayout(const LayoutInput& in);

}  // namespace orvane
