// The conditioner's Schmitt trigger on the filtered signal.
//
// Its level rises where the filtered signal goes above the hysteresis and falls where it goes
// below minus the hysteresis. Each change is placed where the filtered signal left zero: after
// the last sample at or below zero for a rising edge, at or above it for a falling one (so an
// edge rising from an exact zero, a spike from a quiet baseline, starts where it leaves zero as
// a falling one does), and at most `Reach(h)` samples before the crossing. On a clean flank the
// filtered signal rises from zero to the trigger level within (2h + 1) / 12 samples (the
// trigger sits at a sixth of the level, the filter's ramp climbs two levels over its 2h + 1
// samples); a zero crossing further back is the tail of the edge before drifting across zero,
// as a spike decaying to an offset baseline does (an overdriven AC-coupled capture: changes
// placed there came 1 to 4 samples early).
#pragma once

#include "conditioner_kernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

class SchmittTrigger {
  public:
    struct Flip {
        std::ptrdiff_t crossing;  // the sample beyond the hysteresis
        std::ptrdiff_t start;     // where the change goes
        int level;                // the level after it
    };

    explicit SchmittTrigger(const ConditionerKernels& kernels) : kernels_(kernels) {}

    int Level() const { return level_; }
    // The input went silent: the next crossing of either side is a change, whichever level the
    // trigger held before (a signal coming back at that level began with a change too).
    void Forget() { level_ = kUnknown; }

    // How far before its crossing a change may go, for a filter of 2h + 1 samples.
    static std::ptrdiff_t Reach(int h) { return 1 + (2 * h + 1) / 12; }

    // Runs the trigger over y[0] .. y[n - 1] (n <= kMaxBlock; y readable from y[-Reach(h)]),
    // several samples at a time between crossings; `onFlip(flip)` for each change, in order.
    template <typename OnFlip>
    void Run(const std::int32_t* y, std::size_t n, std::int32_t hysteresis, int h,
             OnFlip&& onFlip) {
        kernels_.crossings(y, n, hysteresis, -hysteresis, above_.data(), below_.data());
        for (std::size_t i = 0;;) {
            std::size_t j = 0;
            if (level_ == kUnknown) {
                const std::size_t up = NextSetBit(above_.data(), i, n);
                const std::size_t down = NextSetBit(below_.data(), i, n);
                j = std::min(up, down);
                if (j >= n) {
                    return;
                }
                level_ = j == up ? 0 : 1;  // the level the change leaves
            } else {
                j = NextSetBit(level_ == 0 ? above_.data() : below_.data(), i, n);
            }
            if (j >= n) {
                return;
            }
            onFlip(FlipAt(y, static_cast<std::ptrdiff_t>(j), h));
            i = j + 1;
        }
    }

    // The same over y[from] .. y[-1] (from < 0), a sample at a time.
    template <typename OnFlip>
    void RunBack(const std::int32_t* y, std::ptrdiff_t from, std::int32_t hysteresis, int h,
                 OnFlip&& onFlip) {
        for (std::ptrdiff_t m = from; m < 0; ++m) {
            if (level_ == kUnknown && (y[m] > hysteresis || y[m] < -hysteresis)) {
                level_ = y[m] > hysteresis ? 0 : 1;
            }
            if (level_ == 0 ? y[m] > hysteresis : level_ == 1 && y[m] < -hysteresis) {
                onFlip(FlipAt(y, m, h));
            }
        }
    }

  private:
    Flip FlipAt(const std::int32_t* y, std::ptrdiff_t crossing, int h) {
        level_ = 1 - level_;
        const std::ptrdiff_t reach = Reach(h);
        std::ptrdiff_t start = crossing - reach;
        for (std::ptrdiff_t m = crossing - 1; m >= crossing - reach; --m) {
            if (level_ ? y[m] <= 0 : y[m] >= 0) {
                start = m + 1;
                break;
            }
        }
        return {crossing, start, level_};
    }

    static constexpr int kUnknown = -1;
    const ConditionerKernels& kernels_;
    int level_ = 0;  // 0 or 1, kUnknown after silence
    std::array<std::uint64_t, ConditionerKernels::kMaskWords> above_{};  // y above the hysteresis
    std::array<std::uint64_t, ConditionerKernels::kMaskWords> below_{};  // y below minus it
};

}  // namespace orvane
