// Everything the window keeps between runs, as typed fields: read once at start-up, written once
// at an orderly end. Every key name and the colour packing are written here and nowhere else.
#pragma once

#include "panel_appearance.h"
#include "settings_store.h"
#include "timecode_outputs.h"
#include "window_placement.h"

#include <array>

namespace orvane {

struct StoredSettings {
    // Window placement: the show command ("showCmd": 1 normal, 3 maximised) and the restored
    // rectangle of the whole window, frame included.
    int showCommand = 1;
    StoredRectangle normal{0, 0, 320, 360};
    // Check boxes under the panel, 0 or 1: Center, Waveform, Properties.
    std::array<int, 3> checks{0, 1, 1};
    // The six panel colours, r + 256 g + 65536 b.
    PanelColors colors;
    int displayFont = 0;  // 0..3
    int device = 0;       // slot of the capture device
    int samplingRate = 48000;
    bool jamSync = false;
    bool topMost = false;
    bool titleBar = true;
    // Config > Timecode Outputs..., in a section of its own ("Outputs"): all off until turned
    // on, to 127.0.0.1; a port out of 1..65535, an offset beyond +/-1000 ms or an empty host
    // falls back to its default.
    OutputSettings outputs;

    // Reads every field. A missing or unreadable key, or a value out of its range, keeps the
    // field's default: a hand-edited or damaged file must not give a window the size of the
    // screen or a colour nobody chose. The ranges: "showCmd" 1 or 3; rectangle edges within
    // X11's 16-bit coordinates, the rectangle at least the Normal size while the caption shows;
    // check boxes 0 or 1; colour components 0..255; "font" 0..3; "device" a slot 0..4.
    void Load(SettingsStore& store);
    // Writes every field and makes it durable; false when the store could not keep them.
    bool Save(SettingsStore& store) const;
};

}  // namespace orvane
