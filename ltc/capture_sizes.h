// Sizes that follow the sampling rate, for the decoder, the capture stream, the conditioning and
// the file decoder alike.
#pragma once

namespace orvane {

// One lap of the capture buffer: an eighth of a second (6000 samples at 48000 Hz), four
// notification quarters of about 31 ms.
constexpr int CaptureBufferBytes(int samplingRate) {
    return samplingRate / 8;
}

// The samples the audio system hands over at a time: a notification quarter of a lap. The
// conditioning hears the slicer's threshold once per block, live and from a file alike.
constexpr int CaptureBlockSamples(int samplingRate) {
    return CaptureBufferBytes(samplingRate) / 4;
}

// The ring holds two laps, since the waveform may draw past the end of the lap just gathered.
constexpr int CaptureRingCapacity(int samplingRate) {
    return 2 * CaptureBufferBytes(samplingRate);
}

// The slicer's threshold at an open: three quarters of a bit cell at 30 fps, the shortest cell
// a standard rate has (15 samples at 48000 Hz, 30 at 96000 Hz). The slicer learns the real one.
constexpr int StartingSliceThreshold(int samplingRate) {
    return samplingRate / 3200;
}

// Below 12800 Hz (a starting threshold of 3 or less) a cell is a few samples, and the slicer
// and the conditioning measure it in their own way for that.
inline constexpr int kFewSamplesThreshold = 3;
constexpr bool FewSamplesPerCell(int samplingRate) {
    return StartingSliceThreshold(samplingRate) <= kFewSamplesThreshold;
}

}  // namespace orvane
