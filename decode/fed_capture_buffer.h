// A capture buffer filled from prepared samples instead of a sound card: the command-line decoder
// runs files through it, and the tests use it as the capture buffer's double. It behaves like the
// live one: a circular buffer of CaptureBufferBytes, a read position that moves a quarter buffer
// per notification, and locks that return two regions when the range wraps.
#pragma once

#include "host.h"
#include "ltc_decoder.h"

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

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t capturePosition_ = 0;
    std::uint32_t readPosition_ = 0;
};

// Feeds a sample stream to a decoder as a capture device would: each completed quarter of the
// buffer posts the notification of the point inside it, index 3 ending a lap.
class CaptureFeeder {
  public:
    // Opens the decoder's stream at `samplingRate`.
    CaptureFeeder(LtcDecoder& decoder, int samplingRate);

    void Feed(const std::uint8_t* samples, std::size_t count);
    // Posts the notification for a partly filled last quarter, so that every sample is decoded.
    void Finish();

  private:
    void Notify();

    LtcDecoder& decoder_;
    FedCaptureBuffer buffer_;
    std::uint32_t quarter_;
    std::uint32_t pending_ = 0;  // samples written into the current quarter
};

// Wide samples at any rate from 3200 to 192000 Hz into a decoder, as a capture device would
// deliver them: rates above 96000 Hz are brought down by an integer factor behind an anti-alias
// filter (no LTC cell is longer than the slicer's 50-sample runs at 96000 Hz), then the signal is
// conditioned and fed. Frame positions are reported in input samples.
class ConditionedFeeder {
  public:
    ConditionedFeeder(LtcDecoder& decoder, int samplingRate);
    ~ConditionedFeeder();
    ConditionedFeeder(const ConditionedFeeder&) = delete;
    ConditionedFeeder& operator=(const ConditionedFeeder&) = delete;

    // The frame listener, told positions in input samples.
    void SetFrameListener(FrameListener* listener);
    // Mono samples, 16-bit full scale (floats: 1.0).
    void Feed(const std::int16_t* samples, std::size_t count);
    void Feed(const float* samples, std::size_t count);
    void Finish();

  private:
    struct Impl;
    template <typename Sample>
    void FeedAny(const Sample* samples, std::size_t count);

    LtcDecoder& decoder_;
    int factor_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
