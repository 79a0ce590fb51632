// orvane-generate's live output: LTC played on an audio output through Qt Multimedia (PulseAudio
// or PipeWire). The output pulls its samples: each block is made when the output asks for it, so
// the frames follow the output's clock and none is skipped or repeated however this process is
// scheduled. With --start now the first frame is the time of day at which its first sample is
// heard: the output's buffer is counted in.
#include "frame_sequence.h"
#include "generate_options.h"
#include "ltc_waveform.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/time.h>

namespace {

std::atomic<bool> stopAsked{false};
extern "C" void AskStop(int) {
    stopAsked = true;
}

// The samples, made as the output reads them.
class LtcSource final : public QIODevice {
  public:
    LtcSource(orvane::FrameSequence sequence, orvane::LtcWaveform waveform, long long frames)
        : sequence_(std::move(sequence)), waveform_(std::move(waveform)), left_(frames) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return ended_ && pending_.empty() ? 0 : 1 << 20; }
    bool Done() const { return ended_ && at_ >= pending_.size(); }

  protected:
    qint64 readData(char* data, qint64 most) override {
        const auto wanted = static_cast<std::size_t>(most) / sizeof(float);
        while (pending_.size() - at_ < wanted && !ended_) {
            if (at_ > 0) {
                pending_.erase(pending_.begin(),
                               pending_.begin() + static_cast<std::ptrdiff_t>(at_));
                at_ = 0;
            }
            if (left_ == 0 || stopAsked) {
                waveform_.Finish(pending_);
                ended_ = true;
                break;
            }
            waveform_.AddFrame(sequence_.Next(), sequence_.Reverse(), pending_);
            if (left_ > 0) {
                --left_;
            }
        }
        const std::size_t n = std::min(wanted, pending_.size() - at_);
        std::memcpy(data, pending_.data() + at_, n * sizeof(float));
        at_ += n;
        return static_cast<qint64>(n * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    orvane::FrameSequence sequence_;
    orvane::LtcWaveform waveform_;
    long long left_;  // frames still to make; -1 for no end
    std::vector<float> pending_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", orvane::kGenerateProgram, message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::GenerateOptions o;
    if (const int done = orvane::ParseGenerateOptions(argc, argv, o); done >= 0) {
        return done;
    }
    QCoreApplication app(argc, argv);
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (o.listDevices) {
        int slot = 0;
        for (const QAudioDevice& d : outputs) {
            std::printf("%d\t%s\t%s\n", ++slot, d.description().toStdString().c_str(),
                        d.id().toStdString().c_str());
        }
        return outputs.isEmpty() ? 2 : 0;
    }
    if (o.jack) {
        return Fail("output to JACK is not built yet; give --device");
    }
    std::optional<QAudioDevice> device;
    bool numbered =
        !o.device.empty() && o.device.find_first_not_of("0123456789") == std::string::npos;
    for (int i = 0; i < outputs.size(); ++i) {
        const QAudioDevice& d = outputs[i];
        if ((numbered && std::to_string(i + 1) == o.device) || d.id().toStdString() == o.device ||
            d.description().toStdString() == o.device) {
            device = d;
            break;
        }
    }
    if (!device) {
        return Fail("no audio output '" + o.device + "' (see --list-devices)");
    }
    QAudioFormat format;
    format.setSampleRate(o.rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device->isFormatSupported(format)) {
        return Fail(device->description().toStdString() + " cannot play " + std::to_string(o.rate) +
                    " Hz");
    }
    QAudioSink sink(*device, format);
    // A tenth of a second ahead: the time of day is the one its first sample is heard at.
    const double bufferSeconds = 0.1;
    sink.setBufferSize(static_cast<qsizetype>(bufferSeconds * o.rate * sizeof(float)));
    timeval now{};
    gettimeofday(&now, nullptr);
    const double heardAt = static_cast<double>(now.tv_sec) + now.tv_usec / 1e6 + bufferSeconds;
    std::string error;
    std::optional<orvane::FrameSequence> sequence =
        orvane::MakeSequence(o, static_cast<std::int64_t>(heardAt),
                             static_cast<int>((heardAt - std::floor(heardAt)) * 1e6), error);
    if (!sequence) {
        return orvane::GenerateUsageError(error);
    }
    LtcSource source(std::move(*sequence),
                     orvane::LtcWaveform(o.rate, o.fps->num, o.fps->den,
                                         std::pow(10.0, o.level / 20), o.rise * 1e-6),
                     o.FrameCount());
    source.open(QIODevice::ReadOnly);
    std::signal(SIGINT, AskStop);
    std::signal(SIGTERM, AskStop);
    sink.start(&source);
    if (sink.error() != QAudio::NoError) {
        return Fail("cannot open " + device->description().toStdString());
    }
    // Ends once the last frame has been played (or at Ctrl+C, after the frame in progress).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (source.Done() && (sink.state() == QAudio::IdleState || stopAsked)) {
            sink.stop();
            app.quit();
        }
    });
    poll.start(50);
    return app.exec();
}
