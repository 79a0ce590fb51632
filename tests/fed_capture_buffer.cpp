/*
 * Copies samples round a byte ring at the capture position, while readers are given a separate
 * position that stands still until Publish().
 */
#include "fed_capture_buffer.h"

#include "capture_sizes.h"

#include <algorithm>
#include <cstring>

namespace orvane {

// The size must be above zero, since Write() takes remainders by it.
FedCaptureBuffer::FedCaptureBuffer(int captureBufferBytes)
    : bytes_(static_cast<std::size_t>(captureBufferBytes), 128) {}

void FedCaptureBuffer::Write(const std::uint8_t* samples, std::uint32_t count) {
    while (count > 0) {
        // Stops at the buffer's end: at position 900 of 1000, 250 samples go in as 100, then 150
        // from the start.
        const std::uint32_t chunk = std::min(count, Size() - capturePosition_);
        std::memcpy(bytes_.data() + capturePosition_, samples, chunk);
        capturePosition_ = (capturePosition_ + chunk) % Size();
        samples += chunk;
        count -= chunk;
    }
}

bool FedCaptureBuffer::GetCurrentPosition(std::uint32_t& readPosition) {
    readPosition = readPosition_;
    return true;
}

bool FedCaptureBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, Region& first,
                            Region& second) {
    return LockCircular(bytes_.data(), Size(), offset, bytes, first, second);
}

// Lock() records nothing in this object, so the regions are ignored.
bool FedCaptureBuffer::Unlock(const Region&, const Region&) {
    return true;
}

}  // namespace orvane
