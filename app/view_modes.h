// The View menu's five views, the top-most switch, the smallest window size and the input of
// the caption-less window: a drag anywhere moves it, a double click or Alt+N brings back the
// normal view, Alt+E closes the program.
#pragma once

#include "host.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QMenuBar;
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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyTopMost();
    void ReshowIfVisible(bool wasVisible);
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
};

}  // namespace orvane
