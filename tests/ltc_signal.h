// Test signals from libltc's encoder, an encoder independent of Orvane's decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct LTCEncoder;  // libltc's

namespace orvane::test {

struct Timecode {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    friend bool operator==(const Timecode&, const Timecode&) = default;
};

// Next timecode at `nominalFps` (24, 25 or 30); drop-frame counting skips frames 0 and 1 at the
// start of every minute except each tenth.
Timecode Next(Timecode t, int nominalFps, bool dropFrame);
Timecode Previous(Timecode t, int nominalFps, bool dropFrame);

struct SignalSpec {
    int samplingRate = 48000;
    double fps = 25.0;       // true frame rate: 24000/1001, 24, 25, 30000/1001 or 30
    bool dropFrame = false;  // sets the drop-frame flag and counts drop-frame timecode
    Timecode start{10, 59, 58, 1};
    std::array<int, 8> userBits{1, 2, 3, 4, 5, 6, 7, 8};  // groups 1..8
    bool countingUserBits = false;  // instead: the frame's index in decimal, group 1 lowest
    // Instead: the user bits given, group 1 plus the whole seconds since the first frame (mod
    // 16), so they change once a second.
    bool userBitsEverySecond = false;
    int frames = 50;
    bool reverse = false;     // the whole signal played backwards
    bool squareWave = false;  // no rise-time filter
    double volumeDb = -3.0;
    // Each frame's polarity-correction bit set so that the frame holds an even number of ones,
    // as most generators do (libltc's frame-level encoding leaves it 0).
    bool keepParity = false;
};

struct EncodedFrame {
    Timecode tc;
    std::array<int, 8> userBits;
    bool dropFrame;
    std::string text;          // "HH:MM:SS:FF", ';' before the frames for drop-frame
    std::string userBitsText;  // group 8 leftmost
};

struct Signal {
    std::vector<std::uint8_t> samples;
    std::vector<EncodedFrame> frames;  // in signal order (descending when reversed)
    // Where each frame's samples begin, in forward signals (empty when reversed).
    std::vector<std::size_t> frameStarts;
};

Signal MakeLtcSignal(const SignalSpec& spec);

// libltc's encoder one frame at a time, for signals too long to hold.
class LtcStreamEncoder {
  public:
    LtcStreamEncoder(int samplingRate, double fps, double volumeDb = -3.0, bool squareWave = false,
                     bool keepParity = false);
    ~LtcStreamEncoder();
    LtcStreamEncoder(const LtcStreamEncoder&) = delete;
    LtcStreamEncoder& operator=(const LtcStreamEncoder&) = delete;

    // The samples of one frame; valid until the next call.
    std::span<const std::uint8_t> Encode(const Timecode& t, const std::array<int, 8>& userBits,
                                         bool dropFrame);

  private:
    ::LTCEncoder* encoder_;
    int standard_;
    bool keepParity_;
};

int NominalFps(double fps);

}  // namespace orvane::test
