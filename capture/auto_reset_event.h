// Auto-reset events with a wait for any of several: one waiter consumes one signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
    std::uint64_t sets = 0;  // numbers the signals, so that waiters take them in order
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
    bool signalled_ = false;      // guarded by hub_->mutex
    std::uint64_t setOrder_ = 0;  // when it was set, by the hub's count
};

// Waits until any of `events` (all on one hub) is set, resets that one and returns its index.
// When several are set, the one set first wins: capture data arrives in bursts that can pass the
// last notification point of one lap and the first of the next together, and their messages must
// keep capture order. -1 on time-out or when `events` is empty.
int WaitAny(std::span<AutoResetEvent* const> events,
            std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace orvane
