// The one QAudioSource set-up, shared by in-process capture and the audio helper process: 16-bit
// mono at the capture rate, with a buffer of an eighth of the capture buffer's samples (about
// 16 ms), so blocks arrive every ~16 ms instead of every 125 ms.
#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

namespace orvane {

class PcmAudioSource {
  public:
    using DataHandler = std::function<void(const std::uint8_t* bytes, std::uint32_t count)>;

    PcmAudioSource();
    ~PcmAudioSource();
    PcmAudioSource(const PcmAudioSource&) = delete;
    PcmAudioSource& operator=(const PcmAudioSource&) = delete;

    // The capture device with this identifier; a null device when there is none.
    static QAudioDevice FindDevice(const QByteArray& id);

    // The device takes 16-bit mono at this rate.
    static bool Supports(const QAudioDevice& device, int samplingRate);

    // Starts capturing from `device`; `onData` gets every block, `onFailed` is called once when
    // the source dies (the audio server went away, the device was unplugged). false, with the
    // reason in `reason`, when the device refuses the format or the source cannot start.
    bool Start(const QAudioDevice& device, int samplingRate, int captureBufferBytes,
               DataHandler onData, std::function<void()> onFailed, QString& reason);
    // Stops and frees the source; nothing is delivered afterwards.
    void Stop();

  private:
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;
    QByteArray block_;
};

}  // namespace orvane
