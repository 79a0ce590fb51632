#include "sample_maker.h"

#include <algorithm>
#include <cstring>

namespace orvane {

std::size_t SampleMaker::Fill(float* out, std::size_t n) {
    while (pending_.size() - at_ < n && !ended_) {
        if (at_ > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at_));
            at_ = 0;
        }
        if (left_ == 0 || stop_) {
            waveform_.Finish(pending_);
            ended_ = true;
            break;
        }
        waveform_.AddFrame(sequence_.Next(), sequence_.Reverse(), pending_);
        if (left_ > 0) {
            --left_;
        }
    }
    const std::size_t k = std::min(n, pending_.size() - at_);
    std::memcpy(out, pending_.data() + at_, k * sizeof(float));
    std::fill(out + k, out + n, 0.0f);
    at_ += k;
    return k;
}

}  // namespace orvane
