// Captured 16-bit PCM, as the audio system hands it over in blocks of bytes, into the capture
// buffer: conditioned samples for the slicer, the input beside them for the waveform, and the
// input's level. Runs on the audio I/O thread; knows nothing of Qt.
#pragma once

#include "circular_capture_buffer.h"
#include "signal_conditioner.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

class PcmBlockConditioner {
  public:
    PcmBlockConditioner(int samplingRate, CircularCaptureBuffer& buffer);

    // The slicer's threshold, which the conditioning filter follows.
    void SetSliceThreshold(int threshold) { conditioner_.SetSliceThreshold(threshold); }
    const SignalSurvey& Survey() const { return conditioner_.Survey(); }

    // Native-endian 16-bit mono samples as bytes. A block need not end on a sample: its last
    // byte waits for the next block.
    void Push(const std::uint8_t* bytes, std::size_t count);

  private:
    void Convert(std::size_t n);

    static constexpr std::size_t kChunk = 4096;

    SignalConditioner conditioner_;
    CircularCaptureBuffer& buffer_;
    std::array<std::int16_t, kChunk> wide_{};
    std::array<std::uint8_t, kChunk + SignalConditioner::kMostHeld> narrow_{};
    // The input not yet written, from inputHead_ to inputEnd_: the conditioner holds its latest
    // samples back, and the input goes into the buffer at the same positions as the
    // conditioned samples made from it.
    std::array<std::uint8_t, 2 * kChunk + SignalConditioner::kMostHeld> input_{};
    std::size_t inputHead_ = 0;
    std::size_t inputEnd_ = 0;
    std::uint8_t pendingByte_ = 0;
    bool oddByte_ = false;
};

}  // namespace orvane
