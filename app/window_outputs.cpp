#include "window_outputs.h"

#include "capture_backend.h"

#include <QMetaObject>

namespace orvane {

WindowOutputs::~WindowOutputs() {
    if (outputs_) {
        decoder_.SetFrameListener(nullptr);
    }
}

void WindowOutputs::Apply(const OutputSettings& wanted, int samplingRate) {
    if (outputs_) {
        decoder_.SetFrameListener(nullptr);
        outputs_.reset();
    }
    settings_ = wanted;
    // The addresses are resolved on the outputs' own thread, which says in the status bar when
    // one does not resolve and tries again: a slow resolver never holds up the window.
    if (!settings_.Any()) {
        return;
    }
    outputs_ = std::make_unique<TimecodeOutputs>(
        settings_, samplingRate, [this](const std::string& text, bool ok) {
            QMetaObject::invokeMethod(
                &context_,
                [this, text, ok] {
                    status_.SetPaneText(0, text);
                    status_.SetPaneText(1, ok ? "True" : "Error");
                },
                Qt::QueuedConnection);
        });
    outputs_->SetFreewheel(jamSync_);
    decoder_.SetFrameListener(outputs_.get());
}

void WindowOutputs::OnCaptureNotified(const CaptureBufferObject* buffer, long index) {
    if (!outputs_ || buffer == nullptr) {
        return;
    }
    const std::int64_t arrived = buffer->NotifiedAt(static_cast<int>(index));
    if (arrived == 0) {
        return;
    }
    outputs_->OnBlock(InputPositionAfterBlock(decoder_), arrived, 0);
    TellShownRate(*outputs_, decoder_);
}

void WindowOutputs::SetJamSync(bool on) {
    jamSync_ = on;
    if (outputs_) {
        outputs_->SetFreewheel(on);
    }
}

}  // namespace orvane
