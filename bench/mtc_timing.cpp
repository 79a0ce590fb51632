// mtc-timing [SECONDS]: the quarter-frame timing of the MTC output over a live capture of a
// 25 fps signal (default 60 s, in real time): the mean spacing against a quarter frame (10 ms),
// the 95th percentile and the worst deviation from it, and the pieces sent out of order.
#include "live_feed.h"
#include "timecode_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Recorder final : orvane::MtcTap {
    std::mutex mutex;
    std::vector<std::int64_t> at;
    std::vector<int> pieces;
    void OnMtc(const std::uint8_t* bytes, std::size_t n, std::int64_t nanos) override {
        if (n == 2 && bytes[0] == 0xF1) {
            std::lock_guard<std::mutex> lock(mutex);
            at.push_back(nanos);
            pieces.push_back(bytes[1] >> 4);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    orvane::OutputSettings settings;
    settings.mtc = true;  // no port needs to open: the tap hears every message
    Recorder recorder;
    {
        orvane::TimecodeOutputs outputs(settings, 48000, [](const std::string&, bool) {});
        outputs.SetMtcTap(&recorder);
        outputs.SetRate(orvane::FrameRate::k25, 25);
        orvane::LiveFeed feed(outputs);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    const std::vector<std::int64_t>& at = recorder.at;
    if (at.size() < 3) {
        std::fprintf(stderr, "mtc-timing: fewer than three quarter frames sent\n");
        return 1;
    }
    constexpr double kQuarterMs = 10.0;  // a quarter of 40 ms
    std::vector<double> deviation;
    double sum = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        const double ms = static_cast<double>(at[i] - at[i - 1]) / 1e6;
        sum += ms;
        deviation.push_back(std::abs(ms - kQuarterMs));
    }
    int outOfOrder = 0;
    for (std::size_t i = 1; i < recorder.pieces.size(); ++i) {
        outOfOrder += recorder.pieces[i] != (recorder.pieces[i - 1] + 1) % 8 ? 1 : 0;
    }
    std::sort(deviation.begin(), deviation.end());
    const double mean = sum / static_cast<double>(deviation.size());
    std::printf("quarter frames %zu over %.0f s\n", at.size(), seconds);
    std::printf("mean spacing %.4f ms (a quarter frame: %.4f ms, %+.3f %%)\n", mean, kQuarterMs,
                100 * (mean - kQuarterMs) / kQuarterMs);
    std::printf("deviation from a quarter frame: 95th percentile %.3f ms, worst %.3f ms\n",
                deviation[deviation.size() * 95 / 100], deviation.back());
    std::printf("pieces out of order %d\n", outOfOrder);
    return 0;
}
