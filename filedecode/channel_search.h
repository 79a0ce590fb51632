// Decoding every channel of a multichannel file at once, to find the one that carries LTC.
#pragma once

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
};

// Decoders for `channels` channels (at most 64) at `samplingRate`, fed interleaved blocks by one
// reader and run on one worker thread per channel up to the processor count. Feed blocks in order,
// then Finish; the frames of each channel are then in Result(c) (c from 0). A channel that is
// digital silence throughout is not decoded unless its Result is asked for.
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
    // Frames found on `channel` (counted from 0), after Finish.
    std::size_t FrameCount(int channel) const;
    // Everything decoded from `channel`, after Finish.
    const ChannelFrames& Result(int channel);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
