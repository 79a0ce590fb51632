// Frame sequences as a decoder lists them, built by hand for the report's tests.
#pragma once

#include "continuity_report.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvane::test {

constexpr int kRate = 48000;

// Frames `count` on from `first` (a frame number at `fps`, drop-frame counting at 30), each
// `period` samples after the one before, the first ending at sample `at`.
struct TimecodeRun {
    int first;
    int count;
    std::int64_t at;
    double period = 1920;
    bool forward = true;
    int fps = 25;
    bool dropFrame = false;
    const char* userBits = "00000000";
    int repeatEach = 1;           // each frame this many times (a still)
    double level = kNotMeasured;  // the input's peak over each frame, dBFS
};

inline std::vector<ReportFrame> Frames(const std::vector<TimecodeRun>& runs) {
    std::vector<ReportFrame> out;
    for (const TimecodeRun& r : runs) {
        double t = static_cast<double>(r.at);
        for (int i = 0; i < r.count; ++i) {
            int n = r.first + (r.forward ? i : -i);
            if (r.dropFrame) {
                // Numbers to labels: two skipped at each minute but every tenth.
                const int tens = n / 17982;
                const int rest = n % 17982;
                n += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
            }
            ReportFrame f;
            f.frames = n % r.fps;
            f.seconds = n / r.fps % 60;
            f.minutes = n / (60 * r.fps) % 60;
            f.hours = n / (3600 * r.fps);
            f.dropFrame = r.dropFrame;
            f.forward = r.forward;
            f.userBits = r.userBits;
            f.levelDbfs = r.level;
            for (int k = 0; k < r.repeatEach; ++k) {
                f.end = static_cast<std::int64_t>(t);
                f.start = std::max<std::int64_t>(0, static_cast<std::int64_t>(t - r.period) + 1);
                out.push_back(f);
                t += r.period;
            }
        }
    }
    return out;
}

}  // namespace orvane::test
