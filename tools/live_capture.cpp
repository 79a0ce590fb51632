#include "live_capture.h"

#include "capture_stream.h"
#include "live_pipeline.h"
#include "ltc_decoder.h"
#include "qt_capture_backend.h"
#include "qt_capture_host.h"
#include "system_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) {
    interrupted = true;
}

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
        panes_.at(static_cast<std::size_t>(pane)) = text;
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
    std::array<std::string, 2> panes_;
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

// Measures the delay from the block that passed a notification point to the handler.
class LatencyMeter {
  public:
    void Measure(const CaptureBufferObject* buffer, long index) {
        if (buffer == nullptr || buffer->NotifiedAt(static_cast<int>(index)) == 0) {
            return;
        }
        const double ms =
            static_cast<double>(SteadyNanos() - buffer->NotifiedAt(static_cast<int>(index))) / 1e6;
        sum_ += ms;
        max_ = std::max(max_, ms);
        ++count_;
    }
    void Print() const {
        std::fprintf(
            stderr, "# notifications %ld, delay from block to decoder: mean %.2f ms, max %.2f ms\n",
            count_, count_ ? sum_ / static_cast<double>(count_) : 0.0, max_);
    }

  private:
    long count_ = 0;
    double sum_ = 0;
    double max_ = 0;
};

// The input's peak level of every lap, for the summary.
class LevelRecorder final : public LapEndListener {
  public:
    void OnLapEnd(const LapView& lap) override { levels_.push_back(lap.level); }
    void Print() const {
        if (levels_.empty()) {
            std::fprintf(stderr, "# input peak level: no lap captured\n");
            return;
        }
        std::vector<InputLevel> sorted = levels_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const InputLevel& a, const InputLevel& b) { return a.peak < b.peak; });
        const auto clipped = std::count_if(levels_.begin(), levels_.end(),
                                           [](const InputLevel& l) { return l.Clips(); });
        std::fprintf(stderr,
                     "# input peak level over %zu laps: min %s, median %s, max %s; %ld laps "
                     "clipped\n",
                     sorted.size(), sorted.front().Text().c_str(),
                     sorted[sorted.size() / 2].Text().c_str(), sorted.back().Text().c_str(),
                     static_cast<long>(clipped));
    }

  private:
    std::vector<InputLevel> levels_;
};

}  // namespace

int ListCaptureDevices(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QtCaptureBackend backend(QtCaptureBackend::FindHelper());
    DeviceTables devices;
    devices.Fill(backend);
    for (int slot = 0; slot < devices.count; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        std::printf("%d\t%s\t%s\n", slot + 1, devices.names[i].c_str(), devices.ids[i].c_str());
    }
    if (devices.count == 0) {
        std::fprintf(stderr, "orvane-decode: No device or Not plug-in.\n");
        return 2;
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
    // The frames to the printer and the outputs; the capture's audio clock for the UTC stamps.
    LivePipeline pipeline(decoder, options.samplingRate);
    decoder.SetJamSync(options.jamSync);
    pipeline.AddFrameListener(&printer);
    pipeline.ApplyOutputs(options.outputs, options.samplingRate, [](const std::string& s, bool) {
        std::fprintf(stderr, "outputs: %s\n", s.c_str());
    });
    printer.SetUtc([&pipeline](std::int64_t sample) { return pipeline.UnixMillisOf(sample); },
                   options.utc);
    // Kept only for --stats: a capture left running for days would grow it eight laps a second.
    LevelRecorder levels;
    if (options.stats) {
        decoder.SetLapEndListener(&levels);
    }
    LatencyMeter latency;
    // Destroyed in reverse: the stream closes while its host and backend still exist. The source
    // runs in the audio helper, as the window's does: Qt's PulseAudio source, stopped and freed
    // in this process, now and then corrupted memory at exit (one run in fifteen here).
    QtCaptureBackend backend(QtCaptureBackend::FindHelper());
    CaptureStream* open = nullptr;
    QtCaptureHost host(
        context,
        [&](long index) {
            if (open != nullptr) {
                latency.Measure(open->Buffer(), index);
                open->OnCaptureMessage(index);
                pipeline.OnCaptureNotified(open->Buffer(), index);
            }
        },
        [&decoder](int id) { decoder.OnTimer(id); });
    auto stream = std::make_unique<CaptureStream>(backend, decoder, host, reports, panel);
    open = stream.get();

    stream->FillDeviceTables();
    if (stream->DeviceCount() == 0) {
        std::fprintf(stderr, "orvane-decode: No device or Not plug-in.\n");
        return 2;
    }
    if (options.slot > stream->DeviceCount()) {
        std::fprintf(
            stderr, "orvane-decode: no capture device in slot %d (%d listed; see --list-devices)\n",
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
    // The time counts in captured samples: an audio system may take a second or two to deliver
    // the first block after a start, and those seconds would otherwise be lost to the capture.
    // A device that delivers nothing is fed silence after three seconds, so the count goes on;
    // the wall clock still ends a capture that stalls for good.
    const auto wanted = static_cast<std::int64_t>(options.seconds * options.samplingRate);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        out.Flush();
        if (interrupted || (wanted > 0 && decoder.Slicer().SamplesSliced() >= wanted)) {
            app.quit();
        }
    });
    poll.start(20);
    if (options.seconds > 0) {
        QTimer::singleShot(static_cast<int>(options.seconds * 1000) + 10000, &context,
                           [&app] { app.quit(); });
    }
    app.exec();

    stream->DecodeStop();
    stream->AudioClose();
    pipeline.ApplyOutputs({}, options.samplingRate, {});
    open = nullptr;
    stream.reset();
    out.Flush();
    if (options.stats) {
        latency.Print();
        levels.Print();
        std::fprintf(stderr, "# frames rejected: %lld\n",
                     static_cast<long long>(decoder.Assembler().Rejected()));
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}

}  // namespace orvane
