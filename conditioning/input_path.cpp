#include "input_path.h"

namespace orvane {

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
