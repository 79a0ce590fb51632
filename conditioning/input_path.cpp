#include "input_path.h"

namespace orvane {

InputPath ChooseInputPath(const PathFacts& f) {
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

bool HasOwnPath(const PathFacts& f) {
    return f.summing || f.shortImpulses || f.impulseTrain || f.impulsesLocked || f.humCancelled;
}

const char* PathName(InputPath path) {
    switch (path) {
        case InputPath::kSilent:
            return "silent";
        case InputPath::kTrigger:
            return "trigger";
        case InputPath::kSummedSpikes:
            return "summed spikes";
        case InputPath::kImpulseClock:
            return "impulse clock";
        case InputPath::kEqualised:
            return "equalised";
        case InputPath::kLowPassInverse:
            return "low-pass inverse";
    }
    return "trigger";
}

}  // namespace orvane
