#include "pcm_block_conditioner.h"

#include <algorithm>
#include <cstring>

namespace orvane {

PcmBlockConditioner::PcmBlockConditioner(int samplingRate, CircularCaptureBuffer& buffer)
    : conditioner_(samplingRate), buffer_(buffer) {}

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
        const std::size_t whole = std::min(count / 2, wide_.size() - n);
        std::memcpy(wide_.data() + n, bytes, 2 * whole);
        n += whole;
        bytes += 2 * whole;
        count -= 2 * whole;
        if (count == 1) {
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
    if (inputEnd_ + n > input_.size()) {
        // Room at the end again: what is still held moves to the front (at most the
        // conditioner's latency).
        std::memmove(input_.data(), input_.data() + inputHead_, inputEnd_ - inputHead_);
        inputEnd_ -= inputHead_;
        inputHead_ = 0;
    }
    // One pass: the input as an 8-bit capture would deliver it (the high byte, offset to 128)
    // and its level, both from the samples as they are converted.
    std::uint8_t* to = input_.data() + inputEnd_;
    int lowest = 0;
    int highest = 0;
    int rails = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int v = wide_[i];
        to[i] = static_cast<std::uint8_t>((v >> 8) + 128);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        rails += (v == -32768) | (v == 32767);
    }
    inputEnd_ += n;
    buffer_.AddInputLevel({std::max(-lowest, highest), rails});
    const std::size_t out = conditioner_.Process(wide_.data(), n, narrow_.data());
    buffer_.SetConditioningLatency(conditioner_.Latency());
    buffer_.Write(narrow_.data(), input_.data() + inputHead_, static_cast<std::uint32_t>(out));
    inputHead_ += out;
}

}  // namespace orvane
