#include "live_pipeline.h"

#include "capture_backend.h"

#include <chrono>

namespace orvane {

LivePipeline::LivePipeline(LtcReader& decoder, int samplingRate)
    : decoder_(decoder), clock_(samplingRate) {}

LivePipeline::~LivePipeline() {
    decoder_.SetFrameListener(nullptr);
}

void LivePipeline::AddFrameListener(FrameListener* listener) {
    listeners_.push_back(listener);
    Connect();
}

void LivePipeline::Connect() {
    fanOut_ = FrameListeners();
    for (FrameListener* l : listeners_) {
        fanOut_.Add(l);
    }
    if (outputs_) {
        fanOut_.Add(outputs_.get());
    }
    decoder_.SetFrameListener(listeners_.empty() && !outputs_ ? nullptr : &fanOut_);
}

void LivePipeline::ApplyOutputs(const OutputSettings& settings, int samplingRate, Report report) {
    if (outputs_ && (!settings.Any() || samplingRate != samplingRate_)) {
        outputs_.reset();
        Connect();
    }
    if (!settings.Any()) {
        return;
    }
    if (outputs_) {
        outputs_->Reconfigure(settings);
        return;
    }
    samplingRate_ = samplingRate;
    outputs_ = std::make_unique<TimecodeOutputs>(settings, samplingRate, std::move(report));
    outputs_->SetFreewheel(decoder_.JamSync());
    Connect();
}

void LivePipeline::OnCaptureNotified(const CaptureBufferObject* buffer, long index) {
    const std::int64_t arrived =
        buffer != nullptr ? buffer->NotifiedAt(static_cast<int>(index)) : 0;
    if (arrived == 0) {
        return;
    }
    // The device's own latency is not reported by the audio server, so it counts as none.
    const std::int64_t end = InputPositionAfterBlock(decoder_);
    clock_.OnBlock(end, arrived, 0);
    if (outputs_) {
        outputs_->OnBlock(end, arrived, 0);
        TellShownRate(*outputs_, decoder_);
    }
}

void LivePipeline::JamSyncChanged() {
    if (outputs_) {
        outputs_->SetFreewheel(decoder_.JamSync());
    }
}

std::optional<std::int64_t> LivePipeline::UnixMillisOf(std::int64_t sample) const {
    const std::optional<std::int64_t> at = clock_.NanosOf(static_cast<double>(sample));
    if (!at) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const std::int64_t ago =
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() - *at;
    const std::int64_t now =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return (now - ago) / 1'000'000;
}

}  // namespace orvane
