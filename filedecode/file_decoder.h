// Decoding LTC from audio files: reading, channel choice, conversion to the unsigned 8-bit
// samples a capture device delivers, and the live reader's intake path.
#pragma once

#include "signal_survey.h"

#include "ltc_reader.h"
#include "sample_source.h"
#include "system_clock.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

// The sampling rates a file may have: LTC needs at least 3200 Hz (two samples per half cell at
// 30 fps would be 4800, the slicer's threshold is rate / 3200), and the capture buffer and ring
// are sized from the rate, so the header's value is bounded before anything is allocated.
inline constexpr int kMinFileRate = 3200;
inline constexpr int kMaxFileRate = 192000;

struct FileDecodeResult {
    bool ok = false;
    std::string error;      // why the file could not be decoded
    std::string shortRead;  // with ok: the file ended early or could not be read to its end
    int samplingRate = 0;
    std::int64_t samples = 0;              // per channel
    std::int64_t frames = 0;               // LTC frames decoded
    std::string rateText;                  // the rate label's text (RateLabelText), "-" for none
    int threshold = 0;                     // the slicer's final threshold
    std::int64_t rejected = 0;             // frames that were not a timecode or did not continue
    std::vector<std::int64_t> rejectedAt;  // where the first of them were found
    SignalSurvey survey;                   // what the conditioner saw of the channel decoded
    int channel = 0;                       // the channel decoded, counted from 1
    bool searched = false;  // every channel was decoded and `channel` had the most frames
    std::vector<int> otherLtcChannels;  // searched: the other channels with LTC on them
    int searchedChannels = 0;           // searched: channels 1 to this were decoded
    int fileChannels = 0;
    // The container's stream of `channel` (StreamOfChannel); -1 for a file of one stream.
    int stream = -1;
    // What the file says of its own time (bext, iXML, a container's timecode) and of its video,
    // as the source knows it once read.
    SourceMetadata metadata;
};

// Told after each block read: samples read so far, the file's length in samples (per channel; 0
// when the header does not say) and its sampling rate.
using ReadProgress = std::function<void(std::int64_t read, std::int64_t total, int rate)>;

// Decodes `path`; `channel` counts from 1, and 0 searches a file of several channels for the
// one with the most frames (a mono file is decoded as channel 1). Every completed frame of the
// channel decoded goes to `listener`, with its input level (LtcFrame::levelDbfs) when `levels`
// asks for it (a search always measures them).
FileDecodeResult DecodeFile(const std::string& path, int channel, FrameListener& listener,
                            const ReadProgress& progress = {}, bool levels = false);
// The same for the samples of any source (DecodeFile's is libsndfile's).
FileDecodeResult DecodeSource(SampleSource& source, int channel, FrameListener& listener,
                              const ReadProgress& progress = {}, bool levels = false);

}  // namespace orvane
