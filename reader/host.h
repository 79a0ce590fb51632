// What the decoder needs from the world around it. The window, the command-line tool and the
// tests each plug in their own implementations; nothing here knows about Qt, threads or files.
#pragma once

#include "input_level.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The four texts the panel shows. The decoder writes them here and then asks the panel to show
// all four at once (a "push"), the way a dialog exchanges its bound members with its controls.
struct BoundTexts {
    std::string timecode = "00:00:00:00";  // TimecodeDisplay
    std::string userBits = "00000000";     // UserBitsDisplay
    std::string source = "-";              // SourceLabel: "External", "Internal" or "Waiting"
    std::string rate = "-";                // RateLabel, for example "25fps NDF"
};

class PanelSink {
  public:
    virtual ~PanelSink() = default;
    // Shows every bound text on the panel's controls.
    virtual void PushTexts(const BoundTexts& texts) = 0;
};

class StatusSink {
  public:
    virtual ~StatusSink() = default;
    // pane 0 is the message pane, pane 1 the 80-pixel result pane.
    virtual void SetPaneText(int pane, std::string_view text) = 0;
};

// Rows of the properties list, column 1 (the value column).
enum PropertyRow : int {
    kRowDropFrame = 0,
    kRowColorFrame = 1,
    kRowBit27 = 2,
    kRowBit43 = 3,
    kRowBit58 = 4,
    kRowBit59 = 5,
    kRowFrameRate = 6,
    kRowThreshold = 7,
    kRowAudioDevice = 8,
    kRowSamplingRate = 9,
    kRowDirection = 10,
    kRowOutputs = 11,  // each timecode output's state
};

class PropertySink {
  public:
    virtual ~PropertySink() = default;
    virtual void SetPropertyValue(int row, std::string_view text) = 0;
};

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

// Discards what the panel, status bar and properties would show: for hosts that want frames
// only (the file decoder, benchmarks, tests of long runs).
struct SilentHost final : PanelSink, StatusSink, PropertySink {
    void PushTexts(const BoundTexts&) override {}
    void SetPaneText(int, std::string_view) override {}
    void SetPropertyValue(int, std::string_view) override {}
};

}  // namespace orvane
