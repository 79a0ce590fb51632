#include "quarter_feeder.h"

#include "capture_sizes.h"

#include <algorithm>

namespace orvane {

QuarterFeeder::QuarterFeeder(LtcDecoder& decoder, int samplingRate)
    : decoder_(decoder),
      lap_(static_cast<std::uint32_t>(CaptureBufferBytes(samplingRate))),
      quarter_(lap_ / 4) {
    decoder_.OnStreamOpened(samplingRate);
    pending_.reserve(quarter_);
}

void QuarterFeeder::Feed(const std::uint8_t* samples, std::size_t count) {
    while (count > 0) {
        if (pending_.empty() && count >= quarter_) {
            Hand(samples, quarter_);
            samples += quarter_;
            count -= quarter_;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(quarter_ - pending_.size(), count);
        pending_.insert(pending_.end(), samples, samples + n);
        samples += n;
        count -= n;
        if (pending_.size() == quarter_) {
            Hand(pending_.data(), quarter_);
            pending_.clear();
        }
    }
}

void QuarterFeeder::Finish() {
    if (!pending_.empty()) {
        Hand(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
        pending_.clear();
    }
    decoder_.Slicer().EndOfSignal();
    decoder_.Assembler().Flush();
}

void QuarterFeeder::Hand(const std::uint8_t* samples, std::uint32_t n) {
    position_ = (position_ + n) % lap_;
    const std::uint32_t end = position_ == 0 ? lap_ : position_;
    const std::uint32_t index = (end - 1) / quarter_;
    decoder_.DecodeBlock(samples, n, index > 2);
}

}  // namespace orvane
