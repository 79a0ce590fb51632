// What was wrong with a signal, in words, from what the conditioner saw of it (its paths, the
// hum it cancelled, the input's peak, clipping and DC); a clean signal has none. A file's report
// adds what its frames say (see file_signal.h); the window says the likeliest cause while
// nothing decodes.
#pragma once

#include "signal_survey.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane {

// A trouble of the signal's, in words and figures: "mains_hum" with "hz", "quiet" with
// "peak_dbfs", ...
struct SignalCondition {
    std::string name;
    std::vector<std::pair<std::string, double>> figures;  // JSON name and value
    std::string text;                                     // as the Signal: line says it
};

std::vector<SignalCondition> SurveyConditions(const SignalSurvey& survey);

// Why an input that sounds (its last two seconds above the floor) gives no frame: "Mains hum
// 50 Hz over the signal", "Input too quiet: -52 dBFS", ..., else "No LTC on this input"; empty
// for an input that is silent.
std::string LikeliestCause(const SignalSurvey& recent);

}  // namespace orvane
