// orvane-audio-helper: a QAudioSource in a process of its own, for the window's capture.
//
//   orvane-audio-helper --list
//       one line per capture device: percent-encoded identifier, a tab, percent-encoded
//       description; "!" stands for a missing field.
//   orvane-audio-helper --capture ID RATE BUFFER_BYTES
//       signed 16-bit mono samples (native byte order) at RATE on standard output, after the four
//       bytes "OAH1" that say the source started. Ends with status 0 when standard input closes
//       (the reader is gone), 2 when the source cannot start, 3 when it fails while capturing.
#include "audio_exit.h"
#include "audio_helper_protocol.h"
#include "pcm_audio_source.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSocketNotifier>

#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

bool WriteAll(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, static_cast<std::size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int List() {
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        const QByteArray line = orvane::helper::EncodeField(device.id()) + '\t' +
                                orvane::helper::EncodeField(device.description().toUtf8()) + '\n';
        WriteAll(line.constData(), line.size());
    }
    return 0;
}

int Capture(QCoreApplication& app, const QByteArray& id, int rate, int bufferBytes) {
    orvane::PcmAudioSource source;
    QString reason;
    const bool started = source.Start(
        orvane::PcmAudioSource::FindDevice(id), rate, bufferBytes,
        [&app](const std::uint8_t* bytes, std::uint32_t count) {
            if (!WriteAll(reinterpret_cast<const char*>(bytes), count)) {
                app.exit(0);  // the reader is gone
            }
        },
        [&app] { app.exit(orvane::helper::kExitSourceFailed); }, reason);
    if (!started) {
        std::fprintf(stderr, "orvane-audio-helper: %s\n", reason.toLocal8Bit().constData());
        return orvane::helper::kExitCannotStart;
    }
    if (!WriteAll(orvane::helper::kStartMark, 4)) {
        return 0;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c[64];
        if (::read(STDIN_FILENO, c, sizeof c) <= 0) {
            app.exit(0);
        }
    });
    const int status = app.exec();
    source.Stop();
    if (status == orvane::helper::kExitSourceFailed) {
        std::fprintf(stderr, "orvane-audio-helper: the audio source failed while capturing\n");
    }
    return status;
}

int Run(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == "--list") {
        return List();
    }
    bool rateOk = false;
    bool bytesOk = false;
    if (args.size() == 5 && args[1] == "--capture") {
        const int rate = args[3].toInt(&rateOk);
        const int bytes = args[4].toInt(&bytesOk);
        if (rateOk && bytesOk && rate > 0 && bytes >= 4) {
            return Capture(app, orvane::helper::DecodeField(args[2].toLatin1()).value_or(""), rate,
                           bytes);
        }
    }
    std::fprintf(stderr, "usage: orvane-audio-helper --list | --capture ID RATE BUFFER_BYTES\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::EndAfterAudio(Run(argc, argv));
}
