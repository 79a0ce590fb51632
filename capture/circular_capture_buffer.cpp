/*
 * Writes captured blocks into two parallel rings, the samples and the input they came from, and
 * signals an event whenever a block passes a notification point. Positions in the flow are running
 * byte totals that never wrap; only the offset into the rings is taken modulo the size. The reader
 * brackets each intake with BeginNotification and EndNotification, which moves the consumed total
 * forward and lets a waiting writer go on.
 */
#include "circular_capture_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace orvane {

CircularCaptureBuffer::CircularCaptureBuffer(std::uint32_t bytes)
    : bytes_(bytes, 128), input_(bytes, 128) {}

// Waits until the unread bytes plus the new ones fit. With 6000 bytes, 7500 written and 2250
// consumed, a piece of 1500 would make 6750 and waits; once 3750 are consumed it makes 5250 and
// goes in.
bool CircularCaptureBuffer::WaitForRoom(std::uint32_t bytes,
                                        std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(flowMutex_);
    return consumed_.wait_until(lock, deadline,
                                [&] { return written_ + bytes - consumedTo_ <= Size(); });
}

template <typename Fill>
void CircularCaptureBuffer::Advance(std::uint32_t count, Fill fill) {
    // The lower bound of 1 keeps a ring under four bytes from yielding empty pieces, which would
    // loop forever.
    const std::uint32_t size = Size();
    // Pieces of a quarter at most, so that the reader can free room between them.
    const std::uint32_t piece = std::max<std::uint32_t>(1, size / 4);
    // One deadline covers the whole call, so a stalled reader delays it by about maxWait_ in
    // total, not per piece.
    const auto deadline = std::chrono::steady_clock::now() + maxWait_;
    bool waiting = true;
    std::uint32_t at = WritePosition();
    while (count > 0) {
        // Stopping at the ring's end keeps each piece contiguous, so fill needs no wrap handling.
        const std::uint32_t chunk = std::min({count, size - at, piece});
        if (waiting && !WaitForRoom(chunk, deadline)) {
            waiting = false;  // nobody is reading: overrun, like a hardware buffer
        }
        fill(at, chunk);
        const std::uint32_t end = at + chunk;
        std::uint64_t base = 0;
        {
            std::lock_guard lock(flowMutex_);
            base = written_;
            written_ += chunk;
        }
        // Total and time are stored before Set, because the woken reader may ask for them at once.
        // A piece starting at offset 0 with base 6000 gives the point at 750 the total 6750.
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const Notification& p = points_[i];
            if (p.event != nullptr && p.offset >= at && p.offset < end) {
                {
                    std::lock_guard lock(flowMutex_);
                    pointAt_[i] = base + (p.offset - at);
                }
                notifiedAt_[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
                p.event->Set();
            }
        }
        at = end % size;
        count -= chunk;
    }
}

std::uint32_t CircularCaptureBuffer::WritePosition() {
    std::lock_guard lock(flowMutex_);
    return static_cast<std::uint32_t>(written_ % Size());
}

void CircularCaptureBuffer::Write(const std::uint8_t* samples, std::uint32_t count) {
    Write(samples, samples, count);
}

void CircularCaptureBuffer::Write(const std::uint8_t* samples, const std::uint8_t* input,
                                  std::uint32_t count) {
    // The pointers are captured by reference so that each piece continues where the last one
    // ended.
    Advance(count, [this, &samples, &input](std::uint32_t at, std::uint32_t n) {
        std::memcpy(bytes_.data() + at, samples, n);
        std::memcpy(input_.data() + at, input, n);
        samples += n;
        input += n;
    });
}

void CircularCaptureBuffer::WriteSilence(std::uint32_t count) {
    Advance(count, [this](std::uint32_t at, std::uint32_t n) {
        std::memset(bytes_.data() + at, 128, n);
        std::memset(input_.data() + at, 128, n);
    });
    // Silence counts as a measurement too, so TakeInputLevel has something to return after it.
    AddInputLevel({});
}

void CircularCaptureBuffer::AddInputLevel(const InputLevel& level) {
    std::lock_guard lock(levelMutex_);
    level_.Add(level);
    levelMeasured_ = true;
}

bool CircularCaptureBuffer::TakeInputLevel(InputLevel& level) {
    std::lock_guard lock(levelMutex_);
    if (!levelMeasured_) {
        return false;
    }
    level = std::exchange(level_, {});
    levelMeasured_ = false;
    return true;
}

bool CircularCaptureBuffer::LockInput(std::uint32_t offset, std::uint32_t bytes, Region& first,
                                      Region& second) {
    return LockCircular(input_.data(), Size(), offset, bytes, first, second);
}

// An index out of range leaves readTo_ as it was, so the following EndNotification frees nothing
// new.
void CircularCaptureBuffer::BeginNotification(long index) {
    if (index >= 0 && index < static_cast<long>(points_.size())) {
        const auto i = static_cast<std::size_t>(index);
        readPosition_ = points_[i].offset;
        std::lock_guard lock(flowMutex_);
        readTo_ = pointAt_[i];
    }
}

void CircularCaptureBuffer::EndNotification() {
    {
        std::lock_guard lock(flowMutex_);
        // The maximum keeps the total from moving back when notifications are handled out of
        // order.
        consumedTo_ = std::max(consumedTo_, readTo_);
    }
    consumed_.notify_all();
}

bool CircularCaptureBuffer::GetCurrentPosition(std::uint32_t& readPosition) {
    // Reports the offset of the notification point being handled, not the live write position,
    // which may already be further on.
    readPosition = readPosition_;
    return true;
}

bool CircularCaptureBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, Region& first,
                                 Region& second) {
    return LockCircular(bytes_.data(), Size(), offset, bytes, first, second);
}

bool CircularCaptureBuffer::Unlock(const Region&, const Region&) {
    return true;
}

}  // namespace orvane
