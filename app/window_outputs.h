// The window's timecode outputs: started from the settings of Config > Timecode Outputs...,
// fed the frames and the capture notifications, each output's state said in the status bar
// and kept for the properties list and the dialog.
#pragma once

#include "host.h"
#include "live_pipeline.h"
#include "ltc_decoder.h"
#include "panel_sinks.h"
#include "timecode_outputs.h"

#include <QObject>

#include <array>
#include <memory>
#include <string>

namespace orvane {

// What one output last said of itself: "port Orvane:MTC open on JACK", "cannot send to ...".
struct OutputState {
    std::string text;  // empty while off or not yet started
    bool ok = true;
};

class WindowOutputs {
  public:
    WindowOutputs(LtcDecoder& decoder, StatusSink& status, PropertySink& properties)
        : pipeline_(decoder, 48000), status_(status), properties_(properties) {}

    // Starts the outputs the settings turn on. Running outputs take the new settings on their
    // own thread, and only those whose settings changed start anew; each start or failure (an
    // address that does not resolve, no MIDI sequencer) reaches the status bar. `samplingRate`:
    // the capture's (a new one starts them all anew).
    void Apply(const OutputSettings& settings, int samplingRate);
    const OutputSettings& Settings() const { return settings_; }
    bool Running() const { return pipeline_.OutputsRunning(); }
    // MTC, Art-Net, OSC and LTC out, as they last said.
    const std::array<OutputState, 4>& States() const { return states_; }
    // The states in one line, as the properties list shows them ("-" while none runs).
    std::string Summary() const;

    // After the decoder took capture notification `index` of `buffer`.
    void OnCaptureNotified(const CaptureBufferObject* buffer, long index) {
        pipeline_.OnCaptureNotified(buffer, index);
    }
    // The decoder's jam sync changed.
    void JamSyncChanged() { pipeline_.JamSyncChanged(); }
    // A report the status bar must keep ("Settings cannot be saved."): the outputs' starts no
    // longer cover it (they still show in the properties list); their failures still show.
    void KeepStatusReport() { keepStatus_ = true; }

  private:
    void OnReport(const std::string& text, bool ok);

    // Reports from the outputs' thread come through here, on the UI thread; those still queued
    // when this goes are dropped with it. (Declared before the pipeline, whose outputs' thread
    // has ended when this goes.)
    QObject context_;
    LivePipeline pipeline_;
    StatusSink& status_;
    PropertySink& properties_;
    OutputSettings settings_;
    int samplingRate_ = 0;
    bool keepStatus_ = false;
    std::array<OutputState, 4> states_;
};

}  // namespace orvane
