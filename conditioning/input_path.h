// Which way the input goes through the conditioner, and the facts it was chosen from, as values:
// the one place that says which path a block takes, for the conditioner and for whoever shows
// the user why a signal reads as it does.
#pragma once

namespace orvane {

enum class InputPath {
    kSilent,          // below the floor, or hiss: the output is silence
    kTrigger,         // the filtered input decided by the Schmitt trigger
    kSummedSpikes,    // a high-pass's spikes summed back into steps before the trigger
    kImpulseClock,    // a camera adapter's impulses, their changes decided by their clock
    kEqualised,       // a line bent out of shape, through the blind equaliser's fit
    kLowPassInverse,  // a line low-passed near the bit rate, through the inverse picked for it
};

struct PathFacts {
    bool aboveFloor = false;      // the filtered level is above the floor
    bool white = false;           // the input is hiss (its samples barely correlated)
    bool summing = false;         // spikes resting on the baseline, being summed into steps
    bool shortImpulses = false;   // impulses a sample or two wide
    bool impulseTrain = false;    // the classifier's verdict on the last block
    bool impulsesLocked = false;  // the impulse clock has found their half-cell clock
    bool equalizerOn = false;     // the fit or an inverse runs
    bool inverseFixed = false;    // what runs is the inverse of a low-pass
    bool humCancelled = false;    // mains hum is being cancelled
    bool operator==(const PathFacts&) const = default;
};

// The input is heard: above the floor, and not hiss. Below it the output is silence.
inline bool IsHeard(const PathFacts& facts) {
    return facts.aboveFloor && !facts.white;
}

// The path the facts give. An impulse clock that has its clock decides whether or not the level
// is above the floor (its impulses' level is small beside the floor's). (Inline: the conditioner
// asks at every block.)
inline InputPath ChooseInputPath(const PathFacts& f) {
    if (f.impulsesLocked) {
        return InputPath::kImpulseClock;
    }
    if (!IsHeard(f)) {
        return InputPath::kSilent;
    }
    if (f.equalizerOn) {
        return f.inverseFixed ? InputPath::kLowPassInverse : InputPath::kEqualised;
    }
    return f.summing ? InputPath::kSummedSpikes : InputPath::kTrigger;
}

// The stages the samples go through on the way to the trigger, as the facts give them. The low
// band's filter runs on every path (it is off by itself where nothing lies under the band); the
// equaliser while it is on (the fit, or a low-pass's inverse), whatever the path, until the
// block that ends its input stops it; the spikes' sum while spikes are summed, under a locked
// impulse clock too (the clock reads the input itself; the sum is ready when it lets go).
struct PathStages {
    bool equalise = false;
    bool sum = false;
    bool operator==(const PathStages&) const = default;
};

inline PathStages StagesOf(const PathFacts& f) {
    return {.equalise = f.equalizerOn, .sum = f.summing};
}

// Inputs with a path of their own, on which the equaliser's fit never runs: spikes being summed,
// short impulses or an impulse train, and a line whose hum is being cancelled (its edges wander
// with what is left of the hum, which a fit cannot take away). The inverse of a low-pass is no
// fit, and goes on.
inline bool HasOwnPath(const PathFacts& f) {
    return f.summing || f.shortImpulses || f.impulseTrain || f.impulsesLocked || f.humCancelled;
}

// The path in words, as a report names it ("trigger", "summed spikes", ...).
const char* PathName(InputPath path);

}  // namespace orvane
