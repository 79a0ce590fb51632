#include "qt_capture_backend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <vector>

namespace orvane {

namespace {

// Lives on the audio I/O thread and owns the QAudioSource there. Every block read goes into the
// circular buffer. When the source fails (the audio server died, the device was unplugged) or
// stops delivering, silence keeps the buffer advancing at the nominal rate, so the decoder's
// signal-loss reset runs and the status says so instead of freezing on the last good state.
class SourceWorker final : public QObject {
  public:
    SourceWorker(const QAudioDevice& device, const QAudioFormat& format,
                 CircularCaptureBuffer& buffer)
        : device_(device), format_(format), buffer_(buffer), scratch_(16384), watchdog_(this) {
        // A child, so that it moves to the I/O thread with the worker.
        watchdog_.setInterval(200);
        connect(&watchdog_, &QTimer::timeout, this, &SourceWorker::CheckDelivery);
    }

    // Returns false when the source cannot be created or started.
    bool Start() {
        if (running_) {
            return true;
        }
        lost_ = false;
        source_ = std::make_unique<QAudioSource>(device_, format_);
        // About one notification quarter: blocks arrive every ~30 ms instead of every 125 ms.
        source_->setBufferSize(static_cast<qsizetype>(buffer_.Size() / 4));
        connect(source_.get(), &QAudioSource::stateChanged, this, &SourceWorker::OnStateChanged);
        io_ = source_->start();
        if (io_ == nullptr || source_->error() != QAudio::NoError) {
            source_.reset();
            io_ = nullptr;
            return false;
        }
        connect(io_, &QIODevice::readyRead, this, &SourceWorker::ReadAvailable);
        running_ = true;
        sinceData_.start();
        started_.start();
        silenceDue_ = 0;
        watchdog_.start();
        return true;
    }

    bool Stop() {
        watchdog_.stop();
        running_ = false;
        if (source_) {
            source_->disconnect(this);
            source_->stop();
            source_.reset();
        }
        io_ = nullptr;
        return true;
    }

    bool TakeLost() { return lostReported_.exchange(false); }

  private:
    void ReadAvailable() {
        if (io_ == nullptr) {
            return;
        }
        for (;;) {
            const qint64 n = io_->read(reinterpret_cast<char*>(scratch_.data()),
                                       static_cast<qint64>(scratch_.size()));
            if (n <= 0) {
                break;
            }
            buffer_.Write(scratch_.data(), static_cast<std::uint32_t>(n));
            sinceData_.restart();
            delivered_ = true;
        }
    }

    void OnStateChanged(QAudio::State state) {
        if (running_ && state == QAudio::StoppedState && source_ &&
            source_->error() != QAudio::NoError && !lost_) {
            lost_ = true;
            lostReported_ = true;
            sinceData_.restart();
            silenceDue_ = 0;
        }
    }

    // Fills silence for the time no data arrived: after a failure at once, after a stall once
    // it has lasted 300 ms. The source takes about a second to deliver after a start, so a
    // stall counts only after the first block or after three seconds.
    void CheckDelivery() {
        if (!running_) {
            return;
        }
        const bool stalled =
            (delivered_ || started_.elapsed() > 3000) && sinceData_.elapsed() > 300;
        if (!lost_ && !stalled) {
            return;
        }
        const qint64 elapsedMs = sinceData_.restart();
        silenceDue_ += elapsedMs * format_.sampleRate();
        const auto bytes = static_cast<std::uint32_t>(silenceDue_ / 1000);
        silenceDue_ %= 1000;
        buffer_.WriteSilence(bytes);
    }

    QAudioDevice device_;
    QAudioFormat format_;
    CircularCaptureBuffer& buffer_;
    std::vector<std::uint8_t> scratch_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;
    QTimer watchdog_;
    QElapsedTimer sinceData_;
    QElapsedTimer started_;
    qint64 silenceDue_ = 0;  // sample-milliseconds of silence not yet written
    bool running_ = false;
    bool delivered_ = false;
    bool lost_ = false;
    std::atomic<bool> lostReported_{false};
};

template <typename F>
auto OnThread(QObject* context, F f) {
    using R = decltype(f());
    R result{};
    if (QThread::currentThread() == context->thread()) {
        return f();
    }
    QMetaObject::invokeMethod(
        context, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

class QtCaptureBuffer final : public CaptureBufferObject {
  public:
    QtCaptureBuffer(const QAudioDevice& device, const QAudioFormat& format, std::uint32_t bytes,
                    QThread* ioThread)
        : ring_(bytes) {
        worker_ = new SourceWorker(device, format, ring_);
        worker_->moveToThread(ioThread);
    }
    ~QtCaptureBuffer() override {
        // The worker and its source belong to the I/O thread: end them there.
        SourceWorker* worker = worker_;
        OnThread(worker, [worker] {
            worker->Stop();
            delete worker;
            return true;
        });
    }

    bool GetCaps(std::uint32_t& bufferBytes) override {
        bufferBytes = ring_.Size();
        return true;
    }
    void SetNotificationPositions(
        const std::array<CircularCaptureBuffer::Notification, 4>& points) override {
        ring_.SetNotificationPositions(points);
    }
    void BeginNotification(long index) override { ring_.BeginNotification(index); }
    void EndNotification() override { ring_.EndNotification(); }
    bool Start() override {
        SourceWorker* worker = worker_;
        return OnThread(worker, [worker] { return worker->Start(); });
    }
    bool Stop() override {
        SourceWorker* worker = worker_;
        return OnThread(worker, [worker] { return worker->Stop(); });
    }
    bool TakeDeviceLost() override { return worker_->TakeLost(); }
    std::int64_t NotifiedAt(int i) const override { return ring_.NotifiedAt(i); }

    bool GetCurrentPosition(std::uint32_t& p) override { return ring_.GetCurrentPosition(p); }
    bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& a, Region& b) override {
        return ring_.Lock(offset, bytes, a, b);
    }
    bool Unlock(const Region& a, const Region& b) override { return ring_.Unlock(a, b); }

  private:
    CircularCaptureBuffer ring_;
    SourceWorker* worker_;  // owned; deleted on the I/O thread
};

class QtCaptureDevice final : public CaptureDeviceObject {
  public:
    QtCaptureDevice(const QAudioDevice& device, QThread* ioThread)
        : device_(device), ioThread_(ioThread) {}

    std::unique_ptr<CaptureBufferObject> CreateCaptureBuffer(int samplingRate,
                                                             std::uint32_t bufferBytes) override {
        QAudioFormat format;
        format.setSampleRate(samplingRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::UInt8);
        if (!device_.isFormatSupported(format)) {
            return nullptr;
        }
        return std::make_unique<QtCaptureBuffer>(device_, format, bufferBytes, ioThread_);
    }

  private:
    QAudioDevice device_;
    QThread* ioThread_;
};

}  // namespace

QtCaptureBackend::QtCaptureBackend() : ioThread_(std::make_unique<QThread>()) {
    ioThread_->setObjectName("orvane-audio-io");
    ioThread_->start();
}

QtCaptureBackend::~QtCaptureBackend() {
    ioThread_->quit();
    ioThread_->wait();
}

std::vector<DeviceEntry> QtCaptureBackend::ListDevices() {
    std::vector<DeviceEntry> entries;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        DeviceEntry e;
        if (!device.id().isEmpty()) {
            e.id = device.id().toStdString();
        }
        if (!device.description().isNull()) {
            e.description = device.description().toStdString();
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::unique_ptr<CaptureDeviceObject> QtCaptureBackend::CreateDevice(const std::string& id) {
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id().toStdString() == id) {
            return std::make_unique<QtCaptureDevice>(device, ioThread_.get());
        }
    }
    return nullptr;
}

}  // namespace orvane
