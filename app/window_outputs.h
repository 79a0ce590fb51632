// The window's timecode outputs: started from the settings of Config > Timecode Outputs...,
// fed the frames and the capture notifications, reporting to the status bar.
#pragma once

#include "host.h"
#include "ltc_decoder.h"
#include "timecode_outputs.h"

#include <QObject>

#include <memory>

namespace orvane {

class CaptureBufferObject;

class WindowOutputs {
  public:
    WindowOutputs(LtcDecoder& decoder, StatusSink& status) : decoder_(decoder), status_(status) {}
    ~WindowOutputs();

    // Starts the outputs the settings turn on (all stop first); each one's start or failure
    // (an address that does not resolve, no MIDI sequencer) reaches the status bar from the
    // outputs' thread. `samplingRate`: the capture's.
    void Apply(const OutputSettings& settings, int samplingRate);
    const OutputSettings& Settings() const { return settings_; }
    bool Running() const { return outputs_ != nullptr; }

    // After the decoder took capture notification `index` of `buffer`.
    void OnCaptureNotified(const CaptureBufferObject* buffer, long index);
    void SetJamSync(bool on);

  private:
    LtcDecoder& decoder_;
    StatusSink& status_;
    OutputSettings settings_;
    bool jamSync_ = false;
    // Reports from the outputs' thread come through here, on the UI thread; those still queued
    // when this goes are dropped with it.
    QObject context_;
    std::unique_ptr<TimecodeOutputs> outputs_;
};

}  // namespace orvane
