// Decoding every channel of a multichannel file at once, to find the one that carries LTC.
#pragma once

#include "signal_survey.h"

#include "frame_assembler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

struct ChannelFrames {
    std::vector<LtcFrame> frames;  // each with its level
    std::string rateText;
    int threshold = 0;
    std::int64_t rejected = 0;
    std::vector<std::int64_t> rejectedAt;
    SignalSurvey survey;
};

// Decoders for `channels` channels (at most 64) at `samplingRate`, fed interleaved blocks by one
// reader and run on one worker thread per channel up to the processor count. Feed blocks in order,
// then Finish; the frames of each channel are then in Result(c) (c from 0). A channel is decoded
// from the sound that shows LTC's signature on (with a second and a half before it): digital
// silence and program audio cost next to nothing. A channel started by the signature that gives
// no frame within three seconds goes back to being asked, less often each time.
class ChannelSearch {
  public:
    ChannelSearch(int channels, int samplingRate);
    ~ChannelSearch();
    ChannelSearch(const ChannelSearch&) = delete;
    ChannelSearch& operator=(const ChannelSearch&) = delete;

    // `frames` sample frames of interleaved samples (16-bit or float, 1.0 = full scale).
    void Feed(std::vector<std::int16_t> block, std::size_t frames);
    void Feed(std::vector<float> block, std::size_t frames);
    // Storage of a block the workers are done with (empty when there is none), so the reader
    // does not allocate and clear a block for every read.
    std::vector<std::int16_t> SpareWide();
    std::vector<float> SpareFloats();
    void Finish();
    // Before the first block: every channel with sound is decoded, not only the ones whose
    // sound shows LTC's signature (see LtcSignature).
    void DecodeEverySoundingChannel();
    // After Finish: a channel had sound that was not decoded, as it did not show LTC's signature.
    bool SkippedSound() const;
    // After Finish: `channel` gave frames, and its decoding began after sound had been passed by
    // (more than the seconds kept before the signature showed).
    bool StartedLate(int channel) const;
    // Frames found on `channel` (counted from 0), after Finish.
    std::size_t FrameCount(int channel) const;
    // Everything decoded from `channel`, after Finish.
    const ChannelFrames& Result(int channel);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
