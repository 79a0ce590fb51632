#include "file_signal.h"

#include "timecode.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace orvane {

std::vector<SignalCondition> SignalConditions(const SignalSurvey& s, const ContinuityReport& r) {
    std::vector<SignalCondition> out = SurveyConditions(s);
    std::int64_t dropouts = 0;
    for (const ReportEvent& e : r.events) {
        dropouts += e.kind == "dropout" ? 1 : 0;
    }
    if (dropouts > 0) {
        out.push_back({"dropouts",
                       {{"count", static_cast<double>(dropouts)}},
                       std::to_string(dropouts) + (dropouts == 1 ? " dropout" : " dropouts")});
    }
    // The rate against the nearest standard one: off by more than half a per cent, the speed.
    if (r.rate > 0) {
        double nearest = 0;
        for (const FrameRate rate : {FrameRate::k23_976, FrameRate::k24, FrameRate::k25,
                                     FrameRate::k29_97, FrameRate::k30}) {
            const RateFraction f = ExactRate(rate);
            const double fps = static_cast<double>(f.numerator) / f.denominator;
            if (nearest == 0 || std::abs(r.rate - fps) < std::abs(r.rate - nearest)) {
                nearest = fps;
            }
        }
        const double percent = 100 * (r.rate / nearest - 1);
        if (std::abs(percent) > 0.5) {
            char text[64];
            std::snprintf(text, sizeof text, "speed %.1f %% off %.2f fps", percent, nearest);
            out.push_back({"speed_off", {{"percent", percent}}, text});
        }
    }
    return out;
}

}  // namespace orvane
