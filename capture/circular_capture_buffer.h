// The capture buffer stand-in: circular bytes written by the audio I/O thread and read by the UI
// thread's intake, with four notification points that set events as the write position passes.
#pragma once

#include "auto_reset_event.h"
#include "host.h"

#include <array>
#include <atomic>
#include <cstdint>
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
    std::uint32_t WritePosition() const { return position_.load(std::memory_order_acquire); }
    void SetNotificationPositions(const std::array<Notification, 4>& points) { points_ = points; }

    // Audio I/O thread: appends captured samples, wrapping, and sets the event of every
    // notification offset passed. Bytes become readable once the position has moved past them.
    void Write(const std::uint8_t* samples, std::uint32_t count);
    void WriteSilence(std::uint32_t count);

    // UI thread, before the intake of notification `index`: the read position becomes that
    // point's offset. Audio arrives in bursts, so by the time a message is handled the write
    // position may have passed several points; reading up to the live position would leave the
    // later messages of a burst with nothing new, which the intake takes as a whole lap. Each
    // message reads up to its own point instead, as a steadily running capture buffer would.
    void BeginNotification(long index);

    // UI thread. Locked regions point into the buffer itself: the writer overwrites them only
    // if the reader falls a whole buffer behind, as with a hardware capture buffer.
    bool GetCurrentPosition(std::uint32_t& readPosition) override;
    bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& first, Region& second) override;
    bool Unlock(const Region& first, const Region& second) override;

    // Steady-clock time (ns) at which the block that passed notification point i was written;
    // lets a host measure how long a notification takes to reach the decoder.
    std::int64_t NotifiedAt(int i) const { return notifiedAt_[static_cast<std::size_t>(i)].load(); }

  private:
    template <typename Fill>
    void Advance(std::uint32_t count, Fill fill);

    std::vector<std::uint8_t> bytes_;
    std::atomic<std::uint32_t> position_{0};
    std::array<Notification, 4> points_{};
    std::array<std::atomic<std::int64_t>, 4> notifiedAt_{};
    std::uint32_t readPosition_ = 0;  // UI thread only
};

}  // namespace orvane
