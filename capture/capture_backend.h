// What the capture stream needs of an audio system: the device list, a device object and a
// capture buffer that runs. The Qt Multimedia backend is the real one; tests plug in a double.
#pragma once

#include "circular_capture_buffer.h"
#include "signal_survey.h"
#include "slice_threshold_link.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One device as the audio system reports it. Entries without an identifier (a default-device
// stand-in) or without a description are skipped by the enumeration.
struct DeviceEntry {
    std::optional<std::string> id;
    std::optional<std::string> description;
};

class CaptureBufferObject : public CaptureBufferView {
  public:
    // Actual size of the buffer; false when the audio system cannot tell.
    virtual bool GetCaps(std::uint32_t& bufferBytes) = 0;
    virtual void SetNotificationPositions(
        const std::array<CircularCaptureBuffer::Notification, 4>& points) = 0;
    // Called on the UI thread before the intake of notification `index` reads the buffer.
    virtual void BeginNotification(long index) = 0;
    // Called after that intake: the bytes it read may be overwritten.
    virtual void EndNotification() = 0;
    // Starts looping capture; false on failure.
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // True once after the device has vanished while capturing (the audio server died, the
    // interface was unplugged). The buffer then advances with silence at the nominal rate.
    virtual bool TakeDeviceLost() = 0;
    // True once after a vanished device delivers again: the buffer started it anew while
    // capture ran.
    virtual bool TakeDeviceRecovered() { return false; }
    // Steady-clock nanoseconds at which the block passing notification point i arrived; 0 when
    // unknown.
    virtual std::int64_t NotifiedAt(int) const { return 0; }
    // What the conditioning has seen of the input since capture started (from any thread); none
    // when the backend does not condition.
    virtual std::optional<SignalSurvey> Survey() const { return std::nullopt; }
};

class CaptureDeviceObject {
  public:
    virtual ~CaptureDeviceObject() = default;
    // A buffer of `bufferBytes` for unsigned 8-bit mono capture at `samplingRate`; null when the
    // device refuses the format. A buffer that conditions the captured signal follows the
    // slicer's threshold through `threshold`, which outlives it.
    virtual std::unique_ptr<CaptureBufferObject> CreateCaptureBuffer(
        int samplingRate, std::uint32_t bufferBytes, const SliceThresholdLink& threshold) = 0;
};

class CaptureBackend {
  public:
    virtual ~CaptureBackend() = default;
    // Every capture device, in the order the audio system reports them.
    virtual std::vector<DeviceEntry> ListDevices() = 0;
    // The device with this identifier; null when it cannot be opened.
    virtual std::unique_ptr<CaptureDeviceObject> CreateDevice(const std::string& id) = 0;
};

// The devices the program offers: the first five reported that have an identifier and a
// description, in the audio system's order. A slot names the n-th listed device.
struct DeviceTables {
    static constexpr int kMaxDevices = 5;

    std::array<std::string, kMaxDevices> names;  // descriptions; empty beyond `count`
    std::array<std::string, kMaxDevices> ids;    // what CreateDevice accepts
    int count = 0;
    friend bool operator==(const DeviceTables&, const DeviceTables&) = default;

    // Stores one reported device; false stops the enumeration.
    bool CaptureDeviceCallback(const DeviceEntry& entry);
    // Empties the descriptions and lists the backend's devices anew.
    void Fill(CaptureBackend& backend);
};

}  // namespace orvane
