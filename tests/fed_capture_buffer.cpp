#include "fed_capture_buffer.h"

#include "capture_sizes.h"

#include <algorithm>
#include <cstring>

namespace orvane {

FedCaptureBuffer::FedCaptureBuffer(int captureBufferBytes)
    : bytes_(static_cast<std::size_t>(captureBufferBytes), 128) {}

void FedCaptureBuffer::Write(const std::uint8_t* samples, std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t chunk = std::min(count, Size() - capturePosition_);
        std::memcpy(bytes_.data() + capturePosition_, samples, chunk);
        capturePosition_ = (capturePosition_ + chunk) % Size();
        samples += chunk;
        count -= chunk;
    }
}

bool FedCaptureBuffer::GetCurrentPosition(std::uint32_t& readPosition) {
    readPosition = readPosition_;
    return true;
}

bool FedCaptureBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, Region& first,
                            Region& second) {
    return LockCircular(bytes_.data(), Size(), offset, bytes, first, second);
}

bool FedCaptureBuffer::Unlock(const Region&, const Region&) {
    return true;
}

SimulatedCapture::SimulatedCapture(LtcDecoder& decoder, int samplingRate)
    : decoder_(decoder), buffer_(CaptureBufferBytes(samplingRate)), quarter_(buffer_.Size() / 4) {
    decoder_.OnStreamOpened(samplingRate);
}

void SimulatedCapture::Feed(const std::uint8_t* samples, std::size_t count) {
    while (count > 0) {
        const auto chunk =
            static_cast<std::uint32_t>(std::min<std::size_t>(count, quarter_ - pending_));
        buffer_.Write(samples, chunk);
        pending_ += chunk;
        samples += chunk;
        count -= chunk;
        if (pending_ == quarter_) {
            Notify();
        }
    }
}

void SimulatedCapture::Finish() {
    if (pending_ > 0) {
        Notify();
    }
    decoder_.Slicer().EndOfSignal();
    decoder_.Assembler().Flush();
}

void SimulatedCapture::Notify() {
    // The quarter just filled holds the notification point (i + 0.5) x quarter of its index.
    const std::uint32_t end =
        buffer_.CapturePosition() == 0 ? buffer_.Size() : buffer_.CapturePosition();
    const long index = static_cast<long>((end - 1) / quarter_);
    buffer_.Publish();
    pending_ = 0;
    decoder_.OnCaptureNotify(&buffer_, index);
}

}  // namespace orvane
