#include "live_capture.h"

#include "capture_stream.h"
#include "file_decoder.h"
#include "qt_capture_backend.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace orvane {

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) { interrupted = true; }

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Status panes written to standard error. The stream's reports are printed each time; the status
// tick's only when its message or state changes, since it rewrites them every 500 ms.
class StderrStatus final : public StatusSink {
public:
    explicit StderrStatus(bool onlyChanges) : onlyChanges_(onlyChanges) {}
    void SetPaneText(int pane, std::string_view text) override {
        panes_[pane] = text;
        if (++writes_ % 2 != 0) {
            return;  // every report writes both panes
        }
        const std::string line = panes_[0] + " " + panes_[1];
        if (onlyChanges_ && line == last_) {
            return;
        }
        last_ = line;
        std::fprintf(stderr, "status: %s | %s\n", panes_[0].c_str(), panes_[1].c_str());
    }

private:
    bool onlyChanges_;
    std::map<int, std::string> panes_;
    int writes_ = 0;
    std::string last_;
};

// Prints the rate label when it changes; the other panel texts have no place on a terminal.
class StderrPanel final : public PanelSink, public PropertySink {
public:
    void PushTexts(const BoundTexts& texts) override {
        if (texts.rate != rate_) {
            rate_ = texts.rate;
            std::fprintf(stderr, "rate: %s\n", rate_.c_str());
        }
    }
    void SetPropertyValue(int, std::string_view) override {}

private:
    std::string rate_ = "-";
};

class LiveHost final : public CaptureHost {
public:
    LiveHost(QObject& context, LtcDecoder& decoder) : context_(context), decoder_(decoder) {}
    void SetStream(CaptureStream* stream) { stream_ = stream; }

    void PostCapture(long index) override {
        QMetaObject::invokeMethod(
            &context_,
            [this, index] {
                if (stream_ == nullptr) {
                    return;
                }
                const CaptureBufferObject* buffer = stream_->Buffer();
                if (buffer != nullptr && buffer->NotifiedAt(static_cast<int>(index)) != 0) {
                    const double ms =
                        static_cast<double>(SteadyNanos() -
                                            buffer->NotifiedAt(static_cast<int>(index))) /
                        1e6;
                    latencySum_ += ms;
                    latencyMax_ = std::max(latencyMax_, ms);
                    ++notifications_;
                }
                stream_->OnCaptureMessage(index);
            },
            Qt::QueuedConnection);
    }
    void StartTimer(int id, int periodMs) override {
        auto& timer = timers_[id];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, &context_,
                             [this, id] { decoder_.OnTimer(id); });
        }
        timer->start(periodMs);
    }
    void StopTimer(int id) override {
        if (auto it = timers_.find(id); it != timers_.end()) {
            it->second->stop();
        }
    }

    void PrintStats() const {
        std::fprintf(stderr, "# notifications %ld, delay from block to decoder: mean %.2f ms, max %.2f ms\n",
                     notifications_, notifications_ ? latencySum_ / static_cast<double>(notifications_) : 0.0,
                     latencyMax_);
    }

private:
    QObject& context_;
    LtcDecoder& decoder_;
    CaptureStream* stream_ = nullptr;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    long notifications_ = 0;
    double latencySum_ = 0;
    double latencyMax_ = 0;
};

}  // namespace

int ListCaptureDevices(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QtCaptureBackend backend;
    const auto entries = backend.ListDevices();
    int slot = 0;
    for (const DeviceEntry& e : entries) {
        if (slot >= CaptureStream::kMaxDevices) {
            break;
        }
        if (e.id && e.description) {
            ++slot;
            std::printf("%d\t%s\t%s\n", slot, e.description->c_str(), e.id->c_str());
        }
    }
    if (slot == 0) {
        std::fprintf(stderr, "orvane-decode: No device or Not plug-in.\n");
        return 1;
    }
    return 0;
}

int RunLiveCapture(int argc, char** argv, const LiveOptions& options, FramePrinter& printer,
                   Output& out) {
    QCoreApplication app(argc, argv);
    QObject context;
    StderrStatus reports(false);
    StderrStatus ticks(true);
    StderrPanel panel;
    SystemClock clock;
    LtcDecoder decoder({panel, ticks, panel, clock});
    decoder.SetFrameListener(&printer);
    LiveHost host(context, decoder);
    QtCaptureBackend backend;
    auto stream = std::make_unique<CaptureStream>(backend, decoder, host, reports, panel);
    host.SetStream(stream.get());

    stream->FillDeviceTables();
    if (stream->DeviceCount() == 0) {
        std::fprintf(stderr, "orvane-decode: No device or Not plug-in.\n");
        return 2;
    }
    if (options.slot > stream->DeviceCount()) {
        std::fprintf(stderr, "orvane-decode: no capture device in slot %d (%d listed; see --list-devices)\n",
                     options.slot, stream->DeviceCount());
        return 2;
    }
    stream->SetDeviceIndex(options.slot - 1);
    stream->SetSamplingRate(options.samplingRate);
    stream->AudioReopen();
    if (!stream->StreamOpen()) {
        std::fprintf(stderr, "orvane-decode: cannot open '%s' at %d Hz\n",
                     stream->DeviceName(options.slot - 1).c_str(), options.samplingRate);
        return 2;
    }
    stream->DecodeStart();
    if (!stream->DecodeActive()) {
        std::fprintf(stderr, "orvane-decode: cannot start capturing from '%s'\n",
                     stream->DeviceName(options.slot - 1).c_str());
        stream.reset();
        return 2;
    }

    interrupted = false;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        out.Flush();
        if (interrupted) {
            app.quit();
        }
    });
    poll.start(100);
    if (options.seconds > 0) {
        QTimer::singleShot(static_cast<int>(options.seconds * 1000), &context, [&app] { app.quit(); });
    }
    app.exec();

    stream->DecodeStop();
    stream->AudioClose();
    host.SetStream(nullptr);
    stream.reset();
    out.Flush();
    if (options.stats) {
        host.PrintStats();
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}

}  // namespace orvane
