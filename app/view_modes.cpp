#include "view_modes.h"

#include "window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

struct ViewEntry {
    bool titleBar;
    int show;
    int width;  // whole window; 0: unchanged
    int height;
};

constexpr ViewEntry kViews[] = {
    {true, ViewModes::kShowNormal, 320, 360},  // Normal
    {true, ViewModes::kShowNormal, 435, 550},  // AllItems
    {false, ViewModes::kShowNormal, ViewModes::kMinTrackWidth, ViewModes::kMinTrackHeight},
    {true, ViewModes::kShowMinimized, 0, 0},  // Icon keeps the normal-position size
    {true, ViewModes::kShowMaximized, 0, 0},  // FullScreen likewise
};

// How often and how long a placement waits for the window manager's frame: openbox reports it
// within 10 to 60 ms here; without a window manager no frame ever comes.
constexpr int kPlacementCheckMs = 25;
constexpr int kPlacementChecks = 40;

}  // namespace

ViewModes::ViewModes(QWidget& window, QMenuBar& menuBar, StatusSink& status, Host host)
    : window_(window), menuBar_(menuBar), status_(status), host_(std::move(host)) {
    window_.setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    // A few pixels past the edges, as the window's own frame would allow.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen != nullptr ? screen->size() : QSize(1024, 768);
    clamp_ = QRect(QPoint(-6, -7),
                   QPoint(size.width() - kMinTrackWidth + 6, size.height() - kMinTrackHeight + 6));
    qApp->installEventFilter(this);
    placementTimer_ = new QTimer(this);
    placementTimer_->setInterval(kPlacementCheckMs);
    connect(placementTimer_, &QTimer::timeout, this, &ViewModes::CheckPlacement);
}

ViewModes::~ViewModes() {
    qApp->removeEventFilter(this);
}

QMargins ViewModes::Frame() {
    // The caption-less window has no frame. The platform reports a window's frame only some
    // time after its flags changed, so a frame not known yet is taken to be the last one seen.
    if (!titleBar_) {
        return {};
    }
    const QWindow* handle = window_.windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    // A maximised window's frame is thinner (no borders): the normal one is kept. While a
    // placement waits for the window manager the platform's frame may be an old one.
    if (!frame.isNull() && !placementTimer_->isActive() &&
        !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        framedMargins_ = frame;
    }
    return framedMargins_;
}

void ViewModes::MoveFrameTo(QPoint corner) {
    // Placed by its inner rectangle: the widget's own idea of its frame lags behind a change
    // of the window's flags, the platform window's does not.
    const QMargins frame = Frame();
    window_.setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), window_.size()));
}

void ViewModes::ReshowIfVisible(bool wasVisible, bool wasActive) {
    // Changing a window's flags hides it; Qt wants it shown again. Only the caption or the
    // stacking was meant to change: a window that had the keyboard gets it back.
    if (wasVisible && !window_.isVisible()) {
        window_.setAttribute(Qt::WA_ShowWithoutActivating, !wasActive);
        window_.show();
        window_.setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (wasActive) {
            window_.activateWindow();
        }
    }
}

void ViewModes::ApplyViewMode(int showCommand, int width, int height) {
    const bool wasVisible = window_.isVisible();
    const bool wasActive = window_.isActiveWindow();
    if (!window_.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool titleBar = titleBar_;
        titleBar_ = true;
        Frame();  // remembered while the window still has its frame
        titleBar_ = titleBar;
    }
    // 1-2. Caption (a frameless window stands in for the caption-less one), re-shown in place.
    const QPoint corner = window_.frameGeometry().topLeft();
    const bool captionChanges =
        window_.windowFlags().testFlag(Qt::FramelessWindowHint) == titleBar_;
    if (captionChanges) {
        window_.setWindowFlag(Qt::FramelessWindowHint, !titleBar_);
        ReshowIfVisible(wasVisible, wasActive);
        MoveFrameTo(corner);
    }
    // 3. The menu goes with the caption.
    menuBar_.setVisible(titleBar_);
    if (titleBar_) {
        host_.refreshMenuState();
    }
    // 4. Placement: the normal-position size of the whole window, top-left kept; then the state.
    if (width > 0 && height > 0) {
        if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) {
            window_.setWindowState(Qt::WindowNoState);
        }
        const QMargins frame = Frame();
        window_.resize(std::max(1, width - frame.left() - frame.right()),
                       std::max(1, height - frame.top() - frame.bottom()));
        PlaceFrame(corner, QSize(width, height));
    } else if (captionChanges) {
        PlaceFrame(corner);
    }
    switch (showCommand) {
        case kShowMaximized:
            window_.setWindowState(Qt::WindowMaximized);
            break;
        case kShowMinimized:
        case 6:  // minimise without activating
        case 7:
            window_.setWindowState(Qt::WindowMinimized);
            break;
        default:
            window_.setWindowState(Qt::WindowNoState);
            break;
    }
    if (wasVisible) {
        window_.raise();
    }
}

void ViewModes::OnViewCommand(ViewMode mode) {
    const ViewEntry& v = kViews[static_cast<int>(mode)];
    titleBar_ = v.titleBar;
    ApplyViewMode(v.show, v.width, v.height);
}

void ViewModes::ApplyTopMost() {
    const bool wasVisible = window_.isVisible();
    const bool wasActive = window_.isActiveWindow();
    if (window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topMost_) {
        const QPoint corner = window_.frameGeometry().topLeft();
        window_.setWindowFlag(Qt::WindowStaysOnTopHint, topMost_);
        ReshowIfVisible(wasVisible, wasActive);
        PlaceFrame(corner);
    }
}

void ViewModes::PlaceFrame(QPoint corner, QSize whole) {
    if (!whole.isValid() && placementTimer_->isActive()) {
        // A placement still waits for its frame: it stands, the window's place is not known yet.
        corner = wantedCorner_;
        whole = wantedSize_;
    }
    // Wholly on the screen that holds the corner (or the primary one), with the size the frame
    // will have.
    const QMargins frame = Frame();
    const QSize size = whole.isValid() ? whole : window_.size().grownBy(frame);
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->availableGeometry());
    }
    const QScreen* home = QGuiApplication::screenAt(corner);
    if (home == nullptr) {
        home = QGuiApplication::primaryScreen();
    }
    const QRect placed = PlaceOnScreens(
        {corner.x(), corner.y(), corner.x() + size.width(), corner.y() + size.height()}, screens,
        home != nullptr ? home->availableGeometry() : QRect());
    wantedCorner_ = placed.topLeft();
    wantedSize_ = whole.isValid() ? placed.size() : QSize();
    // At once with the frame last seen; corrected below once the real one is known.
    window_.setGeometry(QRect(
        wantedCorner_ + QPoint(frame.left(), frame.top()),
        wantedSize_.isValid() ? wantedSize_.shrunkBy(frame).expandedTo({1, 1}) : window_.size()));
    placementChecks_ = kPlacementChecks;
    CheckPlacement();
    placementTimer_->start();
}

bool ViewModes::PlacementPending() const {
    return placementTimer_->isActive();
}

void ViewModes::CheckPlacement() {
    if (window_.windowState() &
        (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        placementTimer_->stop();
        return;
    }
    // The frame the window has now, as the platform knows it: none without a caption; with one,
    // not known until the window manager tells (and never without a window manager).
    // A frame counts once it has stayed the same over two checks, the first a few checks after
    // the change (the platform's frame of a window just restored from maximised is the old one
    // for a moment).
    const QWindow* handle = window_.windowHandle();
    const QMargins known = handle != nullptr ? handle->frameMargins() : QMargins();
    const bool steady = known == lastFrame_ && kPlacementChecks - placementChecks_ >= 3;
    lastFrame_ = known;
    const bool settled =
        window_.isVisible() && steady && (titleBar_ ? !known.isNull() : known.isNull());
    --placementChecks_;
    if (!settled && placementChecks_ > 0) {
        return;
    }
    const QMargins frame = titleBar_ ? known : QMargins();
    const QSize inner =
        wantedSize_.isValid() ? wantedSize_.shrunkBy(frame).expandedTo({1, 1}) : window_.size();
    const QRect wanted(wantedCorner_ + QPoint(frame.left(), frame.top()), inner);
    if (window_.geometry() != wanted) {
        window_.setGeometry(wanted);
    }
    if (settled || placementChecks_ <= 0) {
        placementTimer_->stop();
        if (titleBar_ && !known.isNull()) {
            framedMargins_ = known;
        }
    }
}

void ViewModes::SetTopMost(bool on) {
    topMost_ = on;
    ApplyTopMost();
}

void ViewModes::OnTopMostCommand() {
    topMost_ = !topMost_;
    host_.refreshMenuState();
    status_.SetPaneText(1, topMost_ ? "True" : "False");
    ApplyTopMost();
    status_.SetPaneText(0, "fTopMost");
}

bool ViewModes::eventFilter(QObject* watched, QEvent* event) {
    if (titleBar_ || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != &window_ && !window_.isAncestorOf(widget)) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton && !dragging_) {
                dragging_ = true;
                dragWindow_ = window_.frameGeometry().topLeft();
                dragCursor_ = e->globalPosition().toPoint();
                window_.grabMouse();
            }
            return false;
        }
        case QEvent::MouseMove: {
            if (!dragging_) {
                return false;
            }
            const QPoint d =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragCursor_;
            const int left =
                std::min(std::max(dragWindow_.x() + d.x(), clamp_.left()), clamp_.right());
            const int top =
                std::min(std::max(dragWindow_.y() + d.y(), clamp_.top()), clamp_.bottom());
            window_.move(left, top);
            window_.raise();
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                dragging_ = false;
                window_.releaseMouse();
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (dragging_) {
                dragging_ = false;
                window_.releaseMouse();
            }
            OnViewCommand(ViewMode::kNormal);
            return true;
        case QEvent::KeyPress: {
            const auto* e = static_cast<QKeyEvent*>(event);
            if (!(e->modifiers() & Qt::AltModifier)) {
                return false;
            }
            if (e->key() == Qt::Key_N) {
                OnViewCommand(ViewMode::kNormal);
                return true;
            }
            if (e->key() == Qt::Key_E) {
                host_.closeProgram();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace orvane
