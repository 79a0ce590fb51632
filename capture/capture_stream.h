// The capture stream: device tables, open and close, start and stop, and the notification
// thread that turns each quarter of the capture buffer into a message for the UI thread.
#pragma once

#include "auto_reset_event.h"
#include "capture_backend.h"
#include "capture_sizes.h"
#include "host.h"
#include "ltc_reader.h"
#include "panel_sinks.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

// What the stream needs of the program that hosts it (the window or the command line).
class CaptureHost {
  public:
    virtual ~CaptureHost() = default;
    // Called on the notification thread: deliver OnCaptureMessage(index) on the UI thread,
    // asynchronously and in posting order.
    virtual void PostCapture(long index) = 0;
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    // Brings the menu in step with the stream's state; a host without a menu does nothing.
    virtual void RefreshMenuState() {}
};

class CaptureStream {
  public:
    static constexpr int kMaxDevices = DeviceTables::kMaxDevices;

    CaptureStream(CaptureBackend& backend, LtcReader& decoder, CaptureHost& host,
                  StatusSink& status, PropertySink& properties);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Fills the device tables (at most five devices with an identifier and a description); then
    // reports "No device or Not plug-in." or corrects DeviceIndex and runs AudioReopen.
    void EnumerateDevices();
    // Only the tables: the first half of EnumerateDevices.
    void FillDeviceTables() { devices_.Fill(backend_); }
    // Lists the devices again, for a program that runs all day: an audio server started late or
    // an interface plugged in shows in the menu. While no stream is open, a list that changed
    // and holds a device opens it as start-up does (paused, "AudioOpen()"); an unchanged list
    // is not opened again, so a device that refuses to open is not reported every time. An
    // open stream stays as it is, its slot following its device in the new list.
    void RefreshDevices();

    bool AudioOpen();
    bool AudioClose();
    // Closes and opens again. Capture that was running goes on on the new stream: a panel
    // frozen on the last time read, while nothing is read, would claim a signal that is not
    // there.
    void AudioReopen();
    void DecodeStart();
    void DecodeStop();
    // Device command for menu item k = 1..5 (slot k - 1).
    void SelectDevice(int item);
    // The two sampling-rate commands: reopen only when the rate changes.
    void SelectSamplingRate(int rate);
    // Jam sync switched: the decoder keeps it; while decoding the clock's timer follows.
    void SetJamSync(bool on);

    // UI thread: one message posted by the notification thread.
    void OnCaptureMessage(long index);

    bool StreamOpen() const { return streamOpen_.load(); }
    bool DecodeActive() const { return decoder_.DecodeActive(); }
    int DeviceCount() const { return devices_.count; }
    int DeviceIndex() const { return deviceIndex_; }
    void SetDeviceIndex(int index) { deviceIndex_ = index; }
    int SamplingRate() const { return samplingRate_; }
    void SetSamplingRate(int rate) { samplingRate_ = rate; }
    const std::string& DeviceName(int slot) const {
        return devices_.names.at(static_cast<std::size_t>(slot));
    }
    bool ThreadPaused() const;
    bool ThreadRunning() const { return thread_.joinable(); }
    // The open capture buffer, or null.
    const CaptureBufferObject* Buffer() const { return streamOpen_ ? buffer_.get() : nullptr; }

  private:
    void CaptureNotifyThread();
    void Pause();
    void Resume();
    void Report(bool ok, const char* operation);
    // Opens the device of the stored slot, the first where the slot is beyond the list.
    void OpenListedDevice();
    // Starts the open buffer and lets the notification thread post; false when it will not start.
    bool StartCapture();
    // The internal clock's timer runs while decoding with jam sync on, and only then.
    void SyncClockTimer();

    CaptureBackend& backend_;
    LtcReader& decoder_;
    CaptureHost& host_;
    StatusSink& status_;
    PropertySink& properties_;

    DeviceTables devices_;
    int deviceIndex_ = 0;   // selected slot
    int samplingRate_ = 0;  // 48000 or 96000 at every open

    SliceThresholdLink threshold_;  // the slicer's, for the buffer's conditioning
    std::unique_ptr<CaptureDeviceObject> device_;
    std::unique_ptr<CaptureBufferObject> buffer_;
    std::shared_ptr<EventHub> hub_;
    std::array<std::unique_ptr<AutoResetEvent>, 4> events_;
    std::thread thread_;
    std::atomic<bool> streamOpen_{false};

    mutable std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    bool paused_ = true;
};

}  // namespace orvane
