#include "quarter_feeder.h"

#include "capture_sizes.h"
#include "whole_blocks.h"

namespace orvane {

QuarterFeeder::QuarterFeeder(LtcReader& decoder, int samplingRate)
    : decoder_(decoder),
      lap_(static_cast<std::uint32_t>(CaptureBufferBytes(samplingRate))),
      quarter_(lap_ / 4) {
    decoder_.OnStreamOpened(samplingRate);
    pending_.reserve(quarter_);
}

void QuarterFeeder::Feed(const std::uint8_t* samples, std::size_t count) {
    InWholeBlocks(pending_, quarter_, samples, count,
                  [this](const std::uint8_t* quarter, std::size_t n) {
                      Next(quarter, static_cast<std::uint32_t>(n));
                  });
}

void QuarterFeeder::Finish() {
    if (!pending_.empty()) {
        Next(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
        pending_.clear();
    }
    // The leftover samples must go in before the signal is ended.
    decoder_.Slicer().EndOfSignal();
    decoder_.Assembler().Flush();
}

void QuarterFeeder::Next(const std::uint8_t* samples, std::uint32_t n) {
    position_ = (position_ + n) % lap_;
    // Position 0 means a lap has just ended: with a lap of 1000, 999 / 250 gives index 3, where 0
    // - 1 would wrap around.
    const std::uint32_t end = position_ == 0 ? lap_ : position_;
    Hand(samples, n, static_cast<long>((end - 1) / quarter_));
}

void QuarterFeeder::Hand(const std::uint8_t* samples, std::uint32_t n, long index) {
    // An uneven lap can also give 4: lap 1003, end 1002.
    decoder_.DecodeBlock(samples, n, index > 2);
}

}  // namespace orvane
