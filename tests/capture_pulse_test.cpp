// The capture path end to end against a real, private PulseAudio server: LTC from libltc's
// encoder played into a source, captured through Qt Multimedia and decoded.
#include "capture_stream.h"
#include "fakes.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"
#include "pulse_server.h"
#include "qt_capture_backend.h"
#include "qt_capture_host.h"
#include "signal_conditioner.h"

#include <sndfile.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

PulseServer* server = nullptr;

void Spin(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && !done()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// `gain` scales the encoder's -3 dBFS signal: 0.0079 puts its peak at -45 dBFS.
std::string WriteLtcWav(const SignalSpec& spec, const std::string& name, double gain = 1.0) {
    const Signal signal = MakeLtcSignal(spec);
    const std::string path = ::testing::TempDir() + name;
    SF_INFO info{};
    info.samplerate = spec.samplingRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> pcm(signal.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<short>(std::lround((signal.samples[i] - 128) * 256 * gain));
    }
    sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    return path;
}

// The window's arrangement of decoder, stream and host, without the window.
struct LiveRig {
    RecordingHost panes;  // stream reports and the status tick
    RecordingHost panel;  // panel texts and properties
    FakeClock clock;
    FrameCollector frames;
    LtcDecoder decoder{{panel, panes, panel, clock}};
    QObject context;
    QtCaptureBackend backend;  // in this process, or through the window's helper
    CaptureStream* open = nullptr;
    QtCaptureHost host{context,
                       [this](long index) {
                           if (open != nullptr) {
                               open->OnCaptureMessage(index);
                           }
                       },
                       [this](int id) { decoder.OnTimer(id); }};
    CaptureStream stream{backend, decoder, host, panes, panel};

    explicit LiveRig(const QString& helper = {}) : backend(helper) {
        decoder.SetFrameListener(&frames);
        open = &stream;
    }
    ~LiveRig() {
        stream.AudioClose();
        open = nullptr;
    }
    // Selects the LTC input by its description, as a user picks it from the device menu.
    bool OpenLtcInput(int rate) {
        stream.FillDeviceTables();
        for (int slot = 0; slot < stream.DeviceCount(); ++slot) {
            if (stream.DeviceName(slot) == "LTC_Input") {
                stream.SetSamplingRate(rate);
                stream.SelectDevice(slot + 1);
                return stream.StreamOpen();
            }
        }
        return false;
    }
    bool Reported(const std::string& text) const {
        for (const auto& w : panes.paneWrites) {
            if (w == text) {
                return true;
            }
        }
        return false;
    }
};

class PulseCapture : public ::testing::TestWithParam<int> {};

TEST_P(PulseCapture, DecodesWhatWasPlayedAndStopsInOrder) {
    const int rate = GetParam();
    SignalSpec spec;
    spec.samplingRate = rate;
    spec.fps = 25.0;
    spec.start = {10, 0, 0, 0};
    spec.frames = 25 * 14;
    const std::string wav = WriteLtcWav(spec, "ltc-" + std::to_string(rate) + ".wav");

    LiveRig rig;
    ASSERT_TRUE(rig.OpenLtcInput(rate)) << server->Log();
    EXPECT_EQ(rig.panes.panes[0], "AudioOpen()");
    EXPECT_EQ(rig.panes.panes[1], "True");
    EXPECT_EQ(rig.panel.properties[kRowSamplingRate], std::to_string(rate) + "Hz");
    rig.stream.DecodeStart();
    ASSERT_EQ(rig.panes.panes[1], "True");
    const pid_t player = server->Play(wav);

    // Decoding begins about a second after the start; 30 laps (3.75 s) later the rate shows.
    Spin(12000, [&] { return rig.frames.frames.size() > 150 && rig.decoder.Texts().rate != "-"; });
    PulseServer::StopPlayer(player);

    const auto& got = rig.frames.frames;
    ASSERT_GT(got.size(), 150u) << server->Log();
    Timecode expected{};
    ASSERT_EQ(std::sscanf(got[0].text.c_str(), "%d:%d:%d:%d", &expected.hours, &expected.minutes,
                          &expected.seconds, &expected.frames),
              4);
    EXPECT_EQ(expected.hours, 10);
    for (const CollectedFrame& f : got) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", expected.hours, expected.minutes,
                      expected.seconds, expected.frames);
        ASSERT_EQ(f.text, text);
        ASSERT_EQ(f.userBits, "87654321");
        ASSERT_TRUE(f.forward);
        expected = Next(expected, 25, false);
    }
    EXPECT_EQ(rig.decoder.Texts().rate, "25fps NDF");
    // The real capture buffer says its conditioning's latency (the outputs' time at the input
    // counts it; the Qt buffer once said none).
    EXPECT_GE(rig.decoder.ConditioningLatency(),
              SignalConditioner::kHalfSpan + SignalConditioner::kPlacement);
    EXPECT_EQ(rig.panel.properties[kRowFrameRate], "25fps");
    EXPECT_EQ(rig.panes.panes[0], "Decode succeeded.");
    EXPECT_EQ(rig.panes.panes[1], "External");

    rig.stream.DecodeStop();
    EXPECT_EQ(rig.panes.panes[0], "DecodeStop()");
    EXPECT_EQ(rig.panes.panes[1], "True");
    EXPECT_FALSE(rig.host.TimerActive(LtcDecoder::kStatusTimer));
    EXPECT_TRUE(rig.stream.AudioClose());
    EXPECT_FALSE(rig.stream.StreamOpen());
    EXPECT_FALSE(rig.stream.ThreadRunning());
    const std::size_t after = got.size();
    Spin(200);
    EXPECT_EQ(got.size(), after);
}

INSTANTIATE_TEST_SUITE_P(Rates, PulseCapture, ::testing::Values(48000, 96000));

// A quiet source, its peak at -45 dBFS: below one step of 8-bit audio, so the capture is
// taken in 16 bits and conditioned before it reaches the 8-bit capture buffer.
TEST(PulseCaptureQuiet, Minus45DbfsDecodes) {
    SignalSpec spec;
    spec.frames = 25 * 12;
    spec.start = {12, 0, 0, 0};
    const std::string wav = WriteLtcWav(spec, "ltc-quiet.wav", std::pow(10, -42.0 / 20));

    LiveRig rig(ORVANE_AUDIO_HELPER);
    ASSERT_TRUE(rig.OpenLtcInput(48000)) << server->Log();
    rig.stream.DecodeStart();
    const pid_t player = server->Play(wav);
    Spin(10000, [&] { return rig.frames.frames.size() > 150; });
    PulseServer::StopPlayer(player);
    ASSERT_GT(rig.frames.frames.size(), 150u);
    for (const CollectedFrame& f : rig.frames.frames) {
        EXPECT_EQ(f.text.substr(0, 3), "12:") << f.text;
        EXPECT_EQ(f.userBits, "87654321");
    }
    EXPECT_EQ(rig.decoder.Assembler().Rejected(), 0);
}

// The audio server dies while decoding, captured as the window does it (through the helper): the
// buffer goes on with silence, so the panel stops showing a time and says "Waiting", while the
// status bar keeps the reason until the device works again. Choosing the device again re-opens
// it once the server is back, also when it stayed away longer than Qt's one attempt to
// reconnect (three seconds after the loss).
TEST(PulseCaptureLoss, ServerEndsWhileDecoding) {
    SignalSpec spec;
    spec.frames = 25 * 30;
    const std::string wav = WriteLtcWav(spec, "ltc-loss.wav");

    LiveRig rig(ORVANE_AUDIO_HELPER);
    ASSERT_TRUE(rig.OpenLtcInput(48000));
    rig.stream.DecodeStart();
    pid_t player = server->Play(wav);
    Spin(8000, [&] { return rig.frames.frames.size() > 25 && rig.panes.panes[1] == "External"; });
    ASSERT_EQ(rig.panes.panes[1], "External") << server->Log();

    server->Kill();
    PulseServer::StopPlayer(player);
    const std::int64_t sliced = rig.decoder.Slicer().SamplesSliced();
    Spin(2500);
    EXPECT_EQ(rig.panes.panes[0], "No device or Not plug-in.");
    EXPECT_EQ(rig.panes.panes[1], "Error");
    EXPECT_EQ(rig.decoder.Texts().source, "Waiting");
    EXPECT_EQ(rig.decoder.Timecode().frameDecoded, 0);
    EXPECT_GT(rig.decoder.Slicer().SamplesSliced(), sliced + 48000);  // silence keeps coming
    int lossReports = 0;
    for (const auto& w : rig.panes.paneWrites) {
        lossReports += w == "0:No device or Not plug-in." ? 1 : 0;
    }
    EXPECT_EQ(lossReports, 1);

    // The server comes back late; the user chooses the device again.
    Spin(4000);
    EXPECT_EQ(rig.panes.panes[0], "No device or Not plug-in.");
    server->Start();
    const std::size_t before = rig.frames.frames.size();
    ASSERT_TRUE(rig.OpenLtcInput(48000)) << "re-open after the server restarted";
    rig.stream.DecodeStart();
    EXPECT_EQ(rig.panes.panes[0], "DecodeStart()");
    EXPECT_EQ(rig.panes.panes[1], "True");
    player = server->Play(wav);
    Spin(8000, [&] { return rig.frames.frames.size() > before + 25; });
    PulseServer::StopPlayer(player);
    EXPECT_GT(rig.frames.frames.size(), before + 25);
    EXPECT_EQ(rig.panes.panes[1], "External");
}

}  // namespace
}  // namespace orvane::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    orvane::test::PulseServer pulse;  // before Qt Multimedia looks for devices
    orvane::test::server = &pulse;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
