#include "pcm_block_conditioner.h"

#include <cstring>

namespace orvane {

PcmBlockConditioner::PcmBlockConditioner(int samplingRate, CircularCaptureBuffer& buffer)
    : conditioner_(samplingRate), buffer_(buffer) {
    input_.reserve(2 * kChunk + SignalConditioner::kHalfSpan + SignalConditioner::kPlacement);
}

namespace {

std::int16_t FromBytes(std::uint8_t first, std::uint8_t second) {
    std::int16_t s;
    const std::uint8_t b[2] = {first, second};
    std::memcpy(&s, b, 2);  // the audio system's byte order is this machine's
    return s;
}

}  // namespace

void PcmBlockConditioner::Push(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t n = 0;
        if (oddByte_) {
            wide_[n++] = FromBytes(pendingByte_, bytes[0]);
            ++bytes;
            --count;
            oddByte_ = false;
        }
        while (count >= 2 && n < wide_.size()) {
            wide_[n++] = FromBytes(bytes[0], bytes[1]);
            bytes += 2;
            count -= 2;
        }
        if (count == 1 && n < wide_.size()) {
            pendingByte_ = bytes[0];
            oddByte_ = true;
            count = 0;
        }
        Convert(n);
    }
}

void PcmBlockConditioner::Convert(std::size_t n) {
    if (n == 0) {
        return;
    }
    buffer_.AddInputLevel(MeasureLevel(wide_.data(), n));
    const std::size_t had = input_.size();
    input_.resize(had + n);
    for (std::size_t i = 0; i < n; ++i) {
        // The input as an 8-bit capture would deliver it: the high byte, offset to 128.
        input_[had + i] = static_cast<std::uint8_t>((wide_[i] >> 8) + 128);
    }
    const std::size_t out = conditioner_.Process(wide_.data(), n, narrow_.data());
    buffer_.Write(narrow_.data(), input_.data() + inputHead_, static_cast<std::uint32_t>(out));
    inputHead_ += out;
    if (inputHead_ >= kChunk) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputHead_));
        inputHead_ = 0;
    }
}

}  // namespace orvane
