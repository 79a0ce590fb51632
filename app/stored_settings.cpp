#include "stored_settings.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Entry i names checks[i] in both Load and Save; a new order here would swap the boxes in files
// already written.
constexpr const char* kCheckKeys[3] = {"chk_center", "chk_pict", "chk_pro"};

// The Normal view's whole window; a restored rectangle with the caption is never smaller.
constexpr int kNormalWidth = 320;
constexpr int kNormalHeight = 360;

// The stored value when it lies in [low, high], else `fallback`.
int InRange(SettingsStore& s, const char* section, const char* key, int fallback, int low,
            int high) {
    const int v = s.GetProfileInt(section, key, fallback);
    // An outlying value is replaced, not clamped: a port of 70000 gives the fallback, not 65535.
    return v >= low && v <= high ? v : fallback;
}

constexpr const char* kOutputs = "Outputs";

// A host name or address: printable, without spaces, at most 253 characters (a DNS name's
// limit); anything else keeps the default.
std::string Host(SettingsStore& s, const char* key, const std::string& fallback) {
    // Trimmed before the tests, so spaces around the name do no harm, while one inside it, as in
    // "stage pc", gives the fallback.
    const QString v = s.GetProfileString(kOutputs, key, QString::fromStdString(fallback)).trimmed();
    if (v.isEmpty() || v.size() > 253) {
        return fallback;
    }
    for (const QChar c : v) {
        // Refuses control characters and the space at the low end, DEL and everything beyond ASCII
        // at the high end.
        if (c.unicode() <= ' ' || c.unicode() >= 127) {
            return fallback;
        }
    }
    return v.toStdString();
}

// A window's edge: X11 places windows at 16-bit coordinates.
int Edge(SettingsStore& s, const char* key, int fallback) {
    return InRange(s, "pos", key, fallback, -32768, 32767);
}

}  // namespace

void StoredSettings::Load(SettingsStore& s) {
    const int command = s.GetProfileInt("pos", "showCmd", showCommand);
    showCommand = command == 1 || command == 3 ? command : showCommand;
    normal.left = Edge(s, "rcNormalPosition.left", normal.left);
    normal.top = Edge(s, "rcNormalPosition.top", normal.top);
    normal.right = Edge(s, "rcNormalPosition.right", normal.right);
    normal.bottom = Edge(s, "rcNormalPosition.bottom", normal.bottom);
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
        const int r = InRange(s, section, "r", def & 0xFF, 0, 255);
        const int g = InRange(s, section, "g", (def >> 8) & 0xFF, 0, 255);
        const int b = InRange(s, section, "b", (def >> 16) & 0xFF, 0, 255);
        *order[i] = r + 256 * g + 65536 * b;
    }
    displayFont = InRange(s, "Config", "font", displayFont, 0, 3);
    device = InRange(s, "Config", "device", device, 0, 4);
    samplingRate = s.GetProfileInt("Config", "sampling", samplingRate);
    jamSync = s.GetProfileInt("Config", "internal", jamSync ? 1 : 0) != 0;
    topMost = s.GetProfileInt("Config", "TopMost", topMost ? 1 : 0) != 0;
    titleBar = s.GetProfileInt("Config", "TitleBar", titleBar ? 1 : 0) != 0;
    OutputSettings& o = outputs;
    o.mtc = InRange(s, kOutputs, "mtc", 0, 0, 1) != 0;
    o.mtcJack = InRange(s, kOutputs, "mtcJack", 0, 0, 1) != 0;
    o.artnet = InRange(s, kOutputs, "artnet", 0, 0, 1) != 0;
    o.artnetAddress.host = Host(s, "artnetHost", o.artnetAddress.host);
    o.artnetAddress.port = InRange(s, kOutputs, "artnetPort", o.artnetAddress.port, 1, 65535);
    o.osc = InRange(s, kOutputs, "osc", 0, 0, 1) != 0;
    o.oscAddress.host = Host(s, "oscHost", o.oscAddress.host);
    o.oscAddress.port = InRange(s, kOutputs, "oscPort", o.oscAddress.port, 1, 65535);
    o.ltcOut = InRange(s, kOutputs, "ltcOut", 0, 0, 1) != 0;
    // A device's identifier is held to the rules of a host name: printable, no spaces.
    o.ltcOutDevice = Host(s, "ltcOutDevice", "");
    o.ltcOutLevel =
        InRange(s, kOutputs, "ltcOutLevel", static_cast<int>(kDefaultLtcOutLevel), -60, 0);
    o.offsetMs =
        InRange(s, kOutputs, "offset", o.offsetMs, -kMaxOutputOffsetMs, kMaxOutputOffsetMs);
    // The caption-less clock keeps its own 220 x 50 rectangle.
    if (titleBar) {
        normal.right = std::max(normal.right, normal.left + kNormalWidth);
        normal.bottom = std::max(normal.bottom, normal.top + kNormalHeight);
    }
}

bool StoredSettings::Save(SettingsStore& s) const {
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
    s.WriteProfileInt(kOutputs, "mtc", outputs.mtc ? 1 : 0);
    s.WriteProfileInt(kOutputs, "mtcJack", outputs.mtcJack ? 1 : 0);
    s.WriteProfileInt(kOutputs, "artnet", outputs.artnet ? 1 : 0);
    s.WriteProfileString(kOutputs, "artnetHost",
                         QString::fromStdString(outputs.artnetAddress.host));
    s.WriteProfileInt(kOutputs, "artnetPort", outputs.artnetAddress.port);
    s.WriteProfileInt(kOutputs, "osc", outputs.osc ? 1 : 0);
    s.WriteProfileString(kOutputs, "oscHost", QString::fromStdString(outputs.oscAddress.host));
    s.WriteProfileInt(kOutputs, "oscPort", outputs.oscAddress.port);
    s.WriteProfileInt(kOutputs, "ltcOut", outputs.ltcOut ? 1 : 0);
    s.WriteProfileString(kOutputs, "ltcOutDevice", QString::fromStdString(outputs.ltcOutDevice));
    s.WriteProfileInt(kOutputs, "ltcOutLevel", static_cast<int>(std::lround(outputs.ltcOutLevel)));
    s.WriteProfileInt(kOutputs, "offset", outputs.offsetMs);
    QStringList sections{"pos", "Config", kOutputs};
    for (const char* section : PanelColors::kSections) {
        sections << section;
    }
    s.KeepOnlySections(sections);
    return s.Flush();
}

}  // namespace orvane
