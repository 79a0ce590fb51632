// orvane-generate's live output: LTC played on an audio output through Qt Multimedia (PulseAudio
// or PipeWire). The output pulls its samples: each block is made when the output asks for it, so
// the frames follow the output's clock and none is skipped or repeated however this process is
// scheduled. With --start now the first frame is the time of day at which its first sample is
// heard: the output's buffer is counted in.
//
// The reader's LTC out runs it too:
//   orvane-generate-live --follow (--device N|NAME | --jack) [--level DBFS] [--rate HZ]
// plays the time told on standard input (see follow_line.h), says "playing on DEVICE" on
// standard output once it plays, and ends when standard input closes.
#include "audio_exit.h"
#include "follow_line.h"
#include "frame_follower.h"
#include "frame_sequence.h"
#include "generate_options.h"
#include "ltc_waveform.h"
#include "output_clock.h"
#include "sample_maker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QSocketNotifier>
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

#include <getopt.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr double kBufferSeconds = 0.1;  // a Qt sink's buffer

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

// A client Orvane with its output port LTC on the JACK server; false and why when there is none.
bool OpenJackPort(jack_client_t*& client, jack_port_t*& port, std::string& error) {
    jack_status_t status{};
    client = jack_client_open("Orvane", JackNoStartServer, &status);
    if (client == nullptr) {
        error = "no JACK server to play on";
        return false;
    }
    port = jack_port_register(client, "LTC", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (port == nullptr) {
        jack_client_close(client);
        client = nullptr;
        error = "cannot make the JACK port Orvane:LTC";
        return false;
    }
    return true;
}

// Plays on the JACK server's port Orvane:LTC until the frames are out or a stop is asked for.
int RunJack(const orvane::GenerateOptions& o) {
    JackOutput j;
    if (std::string error; !OpenJackPort(j.client, j.port, error)) {
        return Fail(error);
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
    j.maker = std::make_unique<orvane::SampleMaker>(std::move(*sequence), o.Waveform(rate),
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

// An output as --list-devices numbers and names it.
std::optional<QAudioDevice> FindOutput(const std::string& name) {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const bool numbered =
        !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    for (int i = 0; i < outputs.size(); ++i) {
        const QAudioDevice& d = outputs[i];
        if ((numbered && std::to_string(i + 1) == name) || d.id().toStdString() == name ||
            d.description().toStdString() == name) {
            return d;
        }
    }
    return std::nullopt;
}

// A float mono sink on `device` at `rate`, a tenth of a second buffered; none (and why) when the
// device cannot play that.
std::unique_ptr<QAudioSink> OpenSink(const QAudioDevice& device, int rate, std::string& error) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        error = device.description().toStdString() + " cannot play " + std::to_string(rate) + " Hz";
        return nullptr;
    }
    auto sink = std::make_unique<QAudioSink>(device, format);
    sink->setBufferSize(static_cast<qsizetype>(kBufferSeconds * rate * sizeof(float)));
    return sink;
}

// The told times, read from standard input as they come: false once it has closed.
class ToldTimes {
  public:
    explicit ToldTimes(orvane::FrameFollower& follower) : follower_(follower) {}
    bool Read() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            follower_.Stop();
            return false;
        }
        if (n > 0) {
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::optional<orvane::FollowLock> lock;
            if (orvane::ParseFollowLine(pending_.substr(0, end), lock)) {
                if (lock) {
                    follower_.SetLock(*lock);
                } else {
                    follower_.Stop();
                }
            }
            pending_.erase(0, end + 1);
        }
        return true;
    }

  private:
    orvane::FrameFollower& follower_;
    std::string pending_;
};

// The followed frames, made as the Qt output reads them, each block told when it is heard: the
// sink says how much it has played (PulseAudio's own count of what reached the device).
class FollowSource final : public QIODevice {
  public:
    FollowSource(orvane::FrameFollower& follower, int rate) : follower_(follower), clock_(rate) {}
    void SetSink(const QAudioSink* sink) { sink_ = sink; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

  protected:
    qint64 readData(char* data, qint64 most) override {
        const auto n = static_cast<std::size_t>(most) / sizeof(float);
        clock_.OnPlayed(sink_->processedUSecs() * 1000,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
        follower_.Fill(reinterpret_cast<float*>(data), n, clock_.HeardAt(made_),
                       clock_.NanosPerSample());
        made_ += static_cast<std::int64_t>(n);
        return static_cast<qint64>(n * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    orvane::FrameFollower& follower_;
    orvane::OutputClock clock_;
    const QAudioSink* sink_ = nullptr;
    std::int64_t made_ = 0;
};

struct JackFollow {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    orvane::FrameFollower* follower = nullptr;
    jack_nframes_t ahead = 0;  // a period and the port's playback latency
    double nanosPerSample = 0;
};

int JackFollowProcess(jack_nframes_t frames, void* arg) {
    auto* j = static_cast<JackFollow*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(j->port, frames));
    // JACK's clock runs on CLOCK_MONOTONIC_RAW (in microseconds), not on the steady clock, whose
    // rate NTP trims: the two read side by side place it.
    const auto steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const auto jackNow = static_cast<std::int64_t>(jack_get_time()) * 1000;
    const std::int64_t heard = static_cast<std::int64_t>(jack_frames_to_time(
                                   j->client, jack_last_frame_time(j->client) + j->ahead)) *
                                   1000 +
                               (steady - jackNow);
    j->follower->Fill(out, frames, heard, j->nanosPerSample);
    return 0;
}

int FollowOnJack(double level) {
    JackFollow j;
    if (std::string error; !OpenJackPort(j.client, j.port, error)) {
        return Fail(error);
    }
    const auto rate = static_cast<int>(jack_get_sample_rate(j.client));
    orvane::FrameFollower follower(rate, orvane::LtcWaveform::Peak(level), 40e-6);
    ToldTimes told(follower);
    jack_latency_range_t latency{};
    jack_port_get_latency_range(j.port, JackPlaybackLatency, &latency);
    j.ahead = jack_get_buffer_size(j.client) + latency.max;
    j.nanosPerSample = 1e9 / rate;
    j.follower = &follower;
    jack_set_process_callback(j.client, JackFollowProcess, &j);
    if (jack_activate(j.client) != 0) {
        jack_client_close(j.client);
        return Fail("cannot start the JACK client");
    }
    std::printf("playing on JACK port %s\n", jack_port_name(j.port));
    std::fflush(stdout);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (!stopAsked) {
        if (::poll(&in, 1, 100) > 0 && !told.Read()) {
            break;
        }
    }
    jack_deactivate(j.client);
    jack_client_close(j.client);
    return 0;
}

// LTC out: the told time played until standard input closes.
int RunFollow(int argc, char** argv) {
    std::string device;
    bool jack = false;
    double level = -18;
    int rate = 48000;
    enum { kDevice = 1, kJack, kLevel, kRate };
    static const option kOptions[] = {{"follow", no_argument, nullptr, 0},
                                      {"device", required_argument, nullptr, kDevice},
                                      {"jack", no_argument, nullptr, kJack},
                                      {"level", required_argument, nullptr, kLevel},
                                      {"rate", required_argument, nullptr, kRate},
                                      {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        char* end = nullptr;
        if (c == kDevice) {
            device = optarg;
        } else if (c == kJack) {
            jack = true;
        } else if (c == kLevel) {
            level = std::strtod(optarg, &end);
            if (*end != '\0' || !(level >= -60 && level <= 0)) {
                return Fail("invalid level '" + std::string(optarg) + "' (-60 to 0 dBFS)");
            }
        } else if (c == kRate) {
            rate = static_cast<int>(std::strtol(optarg, &end, 10));
            if (*end != '\0' || rate < 8000 || rate > 192000) {
                return Fail("invalid rate '" + std::string(optarg) + "'");
            }
        } else if (c != 0) {
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, AskStop);
    std::signal(SIGTERM, AskStop);
    if (jack) {
        return FollowOnJack(level);
    }
    orvane::FrameFollower follower(rate, orvane::LtcWaveform::Peak(level), 40e-6);
    ToldTimes told(follower);
    QCoreApplication app(argc, argv);
    const std::optional<QAudioDevice> output = FindOutput(device);
    if (!output) {
        return Fail("no audio output '" + device + "'");
    }
    std::string error;
    const std::unique_ptr<QAudioSink> playing = OpenSink(*output, rate, error);
    if (!playing) {
        return Fail(error);
    }
    QAudioSink& sink = *playing;
    FollowSource source(follower, rate);
    source.SetSink(&sink);
    source.open(QIODevice::ReadOnly);
    sink.start(&source);
    if (sink.error() != QAudio::NoError) {
        return Fail("cannot open " + output->description().toStdString());
    }
    // Two null sinks share a description: the identifier tells them apart.
    std::printf("playing on %s (%s)\n", output->description().toStdString().c_str(),
                output->id().toStdString().c_str());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        if (!told.Read()) {
            input.setEnabled(false);
            app.quit();
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stopAsked) {
            app.quit();
        }
        if (sink.error() != QAudio::NoError && sink.error() != QAudio::UnderrunError) {
            std::fprintf(stderr, "%s: %s failed while playing\n", orvane::kGenerateProgram,
                         output->description().toStdString().c_str());
            app.exit(3);
        }
    });
    poll.start(50);
    const int status = app.exec();
    sink.stop();
    return status;
}

int Run(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--follow") == 0) {
        return RunFollow(argc, argv);
    }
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
    const std::optional<QAudioDevice> device = FindOutput(o.device);
    if (!device) {
        return Fail("no audio output '" + o.device + "' (see --list-devices)");
    }
    std::string error;
    const std::unique_ptr<QAudioSink> playing = OpenSink(*device, o.rate, error);
    if (!playing) {
        return Fail(error);
    }
    QAudioSink& sink = *playing;
    // The buffer ahead: the time of day is the one its first sample is heard at.
    timeval now{};
    gettimeofday(&now, nullptr);
    const double heardAt =
        static_cast<double>(now.tv_sec) + now.tv_usec / 1e6 + kBufferSeconds + o.offsetMs / 1000.0;
    std::optional<orvane::FrameSequence> sequence =
        orvane::MakeSequence(o, static_cast<std::int64_t>(heardAt),
                             static_cast<int>((heardAt - std::floor(heardAt)) * 1e6), error);
    if (!sequence) {
        return orvane::GenerateUsageError(error);
    }
    orvane::SampleMaker maker(std::move(*sequence), o.Waveform(o.rate), o.FrameCount());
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

}  // namespace

int main(int argc, char** argv) {
    orvane::EndAfterAudio(Run(argc, argv));
}
