// orvane-generate's live output: LTC played on an audio output through Qt Multimedia (PulseAudio
// or PipeWire). The output pulls its samples: each block is made when the output asks for it, so
// the frames follow the output's clock and none is skipped or repeated however this process is
// scheduled. With --start now the first frame is the time of day at which its first sample is
// heard: the output's buffer is counted in.
#include "frame_sequence.h"
#include "generate_options.h"
#include "ltc_waveform.h"
#include "sample_maker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<bool> stopAsked{false};
extern "C" void AskStop(int) {
    stopAsked = true;
}

// The samples, made as the Qt output reads them.
class LtcSource final : public QIODevice {
  public:
    explicit LtcSource(orvane::SampleMaker& maker) : maker_(maker) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return maker_.Done() ? 0 : 1 << 20; }

  protected:
    qint64 readData(char* data, qint64 most) override {
        const auto wanted = static_cast<std::size_t>(most) / sizeof(float);
        const std::size_t made = maker_.Fill(reinterpret_cast<float*>(data), wanted);
        return static_cast<qint64>(made * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    orvane::SampleMaker& maker_;
};

// The port Orvane:LTC on the JACK server: each period's samples made in its process callback.
struct JackOutput {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::unique_ptr<orvane::SampleMaker> maker;
    std::atomic<bool> ended{false};
};

int JackProcess(jack_nframes_t frames, void* arg) {
    auto* j = static_cast<JackOutput*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(j->port, frames));
    j->maker->Fill(out, frames);
    if (j->maker->Done()) {
        j->ended = true;
    }
    return 0;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", orvane::kGenerateProgram, message.c_str());
    return 2;
}

// Plays on the JACK server's port Orvane:LTC until the frames are out or a stop is asked for.
int RunJack(const orvane::GenerateOptions& o) {
    JackOutput j;
    jack_status_t status{};
    j.client = jack_client_open("Orvane", JackNoStartServer, &status);
    if (j.client == nullptr) {
        return Fail("no JACK server to play on");
    }
    j.port = jack_port_register(j.client, "LTC", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (j.port == nullptr) {
        jack_client_close(j.client);
        return Fail("cannot make the JACK port Orvane:LTC");
    }
    // The server's rate is the output's; the time of day is the one the period being made now
    // is heard at, a period and the port's playback latency from now.
    const auto rate = static_cast<int>(jack_get_sample_rate(j.client));
    jack_latency_range_t latency{};
    jack_port_get_latency_range(j.port, JackPlaybackLatency, &latency);
    const double ahead = static_cast<double>(jack_get_buffer_size(j.client) + latency.max) / rate +
                         o.offsetMs / 1000.0;
    timeval now{};
    gettimeofday(&now, nullptr);
    const double heardAt = static_cast<double>(now.tv_sec) + now.tv_usec / 1e6 + ahead;
    orvane::GenerateOptions atRate = o;
    atRate.rate = rate;
    std::string error;
    std::optional<orvane::FrameSequence> sequence =
        orvane::MakeSequence(atRate, static_cast<std::int64_t>(heardAt),
                             static_cast<int>((heardAt - std::floor(heardAt)) * 1e6), error);
    if (!sequence) {
        jack_client_close(j.client);
        return orvane::GenerateUsageError(error);
    }
    j.maker = std::make_unique<orvane::SampleMaker>(
        std::move(*sequence),
        orvane::LtcWaveform(rate, o.fps->num, o.fps->den, std::pow(10.0, o.level / 20),
                            o.rise * 1e-6),
        o.FrameCount());
    jack_set_process_callback(j.client, JackProcess, &j);
    std::signal(SIGINT, AskStop);
    std::signal(SIGTERM, AskStop);
    if (jack_activate(j.client) != 0) {
        jack_client_close(j.client);
        return Fail("cannot start the JACK client");
    }
    while (!j.ended) {
        if (stopAsked) {
            j.maker->Stop();
        }
        usleep(20000);
    }
    jack_deactivate(j.client);
    jack_client_close(j.client);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::GenerateOptions o;
    if (const int done = orvane::ParseGenerateOptions(argc, argv, o); done >= 0) {
        return done;
    }
    if (o.jack) {
        return RunJack(o);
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
    const double heardAt =
        static_cast<double>(now.tv_sec) + now.tv_usec / 1e6 + bufferSeconds + o.offsetMs / 1000.0;
    std::string error;
    std::optional<orvane::FrameSequence> sequence =
        orvane::MakeSequence(o, static_cast<std::int64_t>(heardAt),
                             static_cast<int>((heardAt - std::floor(heardAt)) * 1e6), error);
    if (!sequence) {
        return orvane::GenerateUsageError(error);
    }
    orvane::SampleMaker maker(std::move(*sequence),
                              orvane::LtcWaveform(o.rate, o.fps->num, o.fps->den,
                                                  std::pow(10.0, o.level / 20), o.rise * 1e-6),
                              o.FrameCount());
    LtcSource source(maker);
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
        if (stopAsked) {
            maker.Stop();
        }
        if (maker.Done() && (sink.state() == QAudio::IdleState || stopAsked)) {
            sink.stop();
            app.quit();
        }
    });
    poll.start(50);
    return app.exec();
}
