// What the window shows, written to a file as it happens, for the end-to-end tests and for
// diagnosing a studio's set-up: every push of the panel texts, every status report and, after
// each layout, where the timecode and the waveform land on the screen. The application object
// installs it when ORVANE_PANEL_LOG names a file.
#pragma once

#include "host.h"
#include "panel_sinks.h"

#include <QRect>
#include <QString>

#include <cstdio>
#include <string_view>

namespace orvane {

// Told by the window after it has shown something.
class PanelObserver {
  public:
    virtual ~PanelObserver() = default;
    virtual void OnTexts(const BoundTexts& texts) = 0;
    virtual void OnPane(int pane, std::string_view text) = 0;
    // The value of properties row `row` (see PropertyRow) changed to `text`.
    virtual void OnProperty(int row, std::string_view text) = 0;
    // `name` is "timecode" or "waveform"; `screen` its rectangle in screen coordinates.
    virtual void OnPlaced(const char* name, const QRect& screen) = 0;
};

class PanelLog final : public PanelObserver {
  public:
    // Appends to `path`; does nothing when it cannot be opened.
    explicit PanelLog(const QString& path);
    ~PanelLog() override;
    PanelLog(const PanelLog&) = delete;
    PanelLog& operator=(const PanelLog&) = delete;

    void OnTexts(const BoundTexts& texts) override;
    void OnPane(int pane, std::string_view text) override;
    void OnProperty(int row, std::string_view text) override;
    void OnPlaced(const char* name, const QRect& screen) override;

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace orvane
