// The View menu's five views, the top-most switch, the smallest window size and the input of
// the caption-less window: a drag anywhere moves it, a double click or Alt+N brings back the
// normal view, Alt+E closes the program.
#pragma once

#include "host.h"
#include "panel_sinks.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QMenuBar;
class QTimer;
class QWidget;

namespace orvane {

enum class ViewMode { kNormal, kAllItems, kMinimum, kIcon, kFullScreen };

class ViewModes final : public QObject {
  public:
    static constexpr int kMinTrackWidth = 220;
    static constexpr int kMinTrackHeight = 50;
    // Show commands as stored under "showCmd".
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;

    struct Host {
        std::function<void()> refreshMenuState;
        std::function<void()> closeProgram;
    };

    // The clamp rectangle for dragging is taken from the primary screen here, once.
    ViewModes(QWidget& window, QMenuBar& menuBar, StatusSink& status, Host host);
    ~ViewModes() override;

    bool TitleBar() const { return titleBar_; }
    void SetTitleBar(bool on) { titleBar_ = on; }
    bool TopMost() const { return topMost_; }
    bool Dragging() const { return dragging_; }
    QRect ClampRectangle() const { return clamp_; }

    // Caption and menu as `TitleBar` says; then show normal, minimised or maximised, with the
    // normal-position size of the whole window set to width x height (top-left kept) when both
    // are above 0.
    void ApplyViewMode(int showCommand, int width, int height);
    void OnViewCommand(ViewMode mode);
    // The TopMost command: inverts, refreshes the menu and reports "fTopMost" True or False.
    void OnTopMostCommand();
    // Start-up: the stored state, applied without a report.
    void SetTopMost(bool on);

    // Places the whole window, frame included, with its top-left corner at `corner` and, when
    // `whole` is valid, at that size; brought wholly onto a screen. A window manager reports a
    // window's frame some time after its first show or a change of its caption, and until then
    // the platform places the window by the frame it had before (the caption-less clock landed
    // 20 pixels above the screen): so the placement is checked again for a while and corrected
    // once the frame is known.
    void PlaceFrame(QPoint corner, QSize whole = {});
    // The frame around the window now: none without a caption, else the last one reported.
    QMargins CurrentFrame() { return Frame(); }
    // A placement still waits for the window manager's frame.
    bool PlacementPending() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyTopMost();
    void CheckPlacement();
    void ReshowIfVisible(bool wasVisible, bool wasActive);
    QMargins Frame();
    // Puts the window's outer corner at `corner`, whatever frame it has now.
    void MoveFrameTo(QPoint corner);

    QWidget& window_;
    QMenuBar& menuBar_;
    StatusSink& status_;
    Host host_;
    bool titleBar_ = true;
    bool topMost_ = false;
    QRect clamp_;
    QMargins framedMargins_;  // the frame the platform last reported for the captioned window
    bool dragging_ = false;
    QPoint dragWindow_;  // window's top-left when the drag began, screen coordinates
    QPoint dragCursor_;  // cursor when the drag began

    QTimer* placementTimer_ = nullptr;  // child of this object
    QPoint wantedCorner_;               // where PlaceFrame puts the frame's top-left corner
    QSize wantedSize_;                  // its whole size; invalid: the inner size kept
    int placementChecks_ = 0;           // checks left before the frame is taken as it is
    QMargins lastFrame_;                // the platform's frame at the last check
};

}  // namespace orvane
