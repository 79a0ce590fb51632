#include "signal_conditioner.h"

#include "capture_sizes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace orvane {

SignalConditioner::SignalConditioner(int samplingRate, const ConditionerKernels& kernels)
    : kernels_(kernels), samplingRate_(samplingRate), lowBand_(samplingRate), shape_(samplingRate) {
    SetSliceThreshold(StartingSliceThreshold(samplingRate));
    half_ = wantedHalf_;
    x_.resize(kCapacity);
    raw_.assign(kCapacity, 0);
    // Silence before the first sample, for the first windows.
    std::fill_n(x_.begin(), kHalfSpan + 1, 0);
    xEnd_ = kHalfSpan + 1;
    base_ = -(kHalfSpan + 1);
    ys_.assign(kTail + 16 * kBlock, 0);
}

void SignalConditioner::SetSliceThreshold(int threshold) {
    // A threshold of three quarters of a cell gives a filter of 0.75 half cells, 2 x (T / 4) + 1
    // samples: 9 at 25 fps and 48000 Hz, 19 at 96000 Hz, 3 at three times the speed. Shorter
    // than the half cell, so a half-cell symbol still reaches its full level in the middle;
    // at 0 dB SNR, 9 samples read about a tenth more frames than 7 and a fifth more than 13.
    wantedHalf_ = std::clamp(threshold / 4, 0, kHalfSpan - 1);
    edges_.SetSliceThreshold(threshold);
    integrator_.SetThreshold(threshold);
    threshold_ = threshold;
    // The cell the threshold stands for. Where a cell is a few samples (the slicer opened at a
    // threshold of 3 or less) the slicer puts its threshold at three quarters of the cell less
    // the level's first sample, rounded down, so the cell is 4/3 (T + 1.5); 4/3 T there made the
    // low band's filters cut into the signal (at 9600 Hz and 24 fps, 184 frames of 480).
    const bool few = FewSamplesPerCell(samplingRate_);
    const double cell = few ? (threshold + 1.5) * 4.0 / 3.0 : threshold * 4.0 / 3.0;
    // At a threshold of 1 (cells of three or four samples) the low band's filters are left as
    // they were: set, they cost copies resampled to 6000 Hz a fiftieth of their frames (469
    // against 478 of 480 at 24 fps); the cell a threshold of 1 stood for before (1.33 samples)
    // was one the filters take no notice of.
    if (!few || threshold > 1) {
        lowBand_.SetCell(cell);
    }
    equalizer_.SetCell(cell);
}

std::size_t SignalConditioner::Process(const std::int16_t* in, std::size_t count,
                                       std::uint8_t* out) {
    return Run(in, count, out);
}

std::size_t SignalConditioner::Process(const float* in, std::size_t count, std::uint8_t* out) {
    return Run(in, count, out);
}

namespace {
constexpr std::size_t kFlatSamples = 64;
}  // namespace

template <typename Sample>
std::size_t SignalConditioner::Run(const Sample* in, std::size_t count, std::uint8_t* out) {
    std::size_t written = 0;
    while (count > 0) {
        // A block at a time: the DC and level statistics follow per block.
        const std::size_t n = std::min(count, dc_.Room());
        // The buffer has room for a block past what is kept (see the end of Condition).
        std::int32_t* x = x_.data() + xEnd_;
        std::int64_t sum = 0;
        if (!measuredAhead_) {
            // The measures and the samples after DC removal in one pass (the front follows the
            // same DC from the same samples).
            sum = front_.TakeInto(in, n, x, measures_);
        } else if constexpr (std::is_same_v<Sample, std::int16_t>) {
            sum = kernels_.subtractDc(in, n, dc_.Dc(), x);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t v = WideSample(in[i]);
                sum += v;
                x[i] = v - dc_.Dc();
            }
        }
        // A flat input (digital silence, a muted channel) longer than any cell is no level,
        // whatever the DC followed before it: the DC of the signal's last blocks, taken from the
        // silence, read as a level that held the last cell on into it, and in reverse play that
        // cell completes the frame. (A clean square wave holds a value for a cell, 50 samples at
        // most.)
        if (n > kFlatSamples &&
            std::all_of(in + 1, in + n, [v = in[0]](Sample s) { return s == v; })) {
            std::fill(x, x + n, 0);
        }
        // The stages the last block's facts give, in order, with what is measured between them.
        const PathStages stages = StagesOf(Facts());
        lowBand_.Process(x, n);
        noise_.Run(x, n);
        if (lowPass_ == LowPassJudgement::kTaking) {
            const std::size_t room = stretchWanted_ - stretch_.size();
            stretch_.insert(stretch_.end(), x, x + std::min(n, room));
        }
        if (stages.equalise) {
            equalizer_.Process(x, n);
        }
        xEnd_ += n;
        KeepRaw(n, stages.sum);
        if (stages.sum) {
            integrator_.Process(x, n);
            summedTo_ = samplesIn_ + static_cast<std::int64_t>(n);
        }
        samplesIn_ += static_cast<std::int64_t>(n);
        if (dc_.Add(sum, n) && measuresRead_ < measures_.size()) {
            FollowBlock(measures_[measuresRead_++]);
            // The measures used go when all are used or they are half of those kept (a file's
            // reader hands over a thousand at a time).
            if (measuresRead_ == measures_.size()) {
                measures_.clear();
                measuresRead_ = 0;
            } else if (measuresRead_ >= 64 && 2 * measuresRead_ >= measures_.size()) {
                measures_.erase(measures_.begin(),
                                measures_.begin() + static_cast<std::ptrdiff_t>(measuresRead_));
                measuresRead_ = 0;
            }
        }
        in += n;
        count -= n;
        // Every sample whose window is complete is filtered and decided.
        // (The equaliser's output stands Lag() samples behind its input.)
        const std::int64_t ready = samplesIn_ - kHalfSpan - StagesLatency();
        if (ready > centre_) {
            Condition(static_cast<std::size_t>(ready - centre_));
        }
        written += output_.Emit(centre_ - kPlacement, out != nullptr ? out + written : nullptr);
    }
    return written;
}

// Keeps the input's last `n` samples (just taken into x_) as they are, while x_ holds or is about
// to hold summed samples; the rest of the time x_ is the input, and copying it cost a twentieth
// of the conditioning.
void SignalConditioner::KeepRaw(std::size_t n, bool summing) {
    const bool wanted = summing || summedTo_ > base_;
    if (wanted && !keepingRaw_) {
        std::copy_n(x_.data(), xEnd_, raw_.data());
    } else if (wanted) {
        std::copy_n(x_.data() + xEnd_ - n, n, raw_.data() + xEnd_ - n);
    }
    keepingRaw_ = wanted;
}

// The input's kind, and the classifier's verdict, at the end of each block of input.
void SignalConditioner::FollowBlock(const InputBlockMeasures& block) {
    verdict_ = block.verdict;
    lowBand_.EndBlock(block.squareSum);
    const bool filteredLow = level_.PeakLevel() < 3 * level_.MeanAbs();
    bool summingChanged = kind_.FollowBlock(block, kBlock, filteredLow);
    JudgeLowPass(block);
    if (equalizer_.Fixed()) {
        // A line low-passed near the bit rate, being undone: the ones' half cells, small beside
        // the zeros' runs in the input, look like spikes resting on the baseline (at the sync
        // word's twelve ones the input's crest factor passed the spikes'), which they are not.
        summingChanged |= kind_.NotSpikes();
        verdict_.returnsToBaseline = false;
        verdict_.impulseTrain = false;
    }
    if (summingChanged) {
        integrator_.Reset();
    }
    FollowEqualizer(block);
    const PathFacts facts = Facts();
    // The noise is judged on cells of 12 samples and more (a threshold of 9): on shorter ones the
    // edges, and the ringing of a lossy copy's, fill the half cells (an MP3 copy of a clean line
    // at 22050 Hz and 30 fps read as noise at 8 dB).
    survey_.Add(facts, ChooseInputPath(facts), block.peak, dc_.Dc(), lowBand_.HumHz(),
                verdict_.returnsToBaseline, lowBand_.On(), lowBand_.LowShare(), lowBand_.HumShare(),
                threshold_ >= 9 ? noise_.Block() : nullptr);
    noise_.NextBlock();
    // The peak of the last two seconds, for a window that says why nothing decodes now: the
    // peaks of eight quarter seconds, the oldest dropped as a new one begins (a block is some
    // tens of samples: a maximum over all of them, every block, cost a fifth of the decoding).
    quarterPeaks_[0] = std::max(quarterPeaks_[0], block.peak);
    quarterSamples_ += kBlock;
    if (quarterSamples_ >= samplingRate_ / 4) {
        quarterSamples_ = 0;
        std::rotate(quarterPeaks_.rbegin(), quarterPeaks_.rbegin() + 1, quarterPeaks_.rend());
        quarterPeaks_[0] = 0;
    }
    survey_.recentPeak = *std::max_element(quarterPeaks_.begin(), quarterPeaks_.end());
}

// The inverse runs where the fit would: its longest filter must fit the equaliser's.
static_assert(low_pass_inverse::kReach + 1 <= BlindEqualizer::kMaxTaps);

// Once the signal has run a block, its next stretch is taken; a line whose mean frequency over
// them lies well under the bit rate (low-passed near it) gets the inverse that makes the stretch
// far more nearly two levels, fixed, from then on (see low_pass_inverse). If its edges then keep
// falling off the clock, the fit takes over (see FollowEqualizer). The slicer's cell is not
// waited for: on such a line the trigger misses the ones, the runs it measures are not the
// cells, and it may never settle (waiting for it, five of fourteen low-passed variations read
// nothing).
void SignalConditioner::JudgeLowPass(const InputBlockMeasures& block) {
    // Forty cells at 24 fps (1000 samples at 48000 Hz), after a block: a line at 0.7 of the bit
    // rate at 30 fps is read from its second frame on. Over 32 cells the pick was less sure (a
    // 30 fps line got an inverse that read a tenth fewer frames); after two blocks the 30 fps
    // line lost its second frame too.
    constexpr double kStretchCells = 40;
    if (!active_) {
        lowPass_ = LowPassJudgement::kWaiting;
        return;
    }
    switch (lowPass_) {
        case LowPassJudgement::kWaiting:
            activeSquares_ = static_cast<double>(block.squareSum);
            activeLags_ = static_cast<double>(block.lagSum);
            if (equalizer_.On()) {
                lowPass_ = LowPassJudgement::kJudged;
                return;
            }
            stretchWanted_ =
                static_cast<std::size_t>(std::lround(kStretchCells * samplingRate_ / (80 * 24))) +
                static_cast<std::size_t>(low_pass_inverse::kReach);
            stretch_.clear();
            stretch_.reserve(stretchWanted_);
            lowPass_ = LowPassJudgement::kTaking;
            return;
        case LowPassJudgement::kTaking: {
            if (stretch_.size() < stretchWanted_) {
                return;
            }
            lowPass_ = LowPassJudgement::kJudged;
            std::vector<std::int32_t> stretch = std::exchange(stretch_, {});
            if (equalizer_.On() || xEnd_ < static_cast<std::size_t>(BlindEqualizer::kMaxTaps)) {
                return;
            }
            // The mean frequency over the block and the stretch.
            for (std::size_t i = 1; i < stretch.size(); ++i) {
                activeSquares_ += static_cast<double>(stretch[i]) * stretch[i];
                activeLags_ += static_cast<double>(stretch[i]) * stretch[i - 1];
            }
            const double meanHz =
                low_pass_inverse::MeanFrequency(activeSquares_, activeLags_) * samplingRate_;
            if (meanHz >= low_pass_inverse::kLowMeanFrequencyHz ||
                meanHz <= low_pass_inverse::kLowestMeanFrequencyHz) {
                return;
            }
            const auto reach = static_cast<std::size_t>(low_pass_inverse::kReach);
            // (some 10 to 30 ms once, at the start of such a line)
            if (auto inverse = low_pass_inverse::Pick(stretch.data() + reach,
                                                      stretch.size() - reach, samplingRate_)) {
                survey_.cutoffHz = inverse->cutoffHz;
                equalizer_.StartFixed(x_.data() + xEnd_, std::move(inverse->weights));
                ForgetTrouble();
            }
            return;
        }
        case LowPassJudgement::kJudged:
            return;
    }
}

void SignalConditioner::ForgetTrouble() {
    troubled_ = {};
    troubledSamples_ = 0;
    troubledQuarters_ = 0;
}

// A line whose edges mostly fall off the cell clock is equalised while it is so bent: in two
// quarters of a second of signal in a row, more than two in five of its edges were off the clock,
// dropped or lost (a clean line none, lines through two-pole filters at 300 and 3000 Hz or an
// overdriven capture up to a third, and they read as they are; noise at 0 dB, pink noise at 6 dB
// and lines filtered near the bit rate 0.41 to 0.72, which the trigger alone reads badly or not at
// all). Never a camera's impulses or a high-pass's spikes, which have paths of their own, hiss, or
// a line whose mains hum is being cancelled (its edges wander with what is left of the hum, which
// the equaliser cannot take away: at 6 dB it lost a frame in thirty).
// Neither the fit nor an inverse outlasts the input it was started for: once a quarter second of
// the input itself is two levels (see InputShape: the line is clean again, as after another
// signal played over it for a while), it stops, and starts again only if the edges fall off the
// clock anew. A fit to two signals at once made one of twice the bit rate, and the slicer's
// threshold followed it, so that the clean line after them read nothing.
void SignalConditioner::FollowEqualizer(const InputBlockMeasures& block) {
    const EdgeRegularizer::EdgeCounts counts = edges_.TakeEdgeCounts();
    // The block's facts, as the path is chosen from them.
    const PathFacts facts = Facts();
    const bool ownPath = HasOwnPath(facts);
    const bool inverse = facts.inverseFixed;
    const bool judged = active_ ? shape_.Add(block, kBlock) : (shape_.Reset(), false);
    if (facts.equalizerOn) {
        if (!active_ || (ownPath && !inverse)) {
            equalizer_.Stop();
            return;
        }
        if (judged && shape_.TwoLevels()) {
            equalizer_.Stop();
            ForgetTrouble();
            return;
        }
        if (!inverse) {
            return;
        }
    }
    if (!active_ || (ownPath && !inverse) || facts.white) {
        ForgetTrouble();
        return;
    }
    troubled_.edges += counts.edges;
    troubled_.off += counts.off;
    troubledSamples_ += kBlock;
    if (4 * troubledSamples_ < samplingRate_) {
        return;
    }
    // Behind the inverse of a low-pass, more than three in five: a line it reads keeps more of
    // its edges on the clock than that (lines at 0.7 of the bit rate 0.23 to 0.49 off it, the
    // inverse's phase not quite the line's), a band-pass behind the inverse of its low-pass
    // alone 0.66 to 0.74.
    const int share = inverse ? 3 : 2;
    troubledQuarters_ = troubled_.off * 5 > troubled_.edges * share ? troubledQuarters_ + 1 : 0;
    if (troubledQuarters_ >= 2 && inverse) {
        // The inverse did not make the line's edges keep the clock (some other filter bent
        // it): the fit takes over, as for any line that does not.
        equalizer_.Refit();
    } else if (troubledQuarters_ >= 2 && !FewSamplesPerCell(samplingRate_) &&
               xEnd_ >= static_cast<std::size_t>(BlindEqualizer::kMaxTaps)) {
        // (x_ holds far more than the filter's length before its end once a signal has run
        // this long; the check keeps the seed within it whatever the rate.) Where a cell is a
        // few samples the edges never settle on a clock (they are whole samples apart, and
        // each counts as off it): clean lines resampled to 11025 Hz were fitted, and lost a
        // twentieth of their frames.
        equalizer_.Start(x_.data() + xEnd_);
    }
    troubled_ = {};
    troubledSamples_ = 0;
}

PathFacts SignalConditioner::Facts() const {
    PathFacts f;
    f.aboveFloor = aboveFloor_;
    f.white = kind_.White();
    f.summing = kind_.Summing();
    f.shortImpulses = kind_.ShortImpulses();
    f.impulseTrain = verdict_.impulseTrain;
    f.impulsesLocked = impulses_.Locked();
    f.equalizerOn = equalizer_.On();
    f.inverseFixed = equalizer_.Fixed();
    f.humCancelled = lowBand_.HumOn();
    return f;
}

std::size_t SignalConditioner::Finish(std::uint8_t* out) {
    // The equaliser's last outputs, from silence after the end; the filter looks past the end
    // into silence.
    if (equalizer_.On()) {
        const auto lag = static_cast<std::size_t>(equalizer_.Lag());
        std::fill_n(x_.begin() + static_cast<std::ptrdiff_t>(xEnd_), lag, 0);
        equalizer_.Process(x_.data() + xEnd_, lag);
    }
    std::fill_n(x_.begin() + static_cast<std::ptrdiff_t>(xEnd_), kHalfSpan, 0);
    if (keepingRaw_) {
        std::fill_n(raw_.begin() + static_cast<std::ptrdiff_t>(xEnd_), kHalfSpan, 0);
    }
    const std::int64_t end = samplesIn_;
    if (end > centre_) {
        Condition(static_cast<std::size_t>(end - centre_));
    }
    return output_.Emit(end, out);
}

void SignalConditioner::Condition(std::size_t centres) {
    while (centres > 0) {
        const std::size_t n = std::min(centres, level_.Room());
        const std::int32_t* x = x_.data() + (centre_ - base_);  // x[0] is the centre
        // Until the slicer's threshold fits the cells seen, the filter stays short: a filter
        // sized for the wrong cell (far faster or slower play than the rate suggests) would
        // smear the runs the slicer needs to find the cell.
        const int wanted = edges_.Settled() ? wantedHalf_ : std::min(wantedHalf_, 1);
        if (half_ != wanted && level_.BlockStart()) {
            half_ = wanted;
        }
        const int h = half_;
        // Pass 1: the filtered signal, as sums over 2h + 1 samples, and its level.
        // The filtered blocks follow each other in ys_, so an edge can look back into the one
        // before; at the end of ys_ the last kTail samples move to its start.
        if (yAt_ + kBlock > ys_.size()) {
            std::copy(ys_.begin() + static_cast<std::ptrdiff_t>(yAt_ - kTail),
                      ys_.begin() + static_cast<std::ptrdiff_t>(yAt_), ys_.begin());
            yAt_ = kTail;
        }
        std::int32_t* y = ys_.data() + yAt_;
        const ConditionerKernels::Level blockLevel = kernels_.movingSum(x, h, n, y);
        const std::int32_t peak = blockLevel.peak;
        const std::int64_t hystBefore = level_.Hysteresis();
        level_.Add(blockLevel, n, verdict_);
        aboveFloor_ = level_.MeanAbs() >= std::int64_t{kFloor} * (2 * h + 1);
        const PathFacts facts = Facts();
        const bool active = IsHeard(facts);
        // On the impulse clock's path (a locked clock, see ChooseInputPath) the changes are the
        // clock's, not the trigger's.
        const bool following = facts.impulsesLocked;
        const bool becameActive = active && !active_ && !following;
        if (active != active_ && !following) {
            // Going quiet, the output is silence at once; coming back, it stays silent until
            // the first edge, so the signal starts where its first level change is.
            active_ = active;
            if (!active) {
                edges_.Silence(centre_);
            }
            edges_.ForgetEdges();
        }
        // Pass 2: the Schmitt trigger; a change goes no further back than a filter's length,
        // where nothing has been emitted yet.
        // The end of a dropout: the level followed rises at once, and the part of the block
        // before the rise would be judged by the louder part's hysteresis. Where the level fell
        // to the dropout or the edges were clean (not where a signal starts), a block whose
        // hysteresis more than doubles keeps the one before; a dropout is then over.
        const bool rose = active_ && !becameActive && (inDropout_ || edges_.Steady()) &&
                          level_.Hysteresis() > 2 * hystBefore;
        inDropout_ = inDropout_ && !rose && active;
        const auto trigger = [](std::int64_t h) {
            return static_cast<std::int32_t>(std::min<std::int64_t>(h, INT32_MAX));
        };
        auto hyst = trigger(rose ? hystBefore : level_.Hysteresis());
        const std::int64_t oldest = centre_ - kPlacement;
        const std::ptrdiff_t reach = 2 * h + 2;
        std::ptrdiff_t offset = 0;     // of the samples the trigger runs over, in this block
        std::ptrdiff_t lastFlip = -1;  // the crossing of the trigger's last change in this block
        auto flip = [&](const SchmittTrigger::Flip& f) {
            edges_.Edge(std::max({centre_ + offset + f.start, oldest + offset + f.crossing,
                                  output_.Emitted()}),
                        f.level);
            lastFlip = offset + f.crossing;
        };
        if (becameActive) {
            // A signal that starts late in a block leaves that block's level below the floor:
            // its first changes are looked for there too, back to what has been emitted.
            const auto back = static_cast<std::ptrdiff_t>(
                std::min<std::int64_t>({kTail - reach, centre_ - output_.Emitted(),
                                        static_cast<std::int64_t>(yAt_) - reach}));
            trigger_.RunBack(y, -back, hyst, h, flip);
        }
        // While inactive the trigger does not fire.
        if (active && !following) {
            trigger_.Run(y, n, hyst, h, flip);
            if (FellBelowTrigger(y, lastFlip + 1, n, hyst)) {
                inDropout_ = true;
                // The rest of the block is taken again with the lower level's hysteresis: none
                // of it has been emitted (the output goes only up to kPlacement before it).
                hyst = trigger(level_.Hysteresis());
                offset = lastFlip + 1;
                trigger_.Run(y + offset, n - static_cast<std::size_t>(offset), hyst, h, flip);
            }
        }
        // Near zero for longer than any cell: the signal has ended, and its last cell with it.
        // Silence starts after the last sample beyond half the hysteresis.
        const std::int32_t still = hyst / 2;
        // (A block whose largest |y| is within it has no such sample: silence skips the search.)
        for (std::ptrdiff_t m = peak > still ? static_cast<std::ptrdiff_t>(n) - 1 : -1; m >= 0;
             --m) {
            if (y[m] > still || y[m] < -still) {
                quietSince_ = centre_ + m + 1;
                break;
            }
        }
        const std::int64_t end = centre_ + static_cast<std::int64_t>(n);
        if (!following && !edges_.Silent() && quietSince_ >= 0 &&
            end - quietSince_ > edges_.MaxRun()) {
            edges_.Silence(std::max(quietSince_, output_.Emitted()));
        }
        // Silent for two frames' length (160 cells): the signal that comes back may start at
        // either level, and its first cell begins with the first crossing either way (the
        // trigger kept the level before the gap, and a signal coming back at it lost its first
        // cell, and with it the first frame after every gap). A dropout is shorter, and goes on
        // from the level it had.
        if (!following && edges_.Silent() && quietSince_ >= 0 &&
            end - quietSince_ > std::int64_t{160} * threshold_ * 4 / 3) {
            trigger_.Forget();
        }
        // The clock reads the impulses themselves, not their sum.
        const ImpulseClock::Samples input{keepingRaw_ ? raw_.data() : x_.data(), base_};
        if (!following && active && (kind_.ShortImpulses() || kind_.Summing()) &&
            verdict_.impulseTrain) {
            if (impulses_.Search(input, centre_, centre_ + static_cast<std::int64_t>(n),
                                 kind_.Summing())) {
                // The trigger's changes from half a cell before the chain's last impulse on
                // are taken back: the clock's replace them.
                const ImpulseClock::Change last = impulses_.Last();
                edges_.TakeBackFrom(std::max(
                    last.at - static_cast<std::int64_t>(std::lround(impulses_.HalfCell() / 2)),
                    output_.Emitted()));
                if (edges_.Silent() || edges_.Level() != last.level) {
                    ClockEdge(last);
                }
            }
        } else if (!following) {
            impulses_.Reset();
        }
        if (impulses_.Locked()) {
            FollowImpulses(input);
            if (impulses_.Locked() && !verdict_.impulseTrain) {
                // No longer an impulse train (another kind of signal followed without a pause):
                // the trigger takes over from the last change decided.
                impulses_.Reset();
                edges_.Silence(std::max(output_.LastQueued() + 1, output_.Emitted()));
            }
        }
        yAt_ += n;
        centre_ += static_cast<std::int64_t>(n);
        centres -= n;
    }
    // Keep what the next window, and the impulse clock, reach back to.
    const std::int64_t keep = centre_ - kHalfSpan - 1 - ImpulseClock::kReach;
    if (keep - base_ > 8192) {
        const auto drop = static_cast<std::size_t>(keep - base_);
        std::copy(x_.begin() + static_cast<std::ptrdiff_t>(drop),
                  x_.begin() + static_cast<std::ptrdiff_t>(xEnd_), x_.begin());
        if (keepingRaw_) {
            std::copy(raw_.begin() + static_cast<std::ptrdiff_t>(drop),
                      raw_.begin() + static_cast<std::ptrdiff_t>(xEnd_), raw_.begin());
        }
        xEnd_ -= drop;
        base_ = keep;
    }
}

// A tape's dropout: the signal goes on a good deal lower than the level followed, whose
// hysteresis (falling by an eighth at each part of a block) it no longer reaches, and the output
// would go silent for some hundreds of samples. Where the edges were clean until then (see
// EdgeRegularizer::Steady: noise that moves or adds edges rules it out), the trigger has not
// changed for longer than any run, and the last run's length of the filtered signal is below the
// hysteresis, above the floor and still square (its mean magnitude at least 0.6 of its peak:
// a clean signal 20 dB down measured 0.6 to 0.75 there, filtered hiss about 0.45, spikes far
// less), the level falls to it at once. A signal that ends, into silence or hiss, fails the
// last two.
bool SignalConditioner::FellBelowTrigger(const std::int32_t* y, std::ptrdiff_t from, std::size_t n,
                                         std::int32_t hysteresis) {
    const auto to = static_cast<std::ptrdiff_t>(n);
    if (to - from <= edges_.MaxRun() || !edges_.Steady()) {
        return false;
    }
    // (Measured over the last run's length: the start may be the dropout's ramp.)
    from = to - edges_.MaxRun();
    std::int64_t sum = 0;
    std::int32_t peak = 0;
    for (std::ptrdiff_t i = from; i < to; ++i) {
        const std::int32_t a = y[i] < 0 ? -y[i] : y[i];
        sum += a;
        peak = std::max(peak, a);
    }
    const std::int64_t count = to - from;
    const std::int64_t floor = std::int64_t{kFloor} * (2 * half_ + 1);
    if (peak >= hysteresis || sum < floor * count || sum * 5 < std::int64_t{peak} * 3 * count) {
        return false;
    }
    level_.FallTo(sum / count, peak, verdict_);
    return level_.Hysteresis() < hysteresis;
}

// The impulse clock decides the changes its readings reach; where it lets go, the signal ended.
void SignalConditioner::FollowImpulses(const ImpulseClock::Samples& input) {
    std::array<ImpulseClock::Change, 64> changes;
    for (;;) {
        const std::size_t n = impulses_.Follow(input, samplesIn_, changes.data(), changes.size());
        for (std::size_t k = 0; k < n; ++k) {
            ClockEdge(changes[k]);
        }
        if (n + 1 < changes.size()) {
            break;
        }
    }
    if (!impulses_.Locked()) {
        edges_.Silence(std::max(impulses_.LostAt(), output_.Emitted()));
        impulses_.Reset();
    }
}

// A change the impulse clock decided, after every change queued and emitted.
void SignalConditioner::ClockEdge(const ImpulseClock::Change& change) {
    edges_.Edge(std::max({change.at, output_.Emitted(), output_.LastQueued() + 1}), change.level);
}

}  // namespace orvane
