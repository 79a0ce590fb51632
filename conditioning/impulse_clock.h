// LTC through a camera adapter arrives as one short impulse per level change, alternating in
// sign, resting on the baseline between them. Noise at a fifth of the impulse's size hides such
// a train from any trigger: whatever level lets the impulses through lets the noise through too,
// and a filter wide enough to quiet the noise spreads the impulse as much.
//
// Biphase-mark code says where to look instead. Every level change lies on a half-cell clock,
// the next one comes one or two half cells after the last, and it is of the other sign. So once
// the clock is found, each step weighs two readings of the input at the clock's instants (one and
// two half cells on, with the sign the next change must have): a change one half cell on reads
// there and, if anything, the opposite at two; a change two half cells on reads nothing at one
// and the full size at two. Their difference separates the two by the impulse's whole size,
// where a trigger has half of it, and uses the impulse's energy at its instant only.
//
// The clock is found from the impulses that stand out of the noise: a chain of them alternating
// in sign, spaced by whole multiples of one interval. It follows the impulses found (each placed
// to a fraction of a sample by a parabola through its peak), and lets go where two in a row are
// too weak to be impulses: the signal ended, or it is no longer an impulse train.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane {

class ImpulseClock {
  public:
    // Input samples by absolute index: at(i) is x[i - base].
    struct Samples {
        const std::int32_t* x;
        std::int64_t base;
        std::int32_t operator()(std::int64_t i) const { return x[i - base]; }
    };

    // Where a change is decided: the sample and the level after it (1 after a positive impulse).
    struct Change {
        std::int64_t at;
        int level;
    };

    // Half cells longer than this are not followed (a camera's at 96000 Hz and 23.976 fps is 25
    // samples): the changes the clock decides must lie within the conditioner's placement.
    static constexpr int kLongestHalfCell = 26;
    // The changes are decided over this many half cells ahead.
    static constexpr int kAhead = 4;
    // Input the clock reads behind the newest sample, at most.
    static constexpr int kReach = (kAhead + 2) * kLongestHalfCell + 8;

    bool Locked() const { return locked_; }
    // Forgets the clock and the impulses seen (the input changed kind).
    void Reset();

    // Looks for the clock in x[from, to), which follows what was searched before. Returns true
    // when found: the clock then stands at the last impulse of the chain, whose change has been
    // decided by the caller's own means. With `bandLimitedOnly`, a chain is taken only if its
    // impulses are band-limited single impulses (see kNarrowest). Reads x from from - 4 to
    // to + 2.
    bool Search(const Samples& x, std::int64_t from, std::int64_t to, bool bandLimitedOnly = false);

    // Decides the changes whose readings lie before `available` (exclusive). Writes them to
    // `out` (room for `capacity`), returns how many. When the clock lets go, Locked() turns
    // false and LostAt() tells where the signal ended.
    std::size_t Follow(const Samples& x, std::int64_t available, Change* out, std::size_t capacity);
    std::int64_t LostAt() const { return lostAt_; }
    // The change the clock stands at.
    Change Last() const {
        return {static_cast<std::int64_t>(std::llround(at_)), sign_ > 0 ? 1 : 0};
    }
    double HalfCell() const { return half_; }

  private:
    double Read(const Samples& x, double t) const;

    bool locked_ = false;
    double at_ = 0;         // the last change's instant, in samples
    double half_ = 0;       // the half cell, in samples
    double foundHalf_ = 0;  // as the chain found it
    int sign_ = 0;          // the last change's impulse sign
    double size_ = 0;       // the impulses' size, followed
    bool pending_ = false;
    Change held_{};  // a weak change, kept until the next shows whether the signal goes on
    std::int64_t lostAt_ = -1;

    // The impulses that stand out, most recent last.
    struct Candidate {
        std::int64_t at;
        std::int32_t value;  // signed
        double width;        // the smaller sample beside it over |value| (see kNarrowest)
        int span;            // samples at a third of |value| or more (see kLongestSpan)
    };
    static constexpr std::size_t kChain = 16;
    std::array<Candidate, kChain> candidates_{};
    std::size_t count_ = 0;  // candidates held, at most kChain
    std::int32_t peak_ = 0;  // the largest |x| of the last search
};

}  // namespace orvane
