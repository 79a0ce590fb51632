/*
 * Turns ring samples into screen points without keeping state: WaveformTrace picks the start and
 * the stride, TraceRow the height.
 */
#include "waveform_trace.h"

namespace orvane {

int TraceRow(int v, int height) {
    if (height <= 4 * kTraceMargin) {
        return v * height / 256;
    }
    const int span = height - 2 * kTraceMargin;
    // For 66 rows the span is 60, so sample 255 lands on 3 + 15330 / 256 = 62.
    return kTraceMargin + (v * span + span / 2) / 256;
}

void WaveformTrace(const TraceInput& in, std::vector<TracePoint>& out) {
    out.clear();
    if (in.width <= 0 || in.ring == nullptr) {
        return;
    }
    out.push_back({0, in.height / 2});
    // At least 1, since a step of 0 would repeat one sample across the whole width.
    const int step = in.samplingRate / 48000 > 0 ? in.samplingRate / 48000 : 1;
    long long k = static_cast<long long>(in.syncMarkIndex) + 1 + (8LL * in.threshold) / 3;
    for (int x = 0; x < in.width && k >= 0 && k < in.capacity; ++x, k += step) {
        out.push_back({x, TraceRow(in.ring[k], in.height)});
    }
}

}  // namespace orvane
