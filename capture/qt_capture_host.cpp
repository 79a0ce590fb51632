#include "qt_capture_host.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace orvane {

QtCaptureHost::QtCaptureHost(QObject& context, std::function<void(long)> onCapture,
                             std::function<void(int)> onTimer)
    : context_(context), onCapture_(std::move(onCapture)), onTimer_(std::move(onTimer)) {}

QtCaptureHost::~QtCaptureHost() = default;

void QtCaptureHost::PostCapture(long index) {
    // Queued to the context object: dropped if it is gone, delivered in posting order.
    QMetaObject::invokeMethod(
        &context_, [this, index] { onCapture_(index); }, Qt::QueuedConnection);
}

void QtCaptureHost::StartTimer(int id, int periodMs) {
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The 10 ms internal clock needs millisecond ticks; Qt's default coarse timers may be
        // 5 % late, which would hold a frame number too long.
        timer->setTimerType(periodMs < 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, &context_, [this, id] { onTimer_(id); });
    }
    timer->start(periodMs);  // a running timer restarts its period
}

void QtCaptureHost::StopTimer(int id) {
    if (auto it = timers_.find(id); it != timers_.end()) {
        it->second->stop();
    }
}

bool QtCaptureHost::TimerActive(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

}  // namespace orvane
