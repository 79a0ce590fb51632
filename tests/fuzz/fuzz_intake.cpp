// Arbitrary bytes as capture samples, in blocks of arbitrary sizes, through the intake, slicer
// and frame assembler that orvane-decode uses. Every frame reported must span samples that were
// fed, in order.
//
// Input: two bytes choose the sampling rate, one byte seeds the block sizes, the rest are the
// samples.
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "host.h"
#include "ltc_decoder.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct SpanCheck final : orvane::FrameListener {
    std::int64_t fed = 0;
    std::int64_t lastEnd = -1;
    void OnFrame(const orvane::LtcFrame& frame) override {
        const std::int64_t start = frame.firstSample;
        const std::int64_t end = frame.lastSample;
        if (start < 0 || start > end || end >= fed) {
            std::abort();  // a frame outside the samples fed
        }
        if (end <= lastEnd) {
            std::abort();  // frames are reported in signal order, each ending after the last
        }
        lastEnd = end;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    // 3200 to 192000 Hz, the rates orvane-decode accepts; 48000 and 96000 come up often.
    const unsigned pick = data[0] | (data[1] << 8);
    const int rates[] = {48000, 96000, 3200, 192000};
    const int rate = pick < 4 * 4096 ? rates[pick % 4] : 3200 + static_cast<int>(pick % 188801u);
    std::uint32_t seed = data[2] * 2654435761u + 1;
    data += 3;
    size -= 3;

    orvane::SilentHost quiet;
    orvane::test::FakeClock clock;
    orvane::LtcDecoder decoder({quiet, quiet, quiet, clock});
    SpanCheck spans;
    decoder.SetFrameListener(&spans);
    orvane::SimulatedCapture feeder(decoder, rate);
    while (size > 0) {
        seed = seed * 1664525u + 1013904223u;
        std::size_t block = 1 + (seed >> 16) % 9000;
        if (block > size) {
            block = size;
        }
        spans.fed += static_cast<std::int64_t>(block);
        feeder.Feed(data, block);
        data += block;
        size -= block;
    }
    feeder.Finish();
    return 0;
}
