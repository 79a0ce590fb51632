// What live decoding wires behind the capture stream, for the window and the command line alike:
// the decoder's frames to their listeners and to the timecode outputs, the capture's sample clock
// (which sample was at the sound card when), and jam sync, whose one state is the decoder's. A
// new output is added here, once for both.
#pragma once

#include "input_timeline.h"
#include "ltc_reader.h"
#include "timecode_outputs.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class CaptureBufferObject;

class LivePipeline {
  public:
    using Report = std::function<void(const std::string& text, bool ok)>;

    LivePipeline(LtcReader& decoder, int samplingRate);
    ~LivePipeline();
    LivePipeline(const LivePipeline&) = delete;
    LivePipeline& operator=(const LivePipeline&) = delete;

    // The frames go to `listener` too, after those added before and before the outputs.
    void AddFrameListener(FrameListener* listener);

    // Starts the outputs `settings` turns on, each start or failure said through `report` (on
    // the outputs' thread). Running outputs at the same rate take the new settings and only those
    // whose settings changed start anew; none wanted, or another sampling rate, stops them first.
    void ApplyOutputs(const OutputSettings& settings, int samplingRate, Report report);
    bool OutputsRunning() const { return outputs_ != nullptr; }

    // After the decoder took capture notification `index` of `buffer`: the clock and the outputs
    // learn where the input was when, and the outputs the rate shown.
    void OnCaptureNotified(const CaptureBufferObject* buffer, long index);
    // The decoder's jam sync changed: the outputs run on through a loss, or stop.
    void JamSyncChanged();

    // The capture opened at another rate: the clock counts its samples.
    void SetSamplingRate(int samplingRate) { clock_ = SampleClock(samplingRate); }

    // Milliseconds since 1970 (UTC) at which `sample` reached the sound card; nothing before the
    // clock has a block.
    std::optional<std::int64_t> UnixMillisOf(std::int64_t sample) const;

  private:
    void Connect();  // the decoder's frames to the listeners and the outputs now present

    LtcReader& decoder_;
    SampleClock clock_;
    std::vector<FrameListener*> listeners_;  // not owned
    FrameListeners fanOut_;
    int samplingRate_ = 0;  // the outputs'
    std::unique_ptr<TimecodeOutputs> outputs_;
};

}  // namespace orvane
