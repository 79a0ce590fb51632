// Capture through Qt Multimedia: the device list of QMediaDevices, and a QAudioSource copying
// every block into the circular capture buffer on the audio I/O thread.
//
// The QAudioSource can run in this process or in a helper process (orvane-audio-helper) that
// pipes the samples here. Qt's PulseAudio connection is one per process and gives up for good
// when the server is still away three seconds after it died; a helper started afresh at each
// open connects anew, so choosing the device again after the server returns gives a working
// stream. The window uses the helper; short-lived command-line capture runs in-process.
#pragma once

#include "capture_backend.h"

#include <QString>

#include <memory>

class QThread;

namespace orvane {

class QtCaptureBackend final : public CaptureBackend {
  public:
    // An empty `helper` captures in this process; otherwise the path of orvane-audio-helper.
    explicit QtCaptureBackend(QString helper = {});
    ~QtCaptureBackend() override;

    std::vector<DeviceEntry> ListDevices() override;
    std::unique_ptr<CaptureDeviceObject> CreateDevice(const std::string& id) override;

    // The helper beside the program or in its libexec folder; empty when neither exists.
    static QString FindHelper();

  private:
    QString helper_;
    std::unique_ptr<QThread> ioThread_;
};

}  // namespace orvane
