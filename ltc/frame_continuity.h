// Whether a frame's time continues the frames shown, and what to do with one that jumps.
#pragma once

#include "timecode.h"

#include <cstdint>

namespace orvane {

struct FrameTime {
    int hours, minutes, seconds, frames;
    int dropFrame;
    int forward;
};

// Decides, frame by frame, which times are shown. A frame that continues the one shown is shown;
// one that jumps is held until the next frame continues it, so that a one-off corruption is never
// shown and a real jump shows one frame late.
class FrameContinuity {
  public:
    enum class Judgement {
        kShow,                // continues the frame shown
        kShowConfirmingHeld,  // continues the held jump, which is now taken as shown before it
        kHold,                // jumps: waits for the next frame
        kHoldAfterHeld,       // continues a held jump that needs one frame more: both wait
    };

    static constexpr int kMaxStep = 3;

    // `readBack`: the frame was read back from bits decided before its sync word was found; it is
    // held, and only the very next frame confirms it. `at`: where the frame's time was complete,
    // in samples (the same bit of every frame), or 0 when positions are not known.
    // `doubtful`: some of the frame's bits may be misread or out of place (see
    // LtcFrameAssembler::MarkDoubt); it is shown only if it continues the frame shown, and
    // confirms no held one.
    // `troubled`: frames were misread shortly before (rejected or doubted); then the first frame
    // is held like a jump (pink noise at 6 dB misread one bit of the hours and one user-bit group
    // of a signal's first frame), and a held jump that
    // is one misread bit of its hours, minutes or seconds away from a frame that would continue
    // the frame shown waits for a second frame to continue it: two frames misread alike (a bit
    // that the bits around it spoil the same way in every frame) looked like a jump and its
    // confirmation. A clean signal's jumps show one frame late, as always.
    Judgement Judge(const FrameTime& f, bool readBack, std::int64_t at = 0, bool doubtful = false,
                    bool troubled = false);

    // The held jump was misread after all (its bits broke the frame parity): nothing confirms it.
    void DropHeld() {
        dropped_ += held_ ? 1 : 0;
        held_ = false;
    }

    // Held jumps that the next frame did not continue, or that were dropped.
    std::int64_t Dropped() const { return dropped_; }

    // f is p again or one of the maxStep frames after it in the direction of play.
    static bool Continues(const FrameTime& p, const FrameTime& f, int maxStep) {
        return Step(p, f, maxStep) >= 0;
    }
    // How many frames f is after p in the direction of play (0: the same again), at least; -1
    // when f does not continue p within maxStep frames.
    static int Step(const FrameTime& p, const FrameTime& f, int maxStep);

  private:
    static int SecondOf(const FrameTime& t) { return (t.hours * 60 + t.minutes) * 60 + t.seconds; }
    void NoteShown(const FrameTime& f);
    bool IsNextShown(const FrameTime& f) const;
    void HoldJump(const FrameTime& f, std::int64_t at);
    // One misread bit of f's hours, minutes or seconds away from a frame continuing the shown.
    bool NearShown(const FrameTime& f) const;
    // f, `step` frames after a frame complete at `from`, came as many frame periods after it as
    // it steps on (or the period or positions are not known): a frame that skips ahead after a
    // single period was misread, however near its number.
    bool InTime(int step, std::int64_t from, std::int64_t at) const;

    bool shown_ = false;  // a frame has been shown; shownTime_ is the last
    FrameTime shownTime_{};
    // The last frame number of a second, learnt where the shown frames cross a second (-1 until
    // then): a frame above it is a jump, so a corrupted frame number within reach of the last
    // one shown (23 read as 26 at 25 fps) is not taken for the next frame.
    int lastFrameOfSecond_ = -1;
    int secondShown_ = -1;           // the second of the frames shown last, 0..86399
    int highestInSecondShown_ = -1;  // the highest frame number shown in it
    bool held_ = false;              // a jump waits for the next frame to continue it
    FrameTime heldTime_{};
    bool heldIsNext_ = false;   // the held frame is the one right after the frame shown
    std::int64_t shownAt_ = 0;  // where the frames shown and held were complete
    std::int64_t heldAt_ = 0;
    std::int64_t period_ = 0;   // samples from one frame to the next, 0 until measured
    int heldSeen_ = 0;          // times in a row the held frame's time came
    bool heldNear_ = false;     // the held jump is NearShown
    bool heldChained_ = false;  // the held frame continued a held jump
    bool playing_ = false;      // the frame shown last stepped on from the one before it
    std::int64_t dropped_ = 0;
};

}  // namespace orvane
