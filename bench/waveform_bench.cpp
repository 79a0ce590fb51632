// One waveform refresh at 96000 Hz into a 1000-pixel-wide area: the trace drawn into the
// off-screen raster (the copy to the screen is one blit of the same size).
#include "ltc_signal.h"
#include "signal_status.h"
#include "waveform_view.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_RefreshWaveform96k(benchmark::State& state) {
    orvane::test::SignalSpec spec;
    spec.samplingRate = 96000;
    spec.frames = 10;
    const orvane::test::Signal signal = orvane::test::MakeLtcSignal(spec);
    const int n = 96000 / 8;
    std::vector<std::uint8_t> ring(signal.samples.begin(), signal.samples.begin() + 2 * n);
    QImage surface(1000, 66, QImage::Format_RGB32);
    std::vector<orvane::TracePoint> scratch;
    for (auto _ : state) {
        // The lap-end measurement runs first on every refresh, then the trace.
        const orvane::SyncInterval sync = orvane::SyncIntervalMeasure(ring.data(), n, 30);
        orvane::WaveformView::DrawTrace(
            {ring.data(), 2 * n, 96000, 30, sync.syncMarkIndex, surface.width(), surface.height()},
            surface, QColor(128, 128, 128), Qt::white, scratch);
        benchmark::DoNotOptimize(surface.constBits());
    }
}
BENCHMARK(BM_RefreshWaveform96k)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
