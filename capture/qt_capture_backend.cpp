#include "qt_capture_backend.h"

#include "audio_helper_protocol.h"
#include "capture_sizes.h"
#include "pcm_audio_source.h"
#include "pcm_block_conditioner.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace orvane {

namespace {

// Where the samples come from: a QAudioSource here or in the helper process. Lives on the audio
// I/O thread; `onData` gets every block, `onFailed` is called once when the source dies.
class SampleSource {
  public:
    virtual ~SampleSource() = default;
    // Starts the source; false when it cannot start.
    virtual bool Open(std::function<void(const std::uint8_t*, std::uint32_t)> onData,
                      std::function<void()> onFailed) = 0;
};

class InProcessSource final : public SampleSource {
  public:
    InProcessSource(const QAudioDevice& device, int samplingRate, int captureBufferBytes)
        : device_(device), samplingRate_(samplingRate), captureBufferBytes_(captureBufferBytes) {}

    bool Open(std::function<void(const std::uint8_t*, std::uint32_t)> onData,
              std::function<void()> onFailed) override {
        QString reason;
        if (!source_.Start(device_, samplingRate_, captureBufferBytes_, std::move(onData),
                           std::move(onFailed), reason)) {
            std::fprintf(stderr, "orvane: cannot capture: %s\n", reason.toLocal8Bit().constData());
            return false;
        }
        return true;
    }

  private:
    QAudioDevice device_;
    int samplingRate_;
    int captureBufferBytes_;
    PcmAudioSource source_;
};

class HelperSource final : public SampleSource {
  public:
    HelperSource(QString helper, QStringList arguments)
        : helper_(std::move(helper)), arguments_(std::move(arguments)) {}
    ~HelperSource() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.disconnect();
            process_.closeWriteChannel();  // the helper ends when its input closes
            if (!process_.waitForFinished(1000)) {
                process_.kill();
                process_.waitForFinished(1000);
            }
        }
    }

    bool Open(std::function<void(const std::uint8_t*, std::uint32_t)> onData,
              std::function<void()> onFailed) override {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(helper_, arguments_);
        if (!process_.waitForStarted(3000)) {
            return false;
        }
        // The helper says the source started, or ends; a second is plenty for either.
        QByteArray mark;
        QElapsedTimer waited;
        waited.start();
        while (mark.size() < 4 && waited.elapsed() < 3000) {
            if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(100) &&
                process_.state() == QProcess::NotRunning) {
                return false;
            }
            mark += process_.read(4 - mark.size());
        }
        if (mark != QByteArray(helper::kStartMark, 4)) {
            return false;
        }
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this, onData] {
            for (;;) {
                const QByteArray block = process_.read(16384);
                if (block.isEmpty()) {
                    break;
                }
                onData(reinterpret_cast<const std::uint8_t*>(block.constData()),
                       static_cast<std::uint32_t>(block.size()));
            }
        });
        QObject::connect(&process_, &QProcess::finished, &process_,
                         [onFailed](int, QProcess::ExitStatus) { onFailed(); });
        return true;
    }

  private:
    QString helper_;
    QStringList arguments_;
    QProcess process_;
};

// Lives on the audio I/O thread and owns the sample source there. The source starts when the buffer
// is made (the stream opens paused) and runs from then on: a source takes about a second to deliver
// after a start, so starting it only at "&Decode" would show no signal for that second. While
// paused the blocks are dropped; once started they go into the circular buffer. When the source
// fails (the audio server died, the device was unplugged) or stops delivering, silence keeps the
// buffer advancing at the nominal rate, so the decoder's signal-loss reset runs and the status says
// so instead of freezing on the last good state.
class SourceWorker final : public QObject {
  public:
    SourceWorker(std::function<std::unique_ptr<SampleSource>()> makeSource, int samplingRate,
                 CircularCaptureBuffer& buffer, const SliceThresholdLink& threshold)
        : makeSource_(std::move(makeSource)),
          samplingRate_(samplingRate),
          threshold_(threshold),
          buffer_(buffer),
          watchdog_(this) {
        // A child, so that it moves to the I/O thread with the worker.
        watchdog_.setInterval(200);
        connect(&watchdog_, &QTimer::timeout, this, &SourceWorker::CheckDelivery);
    }

    // Starts the source without writing to the buffer; false when it cannot start.
    bool Prime() {
        if (source_ && !lost_) {
            return true;
        }
        source_.reset();
        lost_ = false;
        delivered_ = false;
        auto source = makeSource_();
        if (!source->Open([this](const std::uint8_t* d, std::uint32_t n) { OnData(d, n); },
                          [this] { OnFailed(); })) {
            return false;
        }
        source_ = std::move(source);
        started_.start();
        sinceData_.start();
        return true;
    }

    // Returns false when the source cannot be started.
    bool Start() {
        if (running_) {
            return true;
        }
        if (!Prime()) {
            return false;
        }
        running_ = true;
        sinceData_.restart();
        silenceDue_ = 0;
        watchdog_.start();
        return true;
    }

    bool Stop() {
        watchdog_.stop();
        running_ = false;
        return true;
    }

    void Close() {
        Stop();
        source_.reset();
    }

    bool TakeLost() { return lostReported_.exchange(false); }
    bool TakeRecovered() { return recoveredReported_.exchange(false); }
    // Any thread: the slicer's threshold, which the conditioning filter follows.

  private:
    void OnData(const std::uint8_t* bytes, std::uint32_t count) {
        delivered_ = true;
        sinceData_.restart();
        if (!running_) {
            return;
        }
        conditioning_.SetSliceThreshold(threshold_.Get());
        conditioning_.Push(bytes, count);
        std::lock_guard<std::mutex> lock(surveyMutex_);
        survey_ = conditioning_.Survey();
    }

  public:
    // The conditioning's survey as of the last block (the window's thread asks for it).
    SignalSurvey Survey() const {
        std::lock_guard<std::mutex> lock(surveyMutex_);
        return survey_;
    }

  private:
    void OnFailed() {
        if (lost_) {
            return;
        }
        lost_ = true;
        if (running_) {
            lostReported_ = true;
            sinceData_.restart();
            sinceRetry_.restart();
            silenceDue_ = 0;
        }
    }

    // Fills silence for the time no data arrived: after a failure at once, after a stall once
    // it has lasted 300 ms. The source takes about a second to deliver after a start, so a
    // stall counts only after the first block or after three seconds. A failed source is
    // started again every two seconds while capture runs, so that a reader needs no clicks
    // when the cable or the audio server comes back.
    void CheckDelivery() {
        if (!running_) {
            return;
        }
        if ((!source_ || lost_) && sinceRetry_.elapsed() >= kRetryMs) {
            sinceRetry_.restart();
            if (Prime()) {
                recoveredReported_ = true;
                return;
            }
            lost_ = true;  // no source yet: silence goes on
        }
        const bool stalled =
            (delivered_ || started_.elapsed() > 3000) && sinceData_.elapsed() > 300;
        if (!lost_ && !stalled) {
            return;
        }
        const qint64 elapsedMs = sinceData_.restart();
        silenceDue_ += elapsedMs * samplingRate_;
        const auto bytes = static_cast<std::uint32_t>(silenceDue_ / 1000);
        silenceDue_ %= 1000;
        buffer_.WriteSilence(bytes);
    }

    static constexpr qint64 kRetryMs = 2000;

    std::function<std::unique_ptr<SampleSource>()> makeSource_;
    int samplingRate_;
    const SliceThresholdLink& threshold_;  // the slicer's, followed by the conditioning
    CircularCaptureBuffer& buffer_;
    PcmBlockConditioner conditioning_{samplingRate_, buffer_};
    std::unique_ptr<SampleSource> source_;
    QTimer watchdog_;
    QElapsedTimer sinceData_;
    QElapsedTimer started_;
    QElapsedTimer sinceRetry_;  // since the failed source was last started again
    qint64 silenceDue_ = 0;     // sample-milliseconds of silence not yet written
    bool running_ = false;
    bool delivered_ = false;
    bool lost_ = false;
    std::atomic<bool> lostReported_{false};
    std::atomic<bool> recoveredReported_{false};
    mutable std::mutex surveyMutex_;
    SignalSurvey survey_;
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
    QtCaptureBuffer(std::function<std::unique_ptr<SampleSource>()> makeSource, int samplingRate,
                    std::uint32_t bytes, const SliceThresholdLink& threshold, QThread* ioThread)
        : ring_(bytes) {
        worker_ = new SourceWorker(std::move(makeSource), samplingRate, ring_, threshold);
        worker_->moveToThread(ioThread);
        // Started at once, paused; a source that fails now is tried again at Start().
        SourceWorker* worker = worker_;
        OnThread(worker, [worker] { return worker->Prime(); });
    }
    ~QtCaptureBuffer() override {
        // The worker and its source belong to the I/O thread: end them there.
        SourceWorker* worker = worker_;
        OnThread(worker, [worker] {
            worker->Close();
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
    bool TakeDeviceRecovered() override { return worker_->TakeRecovered(); }
    std::int64_t NotifiedAt(int i) const override { return ring_.NotifiedAt(i); }
    std::optional<SignalSurvey> Survey() const override { return worker_->Survey(); }

    bool GetCurrentPosition(std::uint32_t& p) override { return ring_.GetCurrentPosition(p); }
    bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& a, Region& b) override {
        return ring_.Lock(offset, bytes, a, b);
    }
    bool Unlock(const Region& a, const Region& b) override { return ring_.Unlock(a, b); }
    bool LockInput(std::uint32_t offset, std::uint32_t bytes, Region& a, Region& b) override {
        return ring_.LockInput(offset, bytes, a, b);
    }
    bool TakeInputLevel(InputLevel& level) override { return ring_.TakeInputLevel(level); }
    int ConditioningLatency() const override { return ring_.ConditioningLatency(); }

  private:
    CircularCaptureBuffer ring_;
    SourceWorker* worker_;  // owned; deleted on the I/O thread
};

class QtCaptureDevice final : public CaptureDeviceObject {
  public:
    QtCaptureDevice(const QAudioDevice& device, QString id, QString helper, QThread* ioThread)
        : device_(device), id_(std::move(id)), helper_(std::move(helper)), ioThread_(ioThread) {}

    std::unique_ptr<CaptureBufferObject> CreateCaptureBuffer(
        int samplingRate, std::uint32_t bufferBytes, const SliceThresholdLink& threshold) override {
        std::function<std::unique_ptr<SampleSource>()> makeSource;
        if (helper_.isEmpty()) {
            if (!PcmAudioSource::Supports(device_, samplingRate)) {
                return nullptr;
            }
            makeSource = [device = device_, samplingRate, bufferBytes] {
                return std::make_unique<InProcessSource>(device, samplingRate,
                                                         static_cast<int>(bufferBytes));
            };
        } else {
            const QStringList args = {"--capture",
                                      QString::fromLatin1(helper::EncodeField(id_.toUtf8())),
                                      QString::number(samplingRate), QString::number(bufferBytes)};
            makeSource = [helper = helper_, args] {
                return std::make_unique<HelperSource>(helper, args);
            };
        }
        return std::make_unique<QtCaptureBuffer>(std::move(makeSource), samplingRate, bufferBytes,
                                                 threshold, ioThread_);
    }

  private:
    QAudioDevice device_;  // in-process capture only
    QString id_;
    QString helper_;
    QThread* ioThread_;
};

}  // namespace

QtCaptureBackend::QtCaptureBackend(QString helper)
    : helper_(std::move(helper)), ioThread_(std::make_unique<QThread>()) {
    ioThread_->setObjectName("orvane-audio-io");
    ioThread_->start();
}

QtCaptureBackend::~QtCaptureBackend() {
    ioThread_->quit();
    ioThread_->wait();
}

QString QtCaptureBackend::FindHelper() {
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& path :
         {bin + "/orvane-audio-helper", bin + "/../libexec/orvane/orvane-audio-helper"}) {
        if (QFileInfo(path).isExecutable()) {
            return QFileInfo(path).canonicalFilePath();
        }
    }
    return {};
}

std::vector<DeviceEntry> QtCaptureBackend::ListDevices() {
    std::vector<DeviceEntry> entries;
    if (helper_.isEmpty()) {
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
    // A fresh process lists what the audio server has now, also after it restarted.
    QProcess list;
    list.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    list.start(helper_, {"--list"});
    if (!list.waitForFinished(5000) || list.exitStatus() != QProcess::NormalExit) {
        list.kill();
        list.waitForFinished(1000);
        return entries;
    }
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2) {
            continue;
        }
        DeviceEntry e;
        if (auto id = helper::DecodeField(fields[0]); id && !id->isEmpty()) {
            e.id = id->toStdString();
        }
        if (auto description = helper::DecodeField(fields[1])) {
            e.description = description->toStdString();
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::unique_ptr<CaptureDeviceObject> QtCaptureBackend::CreateDevice(const std::string& id) {
    const QString qid = QString::fromStdString(id);
    if (!helper_.isEmpty()) {
        return std::make_unique<QtCaptureDevice>(QAudioDevice(), qid, helper_, ioThread_.get());
    }
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id().toStdString() == id) {
            return std::make_unique<QtCaptureDevice>(device, qid, helper_, ioThread_.get());
        }
    }
    return nullptr;
}

}  // namespace orvane
