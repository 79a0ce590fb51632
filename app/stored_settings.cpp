#include "stored_settings.h"

namespace orvane {

namespace {

constexpr const char* kCheckKeys[3] = {"chk_center", "chk_pict", "chk_pro"};

}  // namespace

void StoredSettings::Load(SettingsStore& s) {
    showCommand = s.GetProfileInt("pos", "showCmd", showCommand);
    normal.left = s.GetProfileInt("pos", "rcNormalPosition.left", normal.left);
    normal.top = s.GetProfileInt("pos", "rcNormalPosition.top", normal.top);
    normal.right = s.GetProfileInt("pos", "rcNormalPosition.right", normal.right);
    normal.bottom = s.GetProfileInt("pos", "rcNormalPosition.bottom", normal.bottom);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const int v = s.GetProfileInt("pos", kCheckKeys[i], checks[i]);
        if (v == 0 || v == 1) {
            checks[i] = v;
        }
    }
    const auto order = colors.InOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const char* section = PanelColors::kSections[i];
        const int def = *order[i];
        const int r = s.GetProfileInt(section, "r", def & 0xFF) & 0xFF;
        const int g = s.GetProfileInt(section, "g", (def >> 8) & 0xFF) & 0xFF;
        const int b = s.GetProfileInt(section, "b", (def >> 16) & 0xFF) & 0xFF;
        *order[i] = r + 256 * g + 65536 * b;
    }
    displayFont = s.GetProfileInt("Config", "font", displayFont);
    device = s.GetProfileInt("Config", "device", device);
    samplingRate = s.GetProfileInt("Config", "sampling", samplingRate);
    jamSync = s.GetProfileInt("Config", "internal", jamSync ? 1 : 0) != 0;
    topMost = s.GetProfileInt("Config", "TopMost", topMost ? 1 : 0) != 0;
    titleBar = s.GetProfileInt("Config", "TitleBar", titleBar ? 1 : 0) != 0;
}

void StoredSettings::Save(SettingsStore& s) const {
    s.WriteProfileInt("pos", "showCmd", showCommand);
    s.WriteProfileInt("pos", "rcNormalPosition.left", normal.left);
    s.WriteProfileInt("pos", "rcNormalPosition.top", normal.top);
    s.WriteProfileInt("pos", "rcNormalPosition.right", normal.right);
    s.WriteProfileInt("pos", "rcNormalPosition.bottom", normal.bottom);
    s.WriteProfileInt("Config", "TitleBar", titleBar ? 1 : 0);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        s.WriteProfileInt("pos", kCheckKeys[i], checks[i]);
    }
    s.WriteProfileInt("Config", "device", device);
    s.WriteProfileInt("Config", "sampling", samplingRate);
    s.WriteProfileInt("Config", "Internal", jamSync ? 1 : 0);
    PanelColors packed = colors;
    const auto order = packed.InOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const char* section = PanelColors::kSections[i];
        s.WriteProfileInt(section, "r", *order[i] & 0xFF);
        s.WriteProfileInt(section, "g", (*order[i] >> 8) & 0xFF);
        s.WriteProfileInt(section, "b", (*order[i] >> 16) & 0xFF);
    }
    s.WriteProfileInt("Config", "font", displayFont);
    s.WriteProfileInt("Config", "TopMost", topMost ? 1 : 0);
    s.Flush();
}

}  // namespace orvane
