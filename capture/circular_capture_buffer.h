// The capture buffer stand-in: circular bytes written by the audio I/O thread and read by the UI
// thread's intake, with four notification points that set events as the write position passes.
#pragma once

#include "auto_reset_event.h"
#include "host.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvane {

class CircularCaptureBuffer final : public CaptureBufferView {
  public:
    struct Notification {
        std::uint32_t offset;
        AutoResetEvent* event;
    };

    explicit CircularCaptureBuffer(std::uint32_t bytes);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    // Where the next captured byte goes.
    std::uint32_t WritePosition();
    void SetNotificationPositions(const std::array<Notification, 4>& points) { points_ = points; }

    // Audio I/O thread: appends captured samples, wrapping, and sets the event of every
    // notification offset passed. Audio can arrive in bursts of nearly a whole buffer after a
    // stall; written at once, a burst would overwrite the quarter the reader has not taken yet.
    // So a write never runs more than one buffer ahead of what the reader has consumed: it waits
    // for the reader, up to `maxWait` for one write; past that it overwrites, as a hardware
    // capture buffer overruns when nobody reads it.
    // Samples that are the input itself.
    void Write(const std::uint8_t* samples, std::uint32_t count);
    // Conditioned samples and, at the same positions, the input they came from.
    void Write(const std::uint8_t* samples, const std::uint8_t* input, std::uint32_t count);
    void WriteSilence(std::uint32_t count);
    // Audio I/O thread: the level of input just converted; kept until the reader takes it.
    void AddInputLevel(const InputLevel& level);
    void SetMaxWait(std::chrono::milliseconds wait) { maxWait_ = wait; }

    // UI thread, before the intake of notification `index`: the read position becomes that
    // point's offset. Audio arrives in bursts, so by the time a message is handled the write
    // position may have passed several points; reading up to the live position would leave the
    // later messages of a burst with nothing new, which the intake takes as a whole lap. Each
    // message reads up to its own point instead, as a steadily running capture buffer would.
    void BeginNotification(long index);
    // UI thread, after that intake: the bytes up to the point are consumed and may be reused.
    void EndNotification();

    // UI thread. Locked regions point into the buffer itself: the writer overwrites them only
    // if the reader falls a whole buffer behind, as with a hardware capture buffer.
    bool GetCurrentPosition(std::uint32_t& readPosition) override;
    bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& first, Region& second) override;
    bool Unlock(const Region& first, const Region& second) override;
    bool LockInput(std::uint32_t offset, std::uint32_t bytes, Region& first,
                   Region& second) override;
    bool TakeInputLevel(InputLevel& level) override;
    // Audio I/O thread: the conditioning's latency, after each write.
    void SetConditioningLatency(int samples) {
        conditioningLatency_.store(samples, std::memory_order_relaxed);
    }
    int ConditioningLatency() const override {
        return conditioningLatency_.load(std::memory_order_relaxed);
    }

    // Steady-clock time (ns) at which the block that passed notification point i was written;
    // lets a host measure how long a notification takes to reach the decoder.
    std::int64_t NotifiedAt(int i) const { return notifiedAt_[static_cast<std::size_t>(i)].load(); }

  private:
    std::atomic<int> conditioningLatency_{0};  // set by the audio thread, read by the UI thread
    template <typename Fill>
    void Advance(std::uint32_t count, Fill fill);
    // Waits until `bytes` more can be written without passing the reader; false on time-out.
    bool WaitForRoom(std::uint32_t bytes, std::chrono::steady_clock::time_point deadline);

    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> input_;  // the input at the same positions, 128 + sample / 256
    std::array<Notification, 4> points_{};
    // The input's level since the reader last took it.
    std::mutex levelMutex_;
    InputLevel level_;            // guarded by levelMutex_
    bool levelMeasured_ = false;  // levelMutex_; a level was added since the last take
    std::array<std::atomic<std::int64_t>, 4> notifiedAt_{};
    std::chrono::milliseconds maxWait_{100};

    // Positions counted from the start, so that "a buffer ahead" needs no modular arithmetic.
    std::mutex flowMutex_;
    std::condition_variable consumed_;
    std::uint64_t written_ = 0;               // bytes written; guarded by flowMutex_
    std::uint64_t consumedTo_ = 0;            // bytes the reader is done with; flowMutex_
    std::array<std::uint64_t, 4> pointAt_{};  // absolute position of each point's last pass
    std::uint64_t readTo_ = 0;                // the intake in progress reads up to here
    std::uint32_t readPosition_ = 0;          // UI thread only
};

}  // namespace orvane
