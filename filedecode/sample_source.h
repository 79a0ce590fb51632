// Where a file's samples come from: a container's reader behind one small interface, so that the
// file decoder, the channel search and the read-ahead read every kind of file alike.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

struct SourceFormat {
    int samplingRate = 0;
    int channels = 0;
    std::int64_t frames = 0;  // sample frames the source declares; 0 when it does not say
    bool floating = false;    // the samples are floating point: read them as float
};

// What a file says of its own time: a Broadcast Wave bext chunk, an iXML chunk.
struct SourceMetadata {
    bool hasBext = false;             // a bext chunk was read
    std::uint64_t timeReference = 0;  // its TimeReference: samples since midnight
    bool unreadableBext = false;      // a bext chunk is there but could not be read
    bool hasIxml = false;             // an iXML chunk was read
    std::string ixml;                 // its text, unparsed
    // A container's own timecode (a MOV or MP4 timecode track, MXF's timecode, a tag): its text
    // as the container gives it ("10:00:00:00", ";" before the frames for drop frame), and
    // where it was found.
    std::string containerTimecode;
    std::string containerTimecodeFrom;
    // Video beside the audio: where its first frame is shown, in seconds after the first audio
    // sample (negative: before it), and its frame rate.
    bool hasVideo = false;
    double videoStartSeconds = 0;
    int videoRateNumerator = 0;
    int videoRateDenominator = 1;
    int videoWidth = 0;
    int videoHeight = 0;
};

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    virtual SourceFormat Format() const = 0;
    virtual SourceMetadata Metadata() = 0;
    // Reads up to `frames` sample frames, the channels interleaved, and returns how many it read
    // (0 or less at the end or on an error). 16-bit reads clip wider integers rather than wrap
    // them; float reads give 1.0 at full scale.
    virtual std::int64_t Read(std::int16_t* to, std::int64_t frames) = 0;
    virtual std::int64_t Read(float* to, std::int64_t frames) = 0;
    // After `framesRead` frames were read to the end: why that is short of the source ("" when
    // it is not).
    virtual std::string ShortRead(std::int64_t framesRead) = 0;
    // The container's stream that channel `channel` (from 1) comes from; -1 for a source of
    // one stream, whose channels need no stream named.
    virtual int StreamOfChannel(int /*channel*/) const { return -1; }
    // Back to the first sample, for a second pass; false where the source cannot go back.
    virtual bool Rewind() { return false; }
};

}  // namespace orvane
