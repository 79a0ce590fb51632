#include "signal_status.h"

#include "sample_scan.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace orvane {

SyncInterval SyncIntervalMeasure(const std::uint8_t* lap, int captureBufferBytes,
                                 int sliceThreshold) {
    // No dead band here: every sample counts for one of the two levels, 1 above 132.
    const auto n = static_cast<std::size_t>(captureBufferBytes);
    if (n == 0) {
        return {};
    }
    // The lap starts anywhere in a run, so its first run is cut short and says nothing of the
    // cell it belongs to. Counted as a half cell, the end of a zero just before a sync word's
    // ones made a 24th short run one half cell early: a mark 20 samples early in one lap of
    // eight at some phases, enough to read 25 fps as 24. The count starts at the first change.
    int level = lap[0] > 132 ? 1 : 0;
    bool firstRun = true;
    int run = 0;
    int shortRuns = 0;
    int marks[2] = {0, 0};
    int found = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end =
            level ? scan::FirstAtOrBelow(lap, i, n, 132) : scan::FirstAtOrAbove(lap, i, n, 133);
        run += static_cast<int>(std::min<std::size_t>(end - i, 1 << 20));
        i = end;
        if (i == n) {
            break;
        }
        if (firstRun) {
            firstRun = false;
        } else if (run > sliceThreshold) {
            shortRuns = 0;
        } else if (++shortRuns == 24) {
            marks[found++] = static_cast<int>(i);
            shortRuns = 0;
            if (found == 2) {
                break;
            }
        }
        level = 1 - level;
        run = 0;
        ++i;
    }
    SyncInterval result;
    result.syncMarkIndex = marks[0];
    if (marks[0] != 0 && marks[1] != 0) {
        result.frameLengthSamples = marks[1] - marks[0];
    }
    return result;
}

namespace {

// The standard frame rates in families: a family holds the rates less than 0.1 % apart, told
// apart only by the mean.
struct StandardRate {
    FrameRate rate;
    int family;
};
constexpr StandardRate kStandardRates[] = {{FrameRate::k23_976, 0},
                                           {FrameRate::k24, 0},
                                           {FrameRate::k25, 1},
                                           {FrameRate::k29_97, 2},
                                           {FrameRate::k30, 2}};
constexpr int kFamilies = 3;

int FamilyOfRate(FrameRate rate) {
    for (const StandardRate& r : kStandardRates) {
        if (r.rate == rate) {
            return r.family;
        }
    }
    return -1;
}

constexpr const char* kNoRate = "-";

// The frame period of `rate` at `samplingRate`, in thousandths of a sample.
std::int64_t PeriodMilli(const StandardRate& rate, int samplingRate) {
    const RateFraction exact = ExactRate(rate.rate);
    return static_cast<std::int64_t>(samplingRate) * exact.denominator * 1000 / exact.numerator;
}

}  // namespace

void FrameRateEstimate::SetSamplingRate(int samplingRate) {
    samplingRate_ = samplingRate > 0 ? samplingRate : 48000;
    intervalCount_ = 0;
    rejected_ = 0;
}

int FrameRateEstimate::FamilyOf(int interval) const {
    const std::int64_t milli = static_cast<std::int64_t>(interval) * 1000;
    for (const StandardRate& rate : kStandardRates) {
        const std::int64_t period = PeriodMilli(rate, samplingRate_);
        if (std::abs(milli - period) * 1000 <= period * kTolerancePerMille) {
            return rate.family;
        }
    }
    return -1;
}

std::optional<FrameRate> FrameRateEstimate::Decide() {
    std::array<int, kFamilies> members{};
    for (int family : families_) {
        ++members[static_cast<std::size_t>(family)];
    }
    const auto leading =
        static_cast<int>(std::max_element(members.begin(), members.end()) - members.begin());
    if (members[static_cast<std::size_t>(leading)] < kAgreeing) {
        return std::nullopt;
    }
    std::array<int, kIntervalsPerEstimate> own{};
    int n = 0;
    for (std::size_t i = 0; i < intervals_.size(); ++i) {
        if (families_[i] == leading) {
            own[static_cast<std::size_t>(n++)] = intervals_[i];
        }
    }
    // A sync word placed a half cell off moves its interval by 10 to 24 samples; the mean must
    // tell periods 2 samples apart, so a sixth at each end is left out.
    std::sort(own.begin(), own.begin() + n);
    const int cut = n / 6;
    std::int64_t sum = 0;
    for (int i = cut; i < n - cut; ++i) {
        sum += own[static_cast<std::size_t>(i)];
    }
    std::int64_t meanMilli = sum * 1000 / (n - 2 * cut);
    // Where the family's two periods lie less than a sample apart (23.976 and 24 fps below
    // 24000 Hz), a lap's interval cannot tell them apart: a lap holds a whole number of 24 fps
    // frames, so every lap measures the same interval, 667 samples at 16000 Hz, just between
    // 666.67 and 667.33. The laps' sync words, a lap apart over the thirty, give the period to
    // a hundredth of a sample.
    std::int64_t nearest = -1;
    for (const StandardRate& a : kStandardRates) {
        for (const StandardRate& b : kStandardRates) {
            if (a.family == leading && b.family == leading && a.rate != b.rate) {
                const std::int64_t apart =
                    std::abs(PeriodMilli(a, samplingRate_) - PeriodMilli(b, samplingRate_));
                nearest = nearest < 0 ? apart : std::min(nearest, apart);
            }
        }
    }
    const std::int64_t first = marks_.front();
    const std::int64_t span = marks_.back() - first;
    if (nearest >= 0 && nearest < 1000 && first > 0 && span > 0 && meanMilli > 0) {
        const std::int64_t frames = (span * 1000 + meanMilli / 2) / meanMilli;
        if (frames > 0) {
            meanMilli = span * 1000 / frames;
        }
    }
    std::optional<FrameRate> best;
    std::int64_t bestDistance = -1;
    for (const StandardRate& rate : kStandardRates) {
        const std::int64_t distance = std::abs(meanMilli - PeriodMilli(rate, samplingRate_));
        if (rate.family == leading && (bestDistance < 0 || distance < bestDistance)) {
            best = rate.rate;
            bestDistance = distance;
        }
    }
    return best;
}

bool FrameRateEstimate::SourceChanged(int family, const DecodedTimecode& tc) {
    if (!label_) {
        return false;
    }
    // A frame number beyond the rate's last, or another drop-frame flag, comes from another
    // source at once.
    if (tc.frames >= FramesPerSecond(*label_) || tc.dropFrameFlag != labelDropFrame_) {
        return true;
    }
    if (family < 0) {
        return false;  // no standard interval: says nothing either way
    }
    otherFamilyLaps_ = family == FamilyOfRate(*label_) ? 0 : otherFamilyLaps_ + 1;
    return otherFamilyLaps_ >= kOtherFamilyLaps;
}

FrameRateEstimate::Outcome FrameRateEstimate::Estimate(int frameLengthSamples,
                                                       const DecodedTimecode& tc,
                                                       std::int64_t markAt) {
    Outcome outcome;
    const int lapFamily = frameLengthSamples == 0 ? -1 : FamilyOf(frameLengthSamples);
    if (SourceChanged(lapFamily, tc)) {
        // The label goes back to no rate until thirty intervals of the new source agree; the
        // intervals gathered so far may be the old source's.
        label_.reset();
        otherFamilyLaps_ = 0;
        intervalCount_ = 0;
        outcome.cleared = true;
    }
    if (frameLengthSamples == 0) {
        // One lap without two sync words starts the average again.
        intervalCount_ = 0;
        return outcome;
    }
    if (lapFamily < 0) {
        ++rejected_;
        return outcome;
    }
    intervals_[static_cast<std::size_t>(intervalCount_)] = frameLengthSamples;
    families_[static_cast<std::size_t>(intervalCount_)] = lapFamily;
    marks_[static_cast<std::size_t>(intervalCount_)] = markAt;
    if (++intervalCount_ != kIntervalsPerEstimate) {
        return outcome;
    }
    intervalCount_ = 0;
    const std::optional<FrameRate> decided = Decide();
    if (!decided) {
        return outcome;  // the intervals disagree: the label keeps its rate
    }
    measured_ = decided;

    // Pulled-down rates counted without dropped frames run 0.1 % slow, so the internal clock's
    // seconds last 1 ms longer; drop-frame counting at a whole rate runs fast, 1 ms shorter.
    struct ClockStep {
        FrameRate rate;
        int msPerFrame;
        int driftWithoutDf;
        int driftWithDf;
    };
    static constexpr ClockStep kSteps[] = {{FrameRate::k23_976, 42, 1, 0},
                                           {FrameRate::k24, 42, 0, -1},
                                           {FrameRate::k25, 40, 0, -1},
                                           {FrameRate::k29_97, 34, 1, 0},
                                           {FrameRate::k30, 34, 0, -1}};
    const bool df = tc.dropFrameFlag != 0;
    msPerFrame_ = 34;  // any other rate: 34 ms frames, no drift
    driftStep_ = 0;
    for (const ClockStep& step : kSteps) {
        if (step.rate == *measured_) {
            msPerFrame_ = step.msPerFrame;
            driftStep_ = df ? step.driftWithDf : step.driftWithoutDf;
        }
    }

    // The label never pairs a rate with a drop-frame flag it cannot have: such a pair is two
    // sources at once (the flag of one, the intervals of the other) or a faulty generator.
    if (df && !CanDropFrames(*measured_)) {
        label_.reset();
    } else {
        label_ = measured_;
        labelDropFrame_ = tc.dropFrameFlag;
        otherFamilyLaps_ = 0;
    }
    outcome.decided = true;
    return outcome;
}

std::string RateLabelText(const std::optional<FrameRateEstimate::Label>& label) {
    return label ? RateText(label->rate) + (label->dropFrame ? " DF" : " NDF") : kNoRate;
}

}  // namespace orvane
