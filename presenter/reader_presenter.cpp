#include "reader_presenter.h"

#include <string>

namespace orvane {

void ReaderPresenter::OnTimeShown(const DecodedTimecode& frame) {
    steady_.Follow(frame);
    texts_.ShowTimecode(frame.timecodeText);
}

void ReaderPresenter::OnUserBitsShown(const DecodedTimecode& frame) {
    texts_.SetUserBits(frame.userBitsText);
}

void ReaderPresenter::OnRateCleared(const DecodedTimecode& latest) {
    steady_.Follow(latest);
    texts_.ShowRate(RateLabelText(std::nullopt));
}

void ReaderPresenter::OnRateDecided(const RateDecision& decision, const DecodedTimecode& latest) {
    for (int row = kRowDropFrame; row <= kRowBit59; ++row) {
        properties_.SetPropertyValue(
            row, std::to_string(decision.flags[static_cast<std::size_t>(row - kRowDropFrame)]));
    }
    properties_.SetPropertyValue(kRowFrameRate, RateText(decision.measured));
    steady_.Follow(latest);
    steady_.SetMeasuredRate(decision.measured);
    texts_.ShowRate(RateLabelText(decision.label));
    properties_.SetPropertyValue(kRowThreshold, std::to_string(decision.sliceThreshold) + "Bits");
    properties_.SetPropertyValue(kRowDirection, decision.forward ? "Forward" : "Reverse");
}

void ReaderPresenter::OnStatusTick(const ReaderState& state, const DecodedTimecode& latest) {
    if (!state.decodeActive) {
        return;
    }
    const char* message = "Decode succeeded.";
    const char* source = "External";
    std::string blink;
    if (latest.frameDecoded == 0) {
        message = cause_.empty() ? "Signal not found." : cause_.c_str();
        if (state.jamSync) {
            source = "Internal";  // the internal clock is showing
        } else {
            source = "Waiting";
            if (blinkPhase_ != 0) {
                blink = latest.timecodeText;
            } else {
                blink = sevenSegment_ ? "no:si:gn:al" : "no signal";
            }
            blinkPhase_ = 1 - blinkPhase_;
        }
    }
    // A lost device's report stays in the panes until a stream opens again.
    if (!state.deviceLost) {
        status_.SetPaneText(0, message);
        status_.SetPaneText(1, source);
    }
    steady_.Follow(latest);
    texts_.ShowSource(source, blink.empty() ? nullptr : &blink);
}

void ReaderPresenter::OnClockTime(const std::string& text, const DecodedTimecode& latest) {
    steady_.Follow(latest);
    texts_.ShowTimecode(text);
}

}  // namespace orvane
