#include "window_outputs.h"

#include <QMetaObject>

namespace orvane {

void WindowOutputs::Apply(const OutputSettings& wanted, int samplingRate) {
    const bool restart = Running() && (!wanted.Any() || samplingRate != samplingRate_);
    settings_ = wanted;
    if (restart || !Running()) {
        states_ = {};
    }
    pipeline_.SetSamplingRate(samplingRate);
    // The addresses are resolved on the outputs' own thread, which says in the status bar when
    // one does not resolve and tries again: a slow resolver never holds up the window.
    pipeline_.ApplyOutputs(settings_, samplingRate, [this](const std::string& text, bool ok) {
        QMetaObject::invokeMethod(
            &context_, [this, text, ok] { OnReport(text, ok); }, Qt::QueuedConnection);
    });
    samplingRate_ = samplingRate;
    if (!settings_.Any()) {
        properties_.SetPropertyValue(kRowOutputs, Summary());
    }
}

// A report of one output's ("MTC: ...", "Art-Net: ...", "OSC: ...", "LTC out: ..."): kept as its
// state; the status bar says it, unless it is a success while another output is failing: the
// failure stays in view.
namespace {
// The outputs' names, in the order of WindowOutputs::States().
constexpr std::array<const char*, 4> kOutputNames = {"MTC", "Art-Net", "OSC", "LTC out"};
}  // namespace

void WindowOutputs::OnReport(const std::string& text, bool ok) {
    for (std::size_t k = 0; k < kOutputNames.size(); ++k) {
        const std::string name = std::string(kOutputNames[k]) + ": ";
        if (text.starts_with(name)) {
            const std::string said = text.substr(name.size());
            states_[k] = said == "off" ? OutputState{} : OutputState{said, ok};
        }
    }
    properties_.SetPropertyValue(kRowOutputs, Summary());
    std::size_t failing = 0;
    while (failing < states_.size() && (states_[failing].ok || states_[failing].text.empty())) {
        ++failing;
    }
    if (ok && keepStatus_ && failing == states_.size()) {
        return;
    }
    if (ok && failing < states_.size()) {
        status_.SetPaneText(0, std::string(kOutputNames[failing]) + ": " + states_[failing].text);
        status_.SetPaneText(1, "Error");
        return;
    }
    status_.SetPaneText(0, text);
    status_.SetPaneText(1, ok ? "True" : "Error");
}

std::string WindowOutputs::Summary() const {
    std::string line;
    for (std::size_t k = 0; k < states_.size(); ++k) {
        if (!states_[k].text.empty()) {
            line += (line.empty() ? "" : "; ") + std::string(kOutputNames[k]) +
                    (states_[k].ok ? ": " : " failed: ") + states_[k].text;
        }
    }
    return line.empty() ? "-" : line;
}

}  // namespace orvane
