// What the reader needs from the world around it: the PC clock and the capture buffer. The
// window, the command-line tool and the tests each plug in their own implementations; nothing
// here knows about Qt, threads or files.
#pragma once

#include "input_level.h"

#include <cstdint>

namespace orvane {

// The PC clock. UTC milliseconds and calendar seconds must come from the same reading source;
// local-time conversion follows the system's time zone.
class Clock {
  public:
    struct Reading {
        std::int64_t epochSeconds;  // calendar time, whole seconds since 1970
        int millis;                 // millisecond field of the UTC clock, 0..999
    };
    virtual ~Clock() = default;
    virtual Reading Now() = 0;
    // Local broken-down time of a calendar time; false when the conversion fails.
    virtual bool LocalTimeOfDay(std::int64_t epochSeconds, int& hour, int& minute, int& second) = 0;
};

// The platform's circular capture buffer as the intake reads it.
class CaptureBufferView {
  public:
    struct Region {
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
    };
    virtual ~CaptureBufferView() = default;
    // Read position: the byte offset up to which captured data may be read. false on failure.
    virtual bool GetCurrentPosition(std::uint32_t& readPosition) = 0;
    // Locks `bytes` bytes from `offset`; the second region is used when the range wraps.
    virtual bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& first, Region& second) = 0;
    virtual bool Unlock(const Region& first, const Region& second) = 0;

    // The input as it came from the device (unsigned 8-bit, 128 + sample / 256), at the same
    // positions as the samples Lock returns, while those are conditioned for the slicer. Read
    // under the samples' lock. false for a buffer whose samples are the input itself.
    virtual bool LockInput(std::uint32_t /*offset*/, std::uint32_t /*bytes*/, Region& /*first*/,
                           Region& /*second*/) {
        return false;
    }
    // The level of the input written since the last call, measured on its full resolution;
    // false when the buffer does not measure it.
    virtual bool TakeInputLevel(InputLevel& /*level*/) { return false; }
    // Samples from an input sample to its conditioned sample in this buffer, as last written:
    // the conditioner's own figure (SignalConditioner::Latency); 0 for samples written as they
    // came. Every buffer says it: a buffer that forwarded to another and left this out once
    // lost the equaliser's lag.
    virtual int ConditioningLatency() const = 0;

  protected:
    // The lock of a plain circular byte buffer of `size` bytes at `base`.
    static bool LockCircular(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset,
                             std::uint32_t bytes, Region& first, Region& second) {
        if (offset >= size || bytes > size) {
            return false;
        }
        const std::uint32_t firstLength = bytes < size - offset ? bytes : size - offset;
        first = {base + offset, firstLength};
        second = bytes > firstLength ? Region{base, bytes - firstLength} : Region{};
        return true;
    }
};

}  // namespace orvane
