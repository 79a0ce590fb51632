// The panel's six colours and its display face, and the Panel menu's colour and font commands.
#pragma once

#include <QColor>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace orvane {

class TimecodeView;
class WaveformView;

// Colours as r + 256 g + 65536 b.
struct PanelColors {
    // The six colours in settings order, with their section names.
    static constexpr const char* kSections[6] = {"tc", "ub", "st", "wa", "bkp", "bkw"};
    std::array<int*, 6> InOrder() { return {&tc, &ub, &st, &wa, &bkp, &bkw}; }

    int tc = 0xFFFF80;   // timecode digits (128, 255, 255)
    int ub = 0xFFFFFF;   // user bits
    int st = 0xFFFFFF;   // source and rate labels
    int wa = 0x808080;   // waveform trace
    int bkp = 0x404000;  // panel background (0, 64, 64)
    int bkw = 0xFFFFFF;  // waveform background
};

// The colour members, in settings order.
enum class PanelColor { kTimecode, kUserBits, kStatus, kWave, kBackPanel, kBackWave };

QColor ToQColor(int rgb);
int FromQColor(const QColor& color);

// The colour picker behind a small interface, so tests can confirm or cancel it.
class ColorPicker {
  public:
    virtual ~ColorPicker() = default;
    // Modal; the picked colour (r + 256 g + 65536 b), or nothing when cancelled.
    virtual std::optional<int> Pick(int current, QWidget* parent) = 0;
};

// QColorDialog: its modal loop goes on delivering capture notifications and timers, so decoding
// and the panel keep running while it is open.
class QtColorPicker final : public ColorPicker {
  public:
    std::optional<int> Pick(int current, QWidget* parent) override;
};

struct PanelWidgets {
    QWidget* background = nullptr;
    TimecodeView* timecode = nullptr;
    TimecodeView* userBits = nullptr;  // drawn fitted, as the time is
    QLabel* source = nullptr;
    QLabel* rate = nullptr;
    WaveformView* wave = nullptr;
};

class PanelAppearance {
  public:
    // What the commands need of the window: its layout and its menu state.
    struct Host {
        std::function<void()> layoutPanel;
        std::function<void()> refreshMenuState;
        std::function<void(int)> displayFontChanged;
    };

    PanelAppearance(const PanelWidgets& widgets, Host host, ColorPicker& picker);

    PanelColors& Colors() { return colors_; }
    const PanelColors& Colors() const { return colors_; }
    int DisplayFont() const { return displayFont_; }
    void SetDisplayFont(int font) { displayFont_ = font; }

    // Paints the controls in the colours: texts over the panel colour, which is also each text
    // control's own background, so nothing else shows behind a text.
    void ApplyColors();

    // A Display Color or Back Color command: the picker preset to the member's colour; cancel
    // changes nothing; confirm stores the pick and updates the screen, even when unchanged.
    void OnColorCommand(PanelColor member);
    // A Font command for face 0..3: nothing when it is already the face; otherwise the face
    // changes, the menu's mark moves and the layout re-creates the fonts.
    void OnFontCommand(int face);

  private:
    PanelWidgets w_;
    Host host_;
    ColorPicker& picker_;
    PanelColors colors_;
    int displayFont_ = 0;
};

}  // namespace orvane
