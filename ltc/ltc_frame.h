// What the LTC core hands out: frames as values that never change once handed out, to the
// listeners that take them, and what it shows as it shows it.
#pragma once

#include "decoded_timecode.h"
#include "timecode.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace orvane {

struct LtcFrame {
    Timecode time;                  // as received: digits in range, drop-frame flag (bit 10)
    std::array<int, 8> userBits{};  // groups 1..8, each 0..15
    // "%X" x 8, group 8 leftmost; '?' for a group whose bits were not confirmed (see
    // UserBitConfirmation), its userBits entry then as received.
    std::string userBitsText;
    int colorFrameFlag = 0;  // frame bit 11
    int bit27 = 0;           // the flag bits as received, 0 or 1
    int bit43 = 0;
    int bit58 = 0;
    int bit59 = 0;
    bool forward = true;  // read in forward play
    // First sample of the frame's first bit cell in signal order (bit 0 forward, bit 79 in
    // reverse), and last sample of the bit that completed it (bit 63 forward, its sync word
    // follows; bit 0 in reverse).
    std::int64_t firstSample = 0;
    std::int64_t lastSample = 0;
    // The user bits repeated in frames in a row before they were listed; false for bits that
    // change with every frame (a counter, a second timecode), taken as they come, and for bits
    // with a group not confirmed.
    bool userBitsConfirmed = true;
    // The frame failed the checks (a bit of it misread) and was listed with the time the frames
    // either side of it give it, its time bits that time's but for one (a file's listing only).
    bool restored = false;
    // The input's peak over the frame's samples, dBFS (-inf for digital silence); NaN where it
    // was not measured (live, or a file's frames printed without levels).
    double levelDbfs = std::numeric_limits<double>::quiet_NaN();

    std::string Text() const { return orvane::Text(time); }
};

// Told about every frame listed, in signal order, each once.
class FrameListener {
  public:
    virtual ~FrameListener() = default;
    virtual void OnFrame(const LtcFrame& frame) = 0;
};

// Hands every frame to each listener added, in the order they were added: the core has one
// listener and knows none of those behind it.
class FrameListeners final : public FrameListener {
  public:
    void Add(FrameListener* listener) { listeners_.push_back(listener); }
    void OnFrame(const LtcFrame& frame) override {
        for (FrameListener* l : listeners_) {
            l->OnFrame(frame);
        }
    }

  private:
    std::vector<FrameListener*> listeners_;  // not owned
};

// Told what the assembler shows, as it shows it; the live reader above turns it into panel
// texts and jams its internal clock. The assembler itself knows no panel, clock or window.
class ShownFrameSink {
  public:
    virtual ~ShownFrameSink() = default;
    // A forward timecode second begins with this frame's time (its first frame number); told
    // just before the time is shown.
    virtual void OnSecondBegins(const Timecode& time) = 0;
    // The frame's time is shown; `frame.timecodeText` holds it.
    virtual void OnTimeShown(const DecodedTimecode& frame) = 0;
    // The frame's user bits are shown (confirmed); `frame.userBitsText` holds them.
    virtual void OnUserBitsShown(const DecodedTimecode& frame) = 0;
};

}  // namespace orvane
