// Where the waveform trace goes: a pure function of the ring, the sync mark and the area's size.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

struct TracePoint {
    int x;
    int y;
    friend bool operator==(const TracePoint&, const TracePoint&) = default;
};

struct TraceInput {
    const std::uint8_t* ring = nullptr;  // the capture ring, `capacity` samples
    int capacity = 0;                    // 2 x samplingRate / 8
    int samplingRate = 48000;            // 48000 or 96000
    int threshold = 0;                   // the slicer's threshold, samples
    int syncMarkIndex = 0;               // where the lap's first sync word ended; 0 if none
    int width = 0;                       // the area's size, pixels
    int height = 0;
};

// Rows kept clear above and below the trace: the area's frame covers its outermost pixel, and
// a clipped input's flat tops and bottoms drawn there vanished, leaving only the edges.
constexpr int kTraceMargin = 3;

// The row of sample v in an area `height` pixels high: 0 at kTraceMargin, 128 at height / 2,
// 255 at kTraceMargin rows above the bottom. An area too low for the margins scales v alone.
int TraceRow(int v, int height);

// The polyline of one refresh: it starts at (0, height / 2), then one point per pixel column
// x = 0, 1, ... for the ring samples from 1 + syncMarkIndex + (8 x threshold) / 3, one column
// per 1/48000 s (every second sample at 96000 Hz), sample v at TraceRow(v, height). The start lies
// about two bit cells past the level change that ends the sync word's ones, so successive
// refreshes begin at the same place in the frame. It ends at the area's right edge or at the
// ring's end; a start at or past the ring's end leaves only the first point. `out` is reused.
void WaveformTrace(const TraceInput& in, std::vector<TracePoint>& out);

}  // namespace orvane
