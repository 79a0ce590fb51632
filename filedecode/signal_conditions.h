// What was wrong with a file's signal, in words: read from what the conditioner saw of it over
// the whole file (its paths, the hum it cancelled, the input's peak, clipping and DC) and from
// the report (its dropouts, the rate against the standard ones). A clean signal has none.
#pragma once

#include "continuity_report.h"
#include "signal_survey.h"

#include <vector>

namespace orvane {

std::vector<SignalCondition> SignalConditions(const SignalSurvey& survey,
                                              const ContinuityReport& report);

}  // namespace orvane
