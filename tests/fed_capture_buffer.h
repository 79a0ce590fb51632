// The capture buffer's test double: filled from prepared samples instead of a sound card. It
// behaves like the live one: a circular buffer of CaptureBufferBytes, a read position that moves
// a quarter buffer per notification, and locks that return two regions when the range wraps.
#pragma once

#include "host.h"
#include "ltc_reader.h"
#include "quarter_feeder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class FedCaptureBuffer final : public CaptureBufferView {
  public:
    explicit FedCaptureBuffer(int captureBufferBytes);

    // Appends samples at the capture position (wrapping); they become readable at Publish().
    void Write(const std::uint8_t* samples, std::uint32_t count);
    // Moves the read position up to the capture position.
    void Publish() { readPosition_ = capturePosition_; }

    std::uint32_t CapturePosition() const { return capturePosition_; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }

    bool GetCurrentPosition(std::uint32_t& readPosition) override;
    bool Lock(std::uint32_t offset, std::uint32_t bytes, Region& first, Region& second) override;
    bool Unlock(const Region& first, const Region& second) override;
    int ConditioningLatency() const override { return 0; }  // the samples as they are fed

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t capturePosition_ = 0;
    std::uint32_t readPosition_ = 0;
};

// Feeds a sample stream to a decoder as a capture device does, through the capture buffer:
// each quarter goes into the buffer and posts the notification of the point inside it.
class SimulatedCapture final : public QuarterFeeder {
  public:
    SimulatedCapture(LtcReader& decoder, int samplingRate)
        : QuarterFeeder(decoder, samplingRate), buffer_(static_cast<int>(LapSamples())) {}

  private:
    void Hand(const std::uint8_t* samples, std::uint32_t n, long index) override {
        buffer_.Write(samples, n);
        buffer_.Publish();
        decoder_.OnCaptureNotify(&buffer_, index);
    }

    FedCaptureBuffer buffer_;
};

}  // namespace orvane
