// orvane-audio-helper: a QAudioSource in a process of its own, for the window's capture.
//
//   orvane-audio-helper --list
//       one line per capture device: percent-encoded identifier, a tab, percent-encoded
//       description; "!" stands for a missing field.
//   orvane-audio-helper --capture ID RATE BUFFER_BYTES
//       signed 16-bit mono samples (native byte order) at RATE on standard output, after the four
//       bytes "OAH1" that say the source started. Ends with status 0 when standard input closes
//       (the reader is gone), 2 when the source cannot start, 3 when it fails while capturing.
#include "audio_helper_protocol.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>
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
    QAudioDevice chosen;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == id) {
            chosen = device;
        }
    }
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (chosen.isNull() || !chosen.isFormatSupported(format)) {
        return orvane::helper::kExitCannotStart;
    }
    QAudioSource source(chosen, format);
    // About one notification quarter: blocks arrive every ~30 ms instead of every 125 ms.
    source.setBufferSize(bufferBytes / 4);
    QIODevice* io = source.start();
    if (io == nullptr || source.error() != QAudio::NoError) {
        return orvane::helper::kExitCannotStart;
    }
    if (!WriteAll(orvane::helper::kStartMark, 4)) {
        return 0;
    }
    QByteArray block(16384, Qt::Uninitialized);
    QObject::connect(io, &QIODevice::readyRead, &app, [&] {
        for (;;) {
            const qint64 n = io->read(block.data(), block.size());
            if (n <= 0) {
                break;
            }
            if (!WriteAll(block.constData(), n)) {
                app.exit(0);  // the reader is gone
                return;
            }
        }
    });
    QObject::connect(&source, &QAudioSource::stateChanged, &app, [&](QAudio::State state) {
        if (state == QAudio::StoppedState && source.error() != QAudio::NoError) {
            app.exit(orvane::helper::kExitSourceFailed);
        }
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c[64];
        if (::read(STDIN_FILENO, c, sizeof c) <= 0) {
            app.exit(0);
        }
    });
    const int status = app.exec();
    source.stop();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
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
