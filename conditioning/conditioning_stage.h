// A stage the input's samples go through in place, after DC removal and before the trigger:
// the low band's filter, the equaliser, the spikes' sum. Which of them run is the path's
// (see StagesOf in input_path.h); the conditioner runs them in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

class ConditioningStage {
  public:
    virtual ~ConditioningStage() = default;
    // Takes the next `n` samples, x[0..n), and writes its output over them.
    virtual void Process(std::int32_t* x, std::size_t n) = 0;
    // How far its output stands behind its input, in samples.
    virtual int Latency() const = 0;
};

}  // namespace orvane
