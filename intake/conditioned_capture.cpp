#include "conditioned_capture.h"

#include "capture_sizes.h"
#include "signal_conditioner.h"
#include "whole_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace orvane {

namespace {

// A windowed-sinc low-pass for the rate reduction: 8 x factor + 1 taps (Blackman window), cut
// off at 0.45 of the reduced rate, so the reduced rate's band edge sees over 70 dB less.
std::vector<float> AntiAliasTaps(int factor) {
    const int n = 8 * factor + 1;
    std::vector<float> taps(static_cast<std::size_t>(n));
    const double cutoff = 0.45 / factor;  // of the input rate
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double m = i - (n - 1) / 2.0;
        const double sinc =
            m == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)) +
                         0.08 * std::cos(4 * std::numbers::pi * i / (n - 1));
        taps[static_cast<std::size_t>(i)] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (float& t : taps) {
        t = static_cast<float>(t / sum);
    }
    return taps;
}

// Scales frame positions from the reduced rate back to input samples. Reduced sample k is
// taken when input sample (k + 1) x factor - 1 arrives, from a filter centred 4 x factor samples
// before it.
struct ScaledListener final : FrameListener {
    FrameListener* next = nullptr;
    int factor = 1;
    void OnFrame(const LtcFrame& frame) override {
        if (next != nullptr) {
            const std::int64_t offset = factor - 1 - 4 * factor;
            LtcFrame atInputRate = frame;
            atInputRate.firstSample =
                std::max<std::int64_t>(0, frame.firstSample * factor + offset);
            atInputRate.lastSample =
                std::max<std::int64_t>(0, frame.lastSample * factor + offset + factor - 1);
            next->OnFrame(atInputRate);
        }
    }
};

// Scales frame positions from the held rate back to input samples: held sample j repeats input
// sample j / factor.
struct HeldListener final : FrameListener {
    FrameListener* next = nullptr;
    int factor = 1;
    void OnFrame(const LtcFrame& frame) override {
        if (next != nullptr) {
            LtcFrame atInputRate = frame;
            atInputRate.firstSample = frame.firstSample / factor;
            atInputRate.lastSample = frame.lastSample / factor;
            next->OnFrame(atInputRate);
        }
    }
};

}  // namespace

// A copy of the decoder's slicer that decides no bits, fed the conditioned samples as the
// decoder is: a quarter of the capture buffer at a time. Its threshold at the last quarter
// boundary passed is the decoder's slicer's whenever the conditioning asks for it.
class ThresholdFollower {
  public:
    explicit ThresholdFollower(int rate)
        : quarter_(static_cast<std::size_t>(CaptureBufferBytes(rate) / 4)),
          atBoundary_(StartingSliceThreshold(rate)) {
        slicer_.SetThreshold(atBoundary_);
    }
    int Threshold() const { return atBoundary_; }
    // Follows the conditioned samples, as the runs the conditioning wrote them in.
    void Follow(const LevelChangeQueue::Run* runs, std::size_t n) {
        std::size_t first = 0;  // the runs from here on are not followed yet
        std::size_t room = quarter_ - inQuarter_;
        for (std::size_t k = 0; k < n; ++k) {
            if (runs[k].count < room) {
                room -= runs[k].count;
                continue;
            }
            // Run k reaches a boundary: the slicer up to it, then the rest of the run.
            slicer_.SliceRuns(runs + first, k - first);
            std::size_t left = runs[k].count;
            while (left >= room) {
                Part(runs[k].value, room);
                atBoundary_ = slicer_.Threshold();
                left -= room;
                room = quarter_;
            }
            Part(runs[k].value, left);
            room -= left;
            first = k + 1;
        }
        slicer_.SliceRuns(runs + first, n - first);
        inQuarter_ = quarter_ - room;
    }

  private:
    void Part(std::uint8_t value, std::size_t count) {
        const LevelChangeQueue::Run part{value, static_cast<std::uint32_t>(count)};
        slicer_.SliceRuns(&part, 1);
    }

    BitSlicer slicer_;
    std::size_t quarter_;
    std::size_t inQuarter_ = 0;  // samples followed since the last boundary
    int atBoundary_;
};

struct ConditionedCapture::Impl {
    Impl(LtcReader& decoder, int rate) : feeder(decoder, rate), conditioner(rate), follower(rate) {}
    QuarterFeeder feeder;
    SignalConditioner conditioner;
    ThresholdFollower follower;
    bool apart = false;
    // Apart: the runs conditioned and not taken yet, the first `followed` of them followed.
    std::vector<LevelChangeQueue::Run> runs;
    std::size_t followed = 0;
    std::vector<std::uint8_t> decoding;  // the decoding side's: runs written out as samples
    std::vector<float> taps;
    std::vector<float> history;  // the last taps.size() - 1 input samples, for the filter
    std::int64_t phase = 0;      // input samples since the last kept one
    std::vector<float> reduced;
    std::vector<std::uint8_t> out;
    ScaledListener listener;
    HeldListener held;
    // Input short of a whole block, waiting for the next read (one of the two, by the type).
    std::vector<std::int16_t> pendingWide;
    std::vector<float> pendingFloats;
    // A block with each sample held, below 6000 Hz.
    std::vector<std::int16_t> heldWide;
    std::vector<float> heldFloats;
};

ConditionedCapture::ConditionedCapture(LtcReader& decoder, int samplingRate)
    : decoder_(decoder),
      factor_(std::max(1, (samplingRate + 95999) / 96000)),
      hold_(HoldFactor(samplingRate)),
      block_(static_cast<std::size_t>(std::max(1, CaptureBlockSamples(samplingRate)))),
      impl_(std::make_unique<Impl>(decoder, samplingRate / factor_ * hold_)) {
    // A file is listed after the fact: a frame misread between two read may be listed from them.
    decoder_.SetBridging(true);
    if (factor_ > 1) {
        impl_->taps = AntiAliasTaps(factor_);
        impl_->history.assign(impl_->taps.size() - 1, 0.0f);
        impl_->listener.factor = factor_;
    }
    impl_->held.factor = hold_;
}

ConditionedCapture::~ConditionedCapture() = default;

void ConditionedCapture::SetFrameListener(FrameListener* listener) {
    if (factor_ > 1) {
        impl_->listener.next = listener;
        decoder_.SetFrameListener(&impl_->listener);
    } else if (hold_ > 1) {
        impl_->held.next = listener;
        decoder_.SetFrameListener(&impl_->held);
    } else {
        decoder_.SetFrameListener(listener);
    }
}

const SignalSurvey& ConditionedCapture::Survey() const {
    return impl_->conditioner.Survey();
}

bool ConditionedCapture::MeasureAhead() {
    const bool ahead = factor_ == 1 && hold_ == 1;
    if (ahead) {
        impl_->conditioner.MeasureAhead();
    }
    return ahead;
}

void ConditionedCapture::AddMeasures(const InputBlockMeasures* measures, std::size_t n) {
    impl_->conditioner.AddMeasures(measures, n);
}

void ConditionedCapture::Feed(const std::int16_t* samples, std::size_t count) {
    Condition(samples, count);
}

void ConditionedCapture::Feed(const float* samples, std::size_t count) {
    Condition(samples, count);
}

template <typename Sample>
void ConditionedCapture::Condition(const Sample* samples, std::size_t count) {
    // In whole blocks as a capture device delivers them, the slicer's threshold told before
    // each, so a file decodes as a live capture of it does (a short file ran on the starting
    // threshold), whatever the size of the reads: the conditioning's level statistics are
    // taken per block too.
    InWholeBlocks(Pending<Sample>(), block_, samples, count,
                  [this](const Sample* block, std::size_t n) { ConditionBlock(block, n); });
}

template <typename Sample>
std::vector<Sample>& ConditionedCapture::Pending() {
    if constexpr (std::is_same_v<Sample, float>) {
        return impl_->pendingFloats;
    } else {
        return impl_->pendingWide;
    }
}

template <typename Sample>
std::vector<Sample>& ConditionedCapture::Held() {
    if constexpr (std::is_same_v<Sample, float>) {
        return impl_->heldFloats;
    } else {
        return impl_->heldWide;
    }
}

template <typename Sample>
void ConditionedCapture::ConditionBlock(const Sample* samples, std::size_t count) {
    Impl& d = *impl_;
    // The filter follows the bit cell the slicer has measured so far.
    d.conditioner.SetSliceThreshold(SliceThreshold());
    if (hold_ > 1) {
        std::vector<Sample>& held = Held<Sample>();
        held.resize(count * static_cast<std::size_t>(hold_));
        for (std::size_t i = 0; i < held.size(); ++i) {
            held[i] = samples[i / static_cast<std::size_t>(hold_)];
        }
        std::uint8_t* out = OutputSpace(held.size() + SignalConditioner::kMostHeld);
        Output(out, d.conditioner.Process(held.data(), held.size(), out));
        return;
    }
    if (factor_ == 1) {
        std::uint8_t* out = OutputSpace(count + SignalConditioner::kMostHeld);
        Output(out, d.conditioner.Process(samples, count, out));
        return;
    }
    // Every factor-th sample of the low-passed signal, in 16-bit units as floats of 1.0.
    const float scale = std::is_same_v<Sample, float> ? 1.0f : 1.0f / 32768.0f;
    const std::size_t width = d.taps.size();
    d.reduced.clear();
    for (std::size_t i = 0; i < count; ++i) {
        d.history.push_back(static_cast<float>(samples[i]) * scale);
        if (++d.phase == factor_) {
            d.phase = 0;
            const float* h = d.history.data() + d.history.size() - width;
            float acc = 0;
            for (std::size_t k = 0; k < width; ++k) {
                acc += h[k] * d.taps[k];
            }
            d.reduced.push_back(acc);
        }
        if (d.history.size() > 4096) {
            d.history.erase(d.history.begin(),
                            d.history.end() - static_cast<std::ptrdiff_t>(width - 1));
        }
    }
    std::uint8_t* out = OutputSpace(d.reduced.size() + SignalConditioner::kMostHeld);
    Output(out, d.conditioner.Process(d.reduced.data(), d.reduced.size(), out));
}

int ConditionedCapture::SliceThreshold() const {
    return impl_->apart ? impl_->follower.Threshold() : decoder_.Slicer().Threshold();
}

std::uint8_t* ConditionedCapture::OutputSpace(std::size_t most) {
    Impl& d = *impl_;
    if (d.apart) {
        return nullptr;
    }
    d.out.resize(most);
    return d.out.data();
}

void ConditionedCapture::Output(const std::uint8_t* samples, std::size_t count) {
    Impl& d = *impl_;
    if (d.apart) {
        d.follower.Follow(d.runs.data() + d.followed, d.runs.size() - d.followed);
        d.followed = d.runs.size();
    } else {
        d.feeder.Feed(samples, count);
    }
}

void ConditionedCapture::DecodeApart() {
    impl_->apart = true;
    impl_->conditioner.KeepRuns(&impl_->runs);
}

void ConditionedCapture::TakeConditioned(std::vector<Run>& into) {
    into.clear();
    std::swap(into, impl_->runs);
    impl_->followed = 0;
}

void ConditionedCapture::Decode(const std::vector<Run>& runs) {
    std::vector<std::uint8_t>& samples = impl_->decoding;
    std::size_t n = 0;
    for (const Run& r : runs) {
        n += r.count;
    }
    samples.resize(n);
    std::uint8_t* to = samples.data();
    for (const Run& r : runs) {
        std::memset(to, r.value, r.count);
        to += r.count;
    }
    impl_->feeder.Feed(samples.data(), n);
}

void ConditionedCapture::Finish() {
    FinishConditioning();
    FinishDecoding();
}

void ConditionedCapture::FinishConditioning() {
    Impl& d = *impl_;
    // The last, partial block.
    if (!d.pendingWide.empty()) {
        ConditionBlock(d.pendingWide.data(), d.pendingWide.size());
        d.pendingWide.clear();
    }
    if (!d.pendingFloats.empty()) {
        ConditionBlock(d.pendingFloats.data(), d.pendingFloats.size());
        d.pendingFloats.clear();
    }
    std::uint8_t* out = OutputSpace(SignalConditioner::kMostHeld + 1);
    Output(out, d.conditioner.Finish(out));
}

void ConditionedCapture::FinishDecoding() {
    impl_->feeder.Finish();
}

}  // namespace orvane
