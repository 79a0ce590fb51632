/*
 * Keeps each event's state under its hub's mutex and wakes waiters through the hub's one
 * condition. Set numbers a signal, and WaitAny consumes the lowest number among its events; Wait
 * is WaitAny over a single event.
 */
#include "auto_reset_event.h"

namespace orvane {

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(hub_->mutex);
        // Setting an event that is still signalled keeps its first number and adds no second
        // wake-up.
        if (!signalled_) {
            signalled_ = true;
            setOrder_ = ++hub_->sets;
        }
    }
    // Waiters on one hub may watch different events, so waking just one could pick a thread whose
    // events are all unset.
    hub_->changed.notify_all();
}

bool AutoResetEvent::IsSet() const {
    std::lock_guard lock(hub_->mutex);
    return signalled_;
}

bool AutoResetEvent::Wait(std::optional<std::chrono::milliseconds> timeout) {
    AutoResetEvent* self = this;
    return WaitAny(std::span(&self, 1), timeout) == 0;
}

int WaitAny(std::span<AutoResetEvent* const> events,
            std::optional<std::chrono::milliseconds> timeout) {
    if (events.empty()) {
        return -1;
    }
    EventHub& hub = *events.front()->hub_;
    std::unique_lock lock(hub.mutex);
    int found = -1;
    // With event 3 numbered 7 and event 0 numbered 8, this picks 3, and the next call picks 0.
    auto anySet = [&] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i]->signalled_ &&
                (found < 0 ||
                 events[i]->setOrder_ < events[static_cast<std::size_t>(found)]->setOrder_)) {
                found = static_cast<int>(i);
            }
        }
        return found >= 0;
    };
    if (timeout) {
        if (!hub.changed.wait_for(lock, *timeout, anySet)) {
            return -1;
        }
    } else {
        hub.changed.wait(lock, anySet);
    }
    events[static_cast<std::size_t>(found)]->signalled_ = false;
    return found;
}

}  // namespace orvane
