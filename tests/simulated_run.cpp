// simulated-run: days of continuous LTC, made frame by frame by libltc's encoder, through the
// intake in capture-sized blocks as fast as it goes. Every frame must arrive, in order, with no
// gap at the midnight wraps; sample positions must keep growing; memory must stay flat.
//   simulated-run DAYS [25|29.97df]...
// Prints one line per signal and exits 1 on the first fault.
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "ltc_reader.h"
#include "ltc_signal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace orvane::test {
namespace {

// Drives the decoder with a synthetic signal and judges what comes out. Run encodes one frame at a
// time, cuts the samples into fixed blocks for the feeder and steps its own label with Next.
// Checker, set as the decoder's frame listener, predicts each following label with the same Next
// and records a fault when the decoded one differs. That fault string is shared between the two:
// once it is set, Run's loop ends early. ResidentKb supplies the memory readings, and main turns
// the verdicts into the exit code.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// nominal and dropFrame have no defaults and must be set before the first frame arrives. lastEnd
// starts at -1 so that a frame beginning at sample 0 passes the position check.
struct Checker final : FrameListener {
    int nominal;
    bool dropFrame;
    Timecode expected{};
    bool started = false;
    std::int64_t frames = 0;
    std::int64_t midnights = 0;
    std::int64_t lastEnd = -1;
    std::string fault;

    void OnFrame(const LtcFrame& frame) override {
        const orvane::Timecode& tc = frame.time;
        const std::int64_t start = frame.firstSample;
        const std::int64_t end = frame.lastSample;
        // After a fault the counters stand still, so the printed totals describe the moment it
        // happened.
        if (!fault.empty()) {
            return;
        }
        const Timecode got{tc.hours, tc.minutes, tc.seconds, tc.frames};
        // The first decoded frame has no prediction to meet; it only seeds one, so a missed
        // opening frame is no fault here.
        if (started && !(got == expected)) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "frame %lld: got %02d:%02d:%02d:%02d, expected %02d:%02d:%02d:%02d",
                          static_cast<long long>(frames), got.hours, got.minutes, got.seconds,
                          got.frames, expected.hours, expected.minutes, expected.seconds,
                          expected.frames);
            fault = text;
        }
        if (start <= lastEnd || end < start) {
            fault = "positions out of order at frame " + std::to_string(frames);
        }
        // Testing started keeps a signal whose first decoded label is 00:00:00:00 from counting as
        // a wrap.
        if (started && got.hours == 0 && got.minutes == 0 && got.seconds == 0 && got.frames == 0) {
            ++midnights;
        }
        lastEnd = end;
        started = true;
        expected = Next(got, nominal, dropFrame);
        ++frames;
    }
};

bool Run(double days, double fps, bool dropFrame) {
    const int rate = 48000;
    const int nominal = NominalFps(fps);
    const auto total = static_cast<std::int64_t>(days * 86400 * fps);
    FakeClock clock;
    NoReaderSink host;
    LtcReader decoder({host, clock});
    Checker checker;
    checker.nominal = nominal;
    checker.dropFrame = dropFrame;
    decoder.SetFrameListener(&checker);
    SimulatedCapture feeder(decoder, rate);
    LtcStreamEncoder encoder(rate, fps);
    const std::array<int, 8> userBits{1, 2, 3, 4, 5, 6, 7, 8};

    // A capture notification's worth at a time, as the sound card delivers it.
    const std::size_t block = static_cast<std::size_t>(rate / 8 / 4);
    std::vector<std::uint8_t> pending;
    pending.reserve(block + 4096);
    Timecode t{23, 58, 0, 0};
    std::int64_t fed = 0;
    long rssAfterHour = 0;
    const auto began = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < total && checker.fault.empty(); ++i) {
        const auto samples = encoder.Encode(t, userBits, dropFrame);
        pending.insert(pending.end(), samples.begin(), samples.end());
        std::size_t at = 0;
        for (; pending.size() - at >= block; at += block) {
            feeder.Feed(pending.data() + at, block);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        fed += static_cast<std::int64_t>(samples.size());
        t = Next(t, nominal, dropFrame);
        if (i == static_cast<std::int64_t>(3600 * fps)) {
            rssAfterHour = ResidentKb();
        }
    }
    feeder.Finish();
    const long rssEnd = ResidentKb();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The first frame has no sync word before it and the last is cut by the end of the signal.
    const bool allArrived = checker.frames >= total - 2;
    const bool flat = rssAfterHour <= 0 || rssEnd - rssAfterHour < 1024;
    std::printf(
        "%.2f days at %s: %lld frames sent, %lld decoded in order, %lld midnight wraps, "
        "%lld samples, last position %lld, RSS %ld kB after an hour, %ld kB at the end, "
        "%.1f s (%.0f M samples/s)\n",
        days, dropFrame ? "29.97 DF" : "25", static_cast<long long>(total),
        static_cast<long long>(checker.frames), static_cast<long long>(checker.midnights),
        static_cast<long long>(fed), static_cast<long long>(checker.lastEnd), rssAfterHour, rssEnd,
        seconds, static_cast<double>(fed) / seconds / 1e6);
    if (!checker.fault.empty()) {
        std::printf("FAULT: %s\n", checker.fault.c_str());
    }
    if (!allArrived) {
        std::printf("FAULT: frames missing\n");
    }
    if (!flat) {
        std::printf("FAULT: memory grew\n");
    }
    if (checker.midnights < static_cast<std::int64_t>(days)) {
        std::printf("FAULT: midnight wraps missing\n");
    }
    return checker.fault.empty() && allArrived && flat &&
           checker.midnights >= static_cast<std::int64_t>(days);
}

}  // namespace
}  // namespace orvane::test

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DAYS 25|29.97df...\n", argv[0]);
        return 2;
    }
    const double days = std::atof(argv[1]);
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        const bool df = std::strcmp(argv[i], "29.97df") == 0;
        // Run stands to the left of ok, so a failed signal does not keep the later ones from being
        // run.
        ok = orvane::test::Run(days, df ? 30000.0 / 1001 : std::atof(argv[i]), df) && ok;
    }
    return ok ? 0 : 1;
}
