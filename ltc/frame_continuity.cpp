#include "frame_continuity.h"

#include <algorithm>

namespace orvane {

int FrameContinuity::Step(const FrameTime& p, const FrameTime& f, int maxStep) {
    // A change of direction or of counting is a jump as well: shown once the next frame repeats
    // it. (The user bits are checked at the frame's end, when all of them are in.)
    if (p.forward != f.forward || p.dropFrame != f.dropFrame) {
        return -1;
    }
    const int ps = SecondOf(p);
    const int fs = SecondOf(f);
    // The same frame again (a still), or one of the next three in the direction of play: a
    // frame lost to a dropout or a corruption leaves a gap of one or two.
    const int step = f.forward ? f.frames - p.frames : p.frames - f.frames;
    if (fs == ps) {
        return step >= 0 && step <= maxStep ? step : -1;
    }
    const bool dropFrame = p.dropFrame != 0;
    // Across a second: from near its end to near the start of the next (the rate is not known
    // here, so the end is anything from the last frames at 24 fps on).
    const FrameTime& early = f.forward ? p : f;
    const FrameTime& late = f.forward ? f : p;
    const int es = f.forward ? ps : fs;
    const int ls = f.forward ? fs : ps;
    const int first = FirstFrameOfSecond(late.minutes, late.seconds, dropFrame);
    if ((es + 1) % 86400 != ls || early.frames < 24 - maxStep ||
        late.frames > first + maxStep - 1) {
        return -1;
    }
    return 1 + late.frames - first;  // at least: the last frame of a second is not known here
}

bool FrameContinuity::InTime(int step, std::int64_t from, std::int64_t at) const {
    if (step < 2 || period_ <= 0 || from <= 0 || at <= from) {
        return true;
    }
    // Periods elapsed, to the nearest whole one; varispeed changes the period slowly, and it is
    // measured afresh between every two frames in a row.
    const std::int64_t periods = (at - from + period_ / 2) / period_;
    return periods >= step;
}

FrameContinuity::Judgement FrameContinuity::Judge(const FrameTime& f, bool readBack,
                                                  std::int64_t at, bool doubtful, bool troubled) {
    if (readBack || (!shown_ && (doubtful || (troubled && !held_)))) {
        HoldJump(f, at);
        return Judgement::kHold;
    }
    // Above the last frame number learnt, a frame continues nothing. A held one is confirmed by
    // the next frame of its own second (play at a higher rate, or a last frame number learnt
    // too low after lost frames), or across a second if it came right after the frame shown and
    // the first frame of the next second follows it; the last frame number then rises to it.
    const bool aboveLast = lastFrameOfSecond_ >= 0 && f.frames > lastFrameOfSecond_;
    const bool heldAboveLast = lastFrameOfSecond_ >= 0 && heldTime_.frames > lastFrameOfSecond_;
    // Only the very next frame confirms a held one (or the same one, for a still): noise can
    // misread several frames in a row alike (LTC from a camera at 15 times its noise gave
    // 08:08:08:00 then 08:08:08:02 for 11:00:00:18 and :20), and a gap let them confirm each
    // other; a jump followed by a lost frame waits one frame more.
    const int heldStep = held_ ? Step(heldTime_, f, 1) : -1;
    const int shownStep = shown_ ? Step(shownTime_, f, kMaxStep) : -1;
    // While playing, the same frame again is held too: a frame misread as the one shown (a
    // units digit one bit off) looks like a still; a real still shows a frame later.
    const bool continuesShown = shownStep >= 0 && !aboveLast && InTime(shownStep, shownAt_, at) &&
                                !(shownStep == 0 && playing_);
    // A doubtful frame confirms nothing: the same misreading repeats frame after frame.
    bool confirms = !doubtful && heldStep >= 0 && InTime(heldStep, heldAt_, at);
    if (confirms && heldAboveLast && SecondOf(heldTime_) != SecondOf(f)) {
        confirms =
            heldIsNext_ && f.frames == FirstFrameOfSecond(f.minutes, f.seconds, f.dropFrame != 0);
    }
    // Across a second, the held frame must be one a second can end on: 23, 24 or 29 (24, 25 or
    // 30 frames a second, 23.976 and 29.97 counting as 24 and 30). White noise at 0 dB misread
    // frame 23 of a 24 fps signal's first second as 25; held, it was confirmed by the next
    // second's frame 0 before any second had shown where they end.
    if (confirms && SecondOf(heldTime_) != SecondOf(f)) {
        const int last = f.forward ? heldTime_.frames : f.frames;
        confirms = last == 23 || last == 24 || last == 29;
    }
    // The held frame again is a still only once it has come three times in a row: a frame
    // misread as the next one is followed by that one.
    if (confirms && heldStep == 0 && heldSeen_ < 2) {
        confirms = false;
    }
    if (confirms && troubled && heldNear_ && !heldChained_) {
        heldTime_ = f;
        heldAt_ = at;
        heldIsNext_ = IsNextShown(f);
        heldChained_ = true;
        return Judgement::kHoldAfterHeld;
    }
    Judgement judgement = Judgement::kShow;
    if (confirms) {
        judgement = Judgement::kShowConfirmingHeld;
        held_ = false;
        if (heldAboveLast || aboveLast) {
            lastFrameOfSecond_ = std::max({lastFrameOfSecond_, heldTime_.frames,
                                           SecondOf(f) == SecondOf(heldTime_) ? f.frames : 0});
        }
        NoteShown(heldTime_);
    } else if (shown_ ? !continuesShown : held_) {
        // Nothing shown yet and a frame held (the first of a forward signal, read back) that
        // this one contradicts: either may be wrong, so this one waits for the next as well.
        HoldJump(f, at);
        return Judgement::kHold;
    } else if (held_) {
        ++dropped_;
        held_ = false;
    }
    NoteShown(f);
    const FrameTime& before = judgement == Judgement::kShowConfirmingHeld ? heldTime_ : shownTime_;
    const std::int64_t beforeAt = judgement == Judgement::kShowConfirmingHeld ? heldAt_ : shownAt_;
    const bool after = shown_ || judgement == Judgement::kShowConfirmingHeld;
    if (after && at > beforeAt && beforeAt > 0 && Step(before, f, 1) == 1) {
        period_ = at - beforeAt;
    }
    playing_ = after && Step(before, f, kMaxStep) >= 1;
    shown_ = true;
    shownTime_ = f;
    shownAt_ = at;
    return judgement;
}

// f waits for the next frame; a frame held before led nowhere.
void FrameContinuity::HoldJump(const FrameTime& f, std::int64_t at) {
    dropped_ += held_ ? 1 : 0;
    heldSeen_ = held_ && Step(heldTime_, f, 0) == 0 ? heldSeen_ + 1 : 1;
    held_ = true;
    heldTime_ = f;
    heldAt_ = at;
    heldIsNext_ = IsNextShown(f);
    heldNear_ = NearShown(f);
    heldChained_ = false;
}

bool FrameContinuity::NearShown(const FrameTime& f) const {
    if (!shown_) {
        return false;
    }
    // The BCD bits of the seconds (4 + 3), minutes (4 + 3) and hours (4 + 2).
    struct Digit {
        int FrameTime::*field;
        int weight;  // 1: the units digit, 10: the tens
        int bits;
    };
    static constexpr Digit kDigits[] = {
        {&FrameTime::seconds, 1, 4},  {&FrameTime::seconds, 10, 3}, {&FrameTime::minutes, 1, 4},
        {&FrameTime::minutes, 10, 3}, {&FrameTime::hours, 1, 4},    {&FrameTime::hours, 10, 2},
    };
    for (const Digit& d : kDigits) {
        const int digit = (f.*d.field / d.weight) % 10;
        for (int b = 0; b < d.bits; ++b) {
            const int flipped = digit ^ (1 << b);
            if (flipped > 9) {
                continue;
            }
            FrameTime t = f;
            t.*d.field += (flipped - digit) * d.weight;
            if (Continues(shownTime_, t, kMaxStep)) {
                return true;
            }
        }
    }
    return false;
}

// f is the frame right after the one shown, within its second.
bool FrameContinuity::IsNextShown(const FrameTime& f) const {
    return shown_ && f.forward == shownTime_.forward && SecondOf(f) == SecondOf(shownTime_) &&
           f.frames == shownTime_.frames + (f.forward ? 1 : -1);
}

// Follows the highest frame number of each second shown; where one shown frame continues
// another across a second, the last frame number of a second is learnt if it is not known: the
// highest shown in the earlier second (in reverse play, the frame just shown).
void FrameContinuity::NoteShown(const FrameTime& f) {
    const int second = SecondOf(f);
    if (second == secondShown_) {
        highestInSecondShown_ = std::max(highestInSecondShown_, f.frames);
        return;
    }
    if (lastFrameOfSecond_ < 0 && shown_ && Continues(shownTime_, f, kMaxStep)) {
        lastFrameOfSecond_ = f.forward ? highestInSecondShown_ : f.frames;
    }
    secondShown_ = second;
    highestInSecondShown_ = f.frames;
}

}  // namespace orvane
