// Auto-reset events with a wait for any of several: one waiter consumes one signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace orvane {

// Events that are waited for together share one hub: its mutex guards their states and its
// condition wakes the waiters.
struct EventHub {
    std::mutex mutex;
    std::condition_variable changed;
};

class AutoResetEvent {
public:
    explicit AutoResetEvent(std::shared_ptr<EventHub> hub = std::make_shared<EventHub>())
        : hub_(std::move(hub)) {}
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    // Waits until the event is set and resets it; false on time-out.
    bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    bool IsSet() const;
    const std::shared_ptr<EventHub>& Hub() const { return hub_; }

private:
    friend int WaitAny(std::span<AutoResetEvent* const>, std::optional<std::chrono::milliseconds>);
    std::shared_ptr<EventHub> hub_;
    bool signalled_ = false;  // guarded by hub_->mutex
};

// Waits until any of `events` (all on one hub) is set, resets that one and returns its index; the
// lowest index wins when several are set. -1 on time-out or when `events` is empty.
int WaitAny(std::span<AutoResetEvent* const> events,
            std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace orvane
