// Whether a frame's bits can be trusted by its parity, for sources that keep it.
//
// A generator that keeps the parity sets each frame's polarity-correction bit (bit 27, or bit 59
// at 25 fps) so that the frame's 80 bits hold an even number of ones; the sync word holds 13, so
// bits 0 to 63 hold an odd number. A frame read with one bit wrong (or three) then breaks it.
// Not every source keeps it, so it is learnt, and only from evidence no other source gives: a
// run of kRun frames in a row, each continuing the frame shown, that keep the parity while bit 27
// or bit 59 takes both values. A source that leaves those bits alone keeps the parity by chance
// only where the rest of its frames do (user bits counting in step with the frame number did so
// for whole seconds); one that sets them changes them every few frames. Once learnt, a frame that
// breaks the parity counts four down and one that keeps it one up (between 0 and 2 x kRun); below
// kRun / 2 the parity is learnt afresh. A source that keeps it stays above while fewer than a fifth
// of its frames are misread; one that changes to another source that does not (a different tape)
// breaks it every other frame and falls below within some ten frames.
#pragma once

namespace orvane {

class FrameParity {
  public:
    static constexpr int kRun = 16;

    // A frame ended: `keeps`, its bits 0 to 63 hold an odd number of ones; `continues`, its time
    // continues the frame shown; `bit27`, `bit59` as read. Returns whether the frame may stand:
    // false where the parity is trusted and this frame breaks it (some bit of it was misread).
    // Judged before the frame is learnt from.
    bool Judge(bool keeps, bool continues, int bit27, int bit59) {
        const bool stands = keeps || !trusted_;
        if (!continues) {
            return stands;
        }
        if (trusted_) {
            score_ = keeps ? (score_ < 2 * kRun ? score_ + 1 : score_) : score_ - 4;
            if (score_ < kRun / 2) {
                trusted_ = false;
                run_ = 0;
            }
            return stands;
        }
        if (!keeps) {
            run_ = 0;
            return stands;
        }
        if (run_ == 0) {
            first27_ = bit27;
            first59_ = bit59;
            changed_ = false;
        }
        changed_ = changed_ || bit27 != first27_ || bit59 != first59_;
        if (++run_ >= kRun && changed_) {
            trusted_ = true;
            score_ = kRun;
        }
        return stands;
    }

    bool Trusted() const { return trusted_; }

  private:
    bool trusted_ = false;
    int score_ = 0;  // while trusted
    // While not: frames in a row that continued and kept the parity, and whether bit 27 or 59
    // changed among them.
    int run_ = 0;
    int first27_ = 0;
    int first59_ = 0;
    bool changed_ = false;
};

}  // namespace orvane
