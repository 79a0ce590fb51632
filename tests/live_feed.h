// A live capture of LTC at 48 kHz as the timecode outputs hear it, in real time: for the
// outputs' tests and their timing benchmark.
#pragma once

#include "timecode_outputs.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvane {

// One source of frames: `frames` frames from `start`, `samplesPerFrame` apart (counting
// `framesPerSecond` a second), after `pause` samples without a signal.
struct FedSource {
    Timecode start{10, 0, 0, 0};
    int framesPerSecond = 25;
    double samplesPerFrame = 1920;
    int frames = 1 << 30;
    std::int64_t pause = 0;
};

// Feeds the outputs as a capture at 48 kHz would, in real time: a block of 480 samples every
// 10 ms, each frame told (its first 64 bits' span, as the decoder tells it) once its last
// sample has been captured; after the sources' frames the signal is lost, the blocks going on.
class LiveFeed {
  public:
    explicit LiveFeed(TimecodeOutputs& outputs, int frames = 1 << 30)
        : LiveFeed(outputs, std::vector<FedSource>{{.frames = frames}}) {}
    LiveFeed(TimecodeOutputs& outputs, std::vector<FedSource> sources)
        : outputs_(outputs), sources_(std::move(sources)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LiveFeed() {
        stop_ = true;
        thread_.join();
    }

  private:
    void Run() {
        const auto start = std::chrono::steady_clock::now();
        std::size_t source = 0;
        int told = 0;  // of the current source's frames
        double nextFrame = sources_.empty() ? 0 : static_cast<double>(sources_[0].pause);
        for (int k = 1; !stop_; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
            const std::int64_t end = 480 * k;
            outputs_.OnBlock(end,
                             std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count(),
                             0);
            while (source < sources_.size()) {
                const FedSource& s = sources_[source];
                if (told == s.frames) {
                    if (++source < sources_.size()) {
                        nextFrame += static_cast<double>(sources_[source].pause);
                        told = 0;
                    }
                    continue;
                }
                if (nextFrame + s.samplesPerFrame > static_cast<double>(end)) {
                    break;
                }
                LtcFrame f;
                f.time = Step(s.start, s.framesPerSecond, told);
                f.userBitsText = "87654321";
                f.firstSample = std::llround(nextFrame);
                f.lastSample = f.firstSample + std::llround(s.samplesPerFrame * 64 / 80) - 1;
                outputs_.OnFrame(f);
                ++told;
                nextFrame += s.samplesPerFrame;
            }
        }
    }
    TimecodeOutputs& outputs_;
    std::vector<FedSource> sources_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvane
