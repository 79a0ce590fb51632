// Where the presenter writes: the panel's four texts, the status bar's panes and the properties
// list. The window's widgets, the command line's live lines and the tests implement them.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The four texts the panel shows. The presenter writes them here and then asks the panel to show
// all four at once (a "push"), the way a dialog exchanges its bound members with its controls.
struct BoundTexts {
    std::string timecode = "00:00:00:00";  // TimecodeDisplay
    std::string userBits = "00000000";     // UserBitsDisplay
    std::string source = "-";              // SourceLabel: "External", "Internal" or "Waiting"
    std::string rate = "-";                // RateLabel, for example "25fps NDF"
};

class PanelSink {
  public:
    virtual ~PanelSink() = default;
    // Shows every bound text on the panel's controls.
    virtual void PushTexts(const BoundTexts& texts) = 0;
};

class StatusSink {
  public:
    virtual ~StatusSink() = default;
    // pane 0 is the message pane, pane 1 the 80-pixel result pane.
    virtual void SetPaneText(int pane, std::string_view text) = 0;
};

// Rows of the properties list, column 1 (the value column).
enum PropertyRow : int {
    kRowDropFrame = 0,
    kRowColorFrame = 1,
    kRowBit27 = 2,
    kRowBit43 = 3,
    kRowBit58 = 4,
    kRowBit59 = 5,
    kRowFrameRate = 6,
    kRowThreshold = 7,
    kRowAudioDevice = 8,
    kRowSamplingRate = 9,
    kRowDirection = 10,
    kRowOutputs = 11,  // each timecode output's state
    kRowSignal = 12,   // what is wrong with the input, in words
};

class PropertySink {
  public:
    virtual ~PropertySink() = default;
    virtual void SetPropertyValue(int row, std::string_view text) = 0;
};

// Discards what the panel, status bar and properties would show.
struct SilentHost final : PanelSink, StatusSink, PropertySink {
    void PushTexts(const BoundTexts&) override {}
    void SetPaneText(int, std::string_view) override {}
    void SetPropertyValue(int, std::string_view) override {}
};

}  // namespace orvane
