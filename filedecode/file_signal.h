// What was wrong with a file's signal, in words: what the conditioner saw of it over the whole
// file (see SurveyConditions) and what the report says (its dropouts, the rate against the
// standard ones). A clean signal has none.
#pragma once

#include "continuity_report.h"
#include "signal_conditions.h"

#include <vector>

namespace orvane {

std::vector<SignalCondition> SignalConditions(const SignalSurvey& survey,
                                              const ContinuityReport& report);

}  // namespace orvane
