#include "view_modes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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
    if (!frame.isNull()) {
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

void ViewModes::ReshowIfVisible(bool wasVisible) {
    // Changing a window's flags hides it; Qt wants it shown again.
    if (wasVisible && !window_.isVisible()) {
        window_.setAttribute(Qt::WA_ShowWithoutActivating, true);
        window_.show();
        window_.setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void ViewModes::ApplyViewMode(int showCommand, int width, int height) {
    const bool wasVisible = window_.isVisible();
    if (!window_.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool titleBar = titleBar_;
        titleBar_ = true;
        Frame();  // remembered while the window still has its frame
        titleBar_ = titleBar;
    }
    // 1-2. Caption (a frameless window stands in for the caption-less one), re-shown in place.
    if (window_.windowFlags().testFlag(Qt::FramelessWindowHint) == titleBar_) {
        const QPoint corner = window_.frameGeometry().topLeft();
        window_.setWindowFlag(Qt::FramelessWindowHint, !titleBar_);
        ReshowIfVisible(wasVisible);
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
        const QPoint corner = window_.frameGeometry().topLeft();
        const QMargins frame = Frame();
        window_.resize(std::max(1, width - frame.left() - frame.right()),
                       std::max(1, height - frame.top() - frame.bottom()));
        MoveFrameTo(corner);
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
    if (window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topMost_) {
        const QPoint corner = window_.frameGeometry().topLeft();
        window_.setWindowFlag(Qt::WindowStaysOnTopHint, topMost_);
        ReshowIfVisible(wasVisible);
        MoveFrameTo(corner);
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
