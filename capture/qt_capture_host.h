// A capture host on a Qt event loop: notifications are queued to the UI thread's context object
// in posting order, and timers 1 and 2 are QTimers there.
#pragma once

#include "capture_stream.h"

#include <functional>
#include <map>
#include <memory>

class QObject;
class QTimer;

namespace orvane {

class QtCaptureHost : public CaptureHost {
  public:
    // `context` lives on the UI thread; `onCapture` and `onTimer` run there.
    QtCaptureHost(QObject& context, std::function<void(long)> onCapture,
                  std::function<void(int)> onTimer);
    ~QtCaptureHost() override;

    void PostCapture(long index) override;
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    bool TimerActive(int id) const;
    void RefreshMenuState() override {
        if (refreshMenu_) {
            refreshMenu_();
        }
    }
    void SetMenuRefresher(std::function<void()> f) { refreshMenu_ = std::move(f); }

  private:
    QObject& context_;
    std::function<void(long)> onCapture_;
    std::function<void(int)> onTimer_;
    std::function<void()> refreshMenu_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

}  // namespace orvane
