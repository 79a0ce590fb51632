/*
 * Runs one Qt audio input and pushes its raw bytes to a callback. Start() checks the format, opens
 * the source and connects two handlers: one drains arriving data into onData, the other turns a
 * stop with an error into onFailed. Both depend on source_, so Stop(), which Start() and the
 * destructor also call, ends delivery by destroying it.
 */
#include "pcm_audio_source.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace orvane {

PcmAudioSource::PcmAudioSource() : block_(16384, Qt::Uninitialized) {}

PcmAudioSource::~PcmAudioSource() {
    Stop();
}

QAudioDevice PcmAudioSource::FindDevice(const QByteArray& id) {
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == id) {
            return device;
        }
    }
    return {};
}

namespace {

QAudioFormat CaptureFormat(int samplingRate) {
    QAudioFormat format;
    format.setSampleRate(samplingRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

}  // namespace

bool PcmAudioSource::Supports(const QAudioDevice& device, int samplingRate) {
    return !device.isNull() && device.isFormatSupported(CaptureFormat(samplingRate));
}

bool PcmAudioSource::Start(const QAudioDevice& device, int samplingRate, int captureBufferBytes,
                           DataHandler onData, std::function<void()> onFailed, QString& reason) {
    // A second Start() replaces the running source, and io_ is null on each failure return below.
    Stop();
    if (device.isNull()) {
        reason = QStringLiteral("the device is not listed");
        return false;
    }
    const QAudioFormat format = CaptureFormat(samplingRate);
    if (!device.isFormatSupported(format)) {
        reason = QStringLiteral("the device refuses 16-bit mono at %1 Hz").arg(samplingRate);
        return false;
    }
    source_ = std::make_unique<QAudioSource>(device, format);
    // Bytes of 16-bit samples: a quarter of the capture buffer's bytes is an eighth of its
    // samples, 1500 bytes (16 ms) at 48000 Hz.
    source_->setBufferSize(captureBufferBytes / 4);
    io_ = source_->start();
    if (io_ == nullptr || source_->error() != QAudio::NoError) {
        // The error code is read before the reset destroys the source that holds it.
        reason = QStringLiteral("the audio source did not start (error %1)")
                     .arg(static_cast<int>(source_->error()));
        source_.reset();
        io_ = nullptr;
        return false;
    }
    QObject::connect(io_, &QIODevice::readyRead, source_.get(), [this, onData = std::move(onData)] {
        // Reads until nothing is left, in pieces of at most 16384 bytes. Each piece reuses block_,
        // so onData must use or copy the bytes before it returns.
        for (;;) {
            const qint64 n = io_->read(block_.data(), block_.size());
            if (n <= 0) {
                break;
            }
            onData(reinterpret_cast<const std::uint8_t*>(block_.constData()),
                   static_cast<std::uint32_t>(n));
        }
    });
    QObject::connect(source_.get(), &QAudioSource::stateChanged, source_.get(),
                     [this, onFailed = std::move(onFailed)](QAudio::State state) {
                         // Stopping without an error is not a failure. onFailed runs inside the
                         // source's own signal, so it must not call Stop() or Start(), which would
                         // delete the source mid-signal.
                         if (state == QAudio::StoppedState && source_->error() != QAudio::NoError) {
                             onFailed();
                         }
                     });
    return true;
}

void PcmAudioSource::Stop() {
    if (source_) {
        // Disconnected first, so that the state change from stop() cannot reach onFailed.
        source_->disconnect();
        source_->stop();
        source_.reset();
    }
    // The device belonged to the source and went with it.
    io_ = nullptr;
}

}  // namespace orvane
