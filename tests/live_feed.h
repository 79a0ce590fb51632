// A live capture of a 25 fps signal at 48 kHz as the timecode outputs hear it, in real time:
// for the outputs' tests and their timing benchmark.
#pragma once

#include "timecode_outputs.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace orvane {

// Feeds the outputs as a capture of a 25 fps signal at 48 kHz would, in real time: a block of
// 480 samples every 10 ms, each frame told once its last sample has been captured; after
// `frames` frames the signal is lost, the blocks going on.
class LiveFeed {
  public:
    explicit LiveFeed(TimecodeOutputs& outputs, int frames = 1 << 30)
        : outputs_(outputs), frames_(frames) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LiveFeed() {
        stop_ = true;
        thread_.join();
    }

  private:
    void Run() {
        const auto start = std::chrono::steady_clock::now();
        Timecode t{10, 0, 0, 0};
        std::int64_t nextFrame = 0;
        for (int k = 1; !stop_; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
            const std::int64_t end = 480 * k;
            outputs_.OnBlock(end,
                             std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count(),
                             0);
            while (nextFrame + 1920 <= end && told_ < frames_) {
                ++told_;
                LtcFrame f;
                f.time = t;
                f.userBitsText = "87654321";
                f.firstSample = nextFrame;
                f.lastSample = nextFrame + 1535;
                outputs_.OnFrame(f);
                t = Step(t, 25, 1);
                nextFrame += 1920;
            }
        }
    }
    TimecodeOutputs& outputs_;
    int frames_;
    int told_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvane
