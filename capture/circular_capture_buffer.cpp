#include "circular_capture_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orvane {

CircularCaptureBuffer::CircularCaptureBuffer(std::uint32_t bytes) : bytes_(bytes, 128) {}

template <typename Fill>
void CircularCaptureBuffer::Advance(std::uint32_t count, Fill fill) {
    const std::uint32_t size = Size();
    std::uint32_t at = position_.load(std::memory_order_relaxed);
    while (count > 0) {
        const std::uint32_t chunk = std::min(count, size - at);
        fill(bytes_.data() + at, chunk);
        const std::uint32_t end = at + chunk;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const Notification& p = points_[i];
            if (p.event != nullptr && p.offset >= at && p.offset < end) {
                // Publish the bytes up to here before the notification can be acted on.
                position_.store(end % size, std::memory_order_release);
                notifiedAt_[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
                p.event->Set();
            }
        }
        at = end % size;
        count -= chunk;
    }
    position_.store(at, std::memory_order_release);
}

void CircularCaptureBuffer::Write(const std::uint8_t* samples, std::uint32_t count) {
    Advance(count, [&samples](std::uint8_t* to, std::uint32_t n) {
        std::memcpy(to, samples, n);
        samples += n;
    });
}

void CircularCaptureBuffer::WriteSilence(std::uint32_t count) {
    Advance(count, [](std::uint8_t* to, std::uint32_t n) { std::memset(to, 128, n); });
}

void CircularCaptureBuffer::BeginNotification(long index) {
    if (index >= 0 && index < static_cast<long>(points_.size())) {
        readPosition_ = points_[static_cast<std::size_t>(index)].offset;
    }
}

bool CircularCaptureBuffer::GetCurrentPosition(std::uint32_t& readPosition) {
    readPosition = readPosition_;
    return true;
}

bool CircularCaptureBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, Region& first,
                                 Region& second) {
    if (offset >= Size() || bytes > Size()) {
        return false;
    }
    const std::uint32_t firstLength = std::min(bytes, Size() - offset);
    first = {bytes_.data() + offset, firstLength};
    second = bytes > firstLength ? Region{bytes_.data(), bytes - firstLength} : Region{};
    return true;
}

bool CircularCaptureBuffer::Unlock(const Region&, const Region&) {
    return true;
}

}  // namespace orvane
