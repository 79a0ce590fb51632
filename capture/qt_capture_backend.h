// Capture through Qt Multimedia: the device list of QMediaDevices, and a QAudioSource on its own
// audio I/O thread copying every block into the circular capture buffer.
#pragma once

#include "capture_backend.h"

#include <memory>

class QThread;

namespace orvane {

class QtCaptureBackend final : public CaptureBackend {
  public:
    QtCaptureBackend();
    ~QtCaptureBackend() override;

    std::vector<DeviceEntry> ListDevices() override;
    std::unique_ptr<CaptureDeviceObject> CreateDevice(const std::string& id) override;

  private:
    std::unique_ptr<QThread> ioThread_;
};

}  // namespace orvane
