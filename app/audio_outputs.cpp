#include "audio_outputs.h"

#include "program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sstream>

namespace orvane {

namespace {

// A program of Orvane's: beside the window (installed, and the build's app folder), or in the
// build's tools folder.
QString Program(const char* name) {
    const QString dir = QString::fromStdString(ProgramFolder());
    for (const QString& path : {dir + "/" + name, dir + "/../tools/" + name}) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return QString(name);
}

}  // namespace

ProgramAudioOutputs::ProgramAudioOutputs() = default;

ProgramAudioOutputs::~ProgramAudioOutputs() {
    Cancel();
}

std::vector<AudioOutputEntry> ProgramAudioOutputs::List() {
    QProcess p;
    p.start(Program("orvane-generate"), {"--list-devices"});
    std::vector<AudioOutputEntry> list;
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return list;
    }
    // "SLOT<TAB>DESCRIPTION<TAB>IDENTIFIER" a line.
    std::istringstream lines(p.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t a = line.find('\t');
        const std::size_t b = line.find('\t', a == std::string::npos ? a : a + 1);
        if (a != std::string::npos && b != std::string::npos) {
            list.push_back({line.substr(b + 1), line.substr(a + 1, b - a - 1)});
        }
    }
    return list;
}

void ProgramAudioOutputs::Measure(const std::string& output, int slot, Measured done) {
    Cancel();
    measuring_ = std::make_unique<QProcess>();
    QProcess* p = measuring_.get();
    p->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(p, &QProcess::finished, p, [p, done](int, QProcess::ExitStatus) {
        int offset = 0;
        std::string text;
        const bool ok = ParseCalibration(p->readAll().toStdString(), offset, text);
        done(ok, offset, text);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            done(false, 0, "cannot run orvane-decode: " + p->errorString().toStdString());
        }
    });
    p->start(Program("orvane-decode"),
             {"--calibrate", QString::fromStdString(output), "--device", QString::number(slot)});
}

void ProgramAudioOutputs::Cancel() {
    if (measuring_) {
        measuring_->disconnect();
        measuring_->kill();
        measuring_->waitForFinished(2000);
        measuring_.reset();
    }
}

bool ParseCalibration(const std::string& output, int& offsetMs, std::string& text) {
    std::istringstream lines(output);
    std::string trip;
    std::string last;
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("round trip ", 0) == 0) {
            trip = line;
        } else if (line.rfind("--output-offset ", 0) == 0) {
            found = std::sscanf(line.c_str(), "--output-offset %d", &offsetMs) == 1;
        } else if (!line.empty()) {
            last = line;
        }
    }
    if (!found) {
        // The program's own "orvane-decode: " before why it could not measure.
        const std::size_t colon = last.find(": ");
        text = last.empty() ? "no round trip measured"
                            : (colon == std::string::npos ? last : last.substr(colon + 2));
        return false;
    }
    text = trip.empty() ? "measured" : trip;
    return true;
}

}  // namespace orvane
