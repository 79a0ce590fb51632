#include "timecode_outputs.h"

#include "ltc_reader.h"
#include "timecode_messages.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

// The same clock as OnBlock's arrivedNanos, so that the two can be compared.
std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kRetryNanos = 3'000'000'000;
// Frames without a decoded one after which the time stops (a frame is decoded only after its
// last bit, so one and a bit is the normal lag).
constexpr double kLostAfterFrames = 4;

// Whether `a` comes after `b` in the direction of play, whatever the frame count of a second
// (the fields compared as they are; a step of more than twelve hours is midnight's wrap).
bool Later(const Timecode& a, const Timecode& b, bool forward) {
    const auto key = [](const Timecode& t) {
        return ((static_cast<std::int64_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 +
               t.frames;
    };
    constexpr std::int64_t kDay = 24LL * 3600 * 100;
    std::int64_t d = (key(a) - key(b)) * (forward ? 1 : -1);
    if (d < -kDay / 2) {
        d += kDay;
    } else if (d > kDay / 2) {
        d -= kDay;
    }
    return d > 0;
}

// Each output's place in lastSaid_.
std::size_t OutputIndex(const std::string& what) {
    return what == "MTC" ? 0 : what == "Art-Net" ? 1 : what == "OSC" ? 2 : 3;
}

}  // namespace

TimecodeOutputs::TimecodeOutputs(const OutputSettings& settings, int samplingRate,
                                 std::function<void(const std::string&, bool)> report)
    : rate_(samplingRate), report_(std::move(report)), clock_(samplingRate) {
    MakeSenders(settings, true);
    thread_ = std::thread(&TimecodeOutputs::Run, this);
}

void TimecodeOutputs::Reconfigure(const OutputSettings& settings) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = settings;
    }
    wake_.notify_all();
}

// Only the outputs whose settings changed are made anew (a JACK port made again loses its
// connections; an OSC receiver would hear the state again); the offset applies at once.
void TimecodeOutputs::MakeSenders(const OutputSettings& s, bool all) {
    const OutputSettings before = settings_;
    settings_ = s;
    if (all || s.mtc != before.mtc || (s.mtc && s.mtcJack != before.mtcJack)) {
        mtc_ = s.mtc ? std::make_unique<MtcSender>(s.mtcJack) : nullptr;
        Forget("MTC", s.mtc);
    }
    if (all || s.artnet != before.artnet || (s.artnet && s.artnetAddress != before.artnetAddress)) {
        artnet_ = s.artnet ? std::make_unique<ArtNetSender>(s.artnetAddress) : nullptr;
        Forget("Art-Net", s.artnet);
    }
    if (all || s.osc != before.osc || (s.osc && s.oscAddress != before.oscAddress)) {
        if (osc_ && osc_->IsOpen() && state_ != State::kStopped) {
            std::string error;
            osc_->SendState("Stopped", error);  // the receiver left behind hears the end
        }
        osc_ = s.osc ? std::make_unique<OscSender>(s.oscAddress) : nullptr;
        Forget("OSC", s.osc);
    }
    if (all || s.ltcOut != before.ltcOut ||
        (s.ltcOut &&
         (s.ltcOutDevice != before.ltcOutDevice || s.ltcOutLevel != before.ltcOutLevel))) {
        ltcOut_ =
            s.ltcOut ? std::make_unique<LtcOutSender>(s.ltcOutDevice, s.ltcOutLevel) : nullptr;
        ltcTold_.reset();
        nextLtcTry_ = 0;
        Forget("LTC out", s.ltcOut);
    }
    nextOpenTry_ = 0;
}

// An output made anew or turned off: its next start or failure is said again, and one turned
// off says so.
void TimecodeOutputs::Forget(const std::string& what, bool on) {
    const std::size_t k = OutputIndex(what);
    const bool said = !lastSaid_[k].empty();
    lastSaid_[k].clear();
    if (!on && said) {
        report_(what + ": off", true);
    }
}

TimecodeOutputs::~TimecodeOutputs() {
    {
        // Set under the mutex, so that the thread cannot test stop_, miss the notification and
        // then sleep. The join lets Run send its closing messages before the members go.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// The period a frame's own span gives, before two frames in a row have measured it: forward its
// first 64 bits (the sync word follows), in reverse all 80; 0 when that is no frame rate.
double TimecodeOutputs::SpanPeriod(const LtcFrame& frame) const {
    const double span = static_cast<double>(frame.lastSample - frame.firstSample + 1);
    const double period = frame.forward ? span * 80 / 64 : span;
    const double fps = rate_ / std::max(period, 1.0);
    return fps >= 20 && fps <= 35 ? period : 0;
}

std::optional<FrameRate> TimecodeOutputs::SourceRate() const {
    return rateStale_ ? std::nullopt : frameRate_;
}

void TimecodeOutputs::OnFrame(const LtcFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    LockedFrame next{frame.time, 30, frame.forward, frame.firstSample, SpanPeriod(frame)};
    if (locked_) {
        const std::int64_t apart = frame.firstSample - locked_->firstSample;
        const Timecode expected =
            Step(locked_->time, locked_->framesPerSecond, locked_->forward ? 1 : -1);
        const bool continues = expected == frame.time && frame.forward == locked_->forward;
        // The frame period: the first one measured between two frames in a row, then followed
        // slowly (a frame's first sample moves by a sample or so with its edges).
        const bool inRow = frame.forward == locked_->forward && apart > 0 &&
                           apart < 2 * rate_ / 23 && frame.time != locked_->time;
        if (inRow && !periodKnown_) {
            next.samplesPerFrame = static_cast<double>(apart);
            periodKnown_ = true;
        } else if (inRow) {
            next.samplesPerFrame = locked_->samplesPerFrame;
            if (continues) {
                next.samplesPerFrame += (static_cast<double>(apart) - next.samplesPerFrame) / 8;
            }
        } else if (!continues) {
            // After a pause, another time: another source, perhaps at another rate. What was
            // measured of the frames before (their period, the rate the estimate still shows
            // for them) is not this one's; its own span tells its period until the next frame.
            periodKnown_ = false;
            if (!rateStale_) {
                rateStale_ = true;
                staleRate_ = frameRate_;
            }
        } else {
            next.samplesPerFrame = locked_->samplesPerFrame;
        }
        jumped_ = jumped_ || !continues;
    }
    if (next.samplesPerFrame <= 0) {
        next.samplesPerFrame = static_cast<double>(rate_) / 30;
    }
    // The frame count of a second: the rate the estimate shows for this source, else the
    // standard count nearest to the period measured (23.976 and 29.97 count as 24 and 30 do).
    if (const std::optional<FrameRate> rate = SourceRate()) {
        next.framesPerSecond = FramesPerSecond(*rate);
    } else {
        const double fps = rate_ / next.samplesPerFrame;
        next.framesPerSecond = fps < 24.5 ? 24 : fps < 27.5 ? 25 : 30;
    }
    next.framesPerSecond = std::max(next.framesPerSecond, frame.time.frames + 1);
    locked_ = next;
    lastFrameEnd_ = frame.lastSample;
    userBits_ = frame.userBitsText;
    // The binary group flags' bits as the frame's count of a second places them.
    const bool at25 = next.framesPerSecond == 25;
    content_.userBits = frame.userBits;
    content_.colorFrame = frame.colorFrameFlag != 0;
    content_.bgf0 = (at25 ? frame.bit27 : frame.bit43) != 0;
    content_.bgf1 = frame.bit58 != 0;
    content_.bgf2 = (at25 ? frame.bit43 : frame.bit59) != 0;
}

void TimecodeOutputs::OnBlock(std::int64_t endSample, std::int64_t arrivedNanos,
                              std::int64_t latencyNanos) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clock_.OnBlock(endSample, arrivedNanos, latencyNanos);
    }
    // Notified after the mutex is released, so that the woken thread need not wait for it. This
    // ends Run's idle waits early, but not its wait for a quarter frame, which only stop_ cuts
    // short.
    wake_.notify_all();
}

void TimecodeOutputs::SetRate(std::optional<FrameRate> rate, double measuredFps) {
    std::lock_guard<std::mutex> lock(mutex_);
    frameRate_ = rate;
    measuredFps_ = measuredFps;
    // Once the estimate shows anything else than it did when the source changed (it shows no
    // rate as soon as another source shows, then that source's), it is this source's.
    if (rateStale_ && rate != staleRate_) {
        rateStale_ = false;
    }
    if (locked_ && rate && !rateStale_) {
        locked_->framesPerSecond = std::max(FramesPerSecond(*rate), locked_->time.frames + 1);
    }
}

void TimecodeOutputs::SetFreewheel(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    freewheel_ = on;
}

void TimecodeOutputs::Say(const std::string& what, const std::string& text, bool ok) {
    const std::size_t k = OutputIndex(what);
    if (lastSaid_[k] != text) {
        lastSaid_[k] = text;
        report_(what + ": " + text, ok);
    }
}

void TimecodeOutputs::OpenOutputs(std::int64_t now) {
    if (now < nextOpenTry_) {
        return;
    }
    nextOpenTry_ = now + kRetryNanos;
    // Each output not open yet: opened, and its start or failure said.
    const auto open = [this](const std::string& what, auto& sender, const auto& opened,
                             const std::string& failed) {
        std::string error;
        if (!sender || sender->IsOpen()) {
            return false;
        }
        if (sender->Open(error)) {
            Say(what, opened(*sender), true);
            return true;
        }
        Say(what, failed + sender->Where() + " (" + error + "); trying again every 3 s", false);
        return false;
    };
    const auto sending = [](const auto& sender) { return "sending to " + sender.Where(); };
    open(
        "MTC", mtc_,
        [](const MtcSender& mtc) { return "port " + mtc.PortName() + " open on " + mtc.Where(); },
        "cannot open a port on ");
    open("Art-Net", artnet_, sending, "cannot send to ");
    if (open("OSC", osc_, sending, "cannot send to ")) {
        std::string error;
        osc_->SendState("Stopped", error);
    }
}

// LTC out plays in a helper that says when it plays and why it ended; it is started again every
// 3 s while it cannot play.
void TimecodeOutputs::OpenLtcOut(std::int64_t now) {
    if (!ltcOut_) {
        return;
    }
    std::string text;
    bool ok = false;
    if (ltcOut_->Poll(text, ok)) {
        if (ok) {
            Say("LTC out", text, true);
        } else {
            Say("LTC out",
                "cannot play on " + ltcOut_->Where() + " (" + text + "); trying again every 3 s",
                false);
            nextLtcTry_ = now + kRetryNanos;
        }
        ltcTold_.reset();
    }
    if (!ltcOut_->IsOpen() && now >= nextLtcTry_) {
        nextLtcTry_ = now + kRetryNanos;
        std::string error;
        if (!ltcOut_->Open(error)) {
            Say("LTC out",
                "cannot play on " + ltcOut_->Where() + " (" + error + "); trying again every 3 s",
                false);
        }
        ltcTold_.reset();
    }
}

// Told again when anything but the time's place changed, or its place by more than 20 us (each
// frame decoded moves its first sample by a little, and the capture's clock does); the helper
// keeps what it was told last.
void TimecodeOutputs::TellLtcOut(const std::optional<FollowLock>& lock) {
    if (!ltcOut_ || !ltcOut_->IsOpen()) {
        return;
    }
    const auto near = [](const FollowLock& a, const FollowLock& b) {
        const FrameContent& x = a.content;
        const FrameContent& y = b.content;
        return x.time == y.time && x.userBits == y.userBits && x.colorFrame == y.colorFrame &&
               x.bgf0 == y.bgf0 && x.bgf1 == y.bgf1 && x.bgf2 == y.bgf2 && a.rate == b.rate &&
               a.forward == b.forward && std::llabs(a.startNanos - b.startNanos) < 20'000 &&
               std::abs(a.periodNanos - b.periodNanos) < 1.0;
    };
    if (lock.has_value() == ltcTold_.has_value() && (!lock || near(*lock, *ltcTold_))) {
        return;
    }
    ltcOut_->Send(lock);
    ltcTold_ = lock;
}

void TimecodeOutputs::SendFullFrame(const Timecode& t, int rateCode) {
    if (!mtc_) {
        return;
    }
    const auto message = FullFrame(t, rateCode);
    if (MtcTap* tap = tap_.load()) {
        tap->OnMtc(message.data(), message.size(), SteadyNanos());
    }
    if (mtc_->IsOpen()) {
        std::string error;
        if (!mtc_->Send(message.data(), message.size(), error)) {
            Say("MTC", "send failed (" + error + "); trying again every 3 s", false);
        }
    }
}

// The quarter frame's place in the count of the day: four a frame, rising in forward play and
// falling in reverse, so that eight-piece sequences start at even frames (pieces 0 to 7) going
// forward and at odd ones (pieces 7 to 0) going back, however often the lock moves.
std::int64_t QuarterOfDay(const TimeAtInput& at, int framesPerSecond, bool forward) {
    const std::int64_t frame = FrameOfDay(at.time, framesPerSecond);
    const auto q = static_cast<std::int64_t>(std::floor(at.phase * 4));
    // At frame 10 and phase 0.6, q is 2: forward gives 42, reverse 41. As the phase grows, the
    // first goes on to 43 and the second falls to 40.
    return forward ? frame * 4 + q : frame * 4 + 3 - q;
}

void TimecodeOutputs::SendQuarter(const TimeAtInput& at, std::int64_t quarterOfDay, bool forward,
                                  int rateCode) {
    if (!mtc_) {
        return;
    }
    // Each sequence carries the time latched at its first piece, never two times; after a full
    // frame (a start, a jump) the pieces wait for a sequence's first.
    const int piece = static_cast<int>(((quarterOfDay % 8) + 8) % 8);
    if (piece == (forward ? 0 : 7)) {
        latched_ = at.time;
        latchedValid_ = true;
    }
    if (!latchedValid_) {
        return;
    }
    const auto pieces = QuarterFrames(latched_, rateCode, forward);
    const auto& message = pieces[static_cast<std::size_t>(forward ? piece : 7 - piece)];
    if (MtcTap* tap = tap_.load()) {
        tap->OnMtc(message.data(), message.size(), SteadyNanos());
    }
    std::string error;
    if (mtc_->IsOpen() && !mtc_->Send(message.data(), message.size(), error)) {
        Say("MTC", "send failed (" + error + "); trying again every 3 s", false);
    }
}

void TimecodeOutputs::SendFrame(const TimeAtInput& at, FrameRate rate, float fps) {
    std::string error;
    if (artnet_ && artnet_->IsOpen()) {
        if (!artnet_->Send(ArtTimeCode(at.time, ArtNetType(rate, at.time.dropFrame)), error)) {
            Say("Art-Net", "send failed (" + error + "); trying again every 3 s", false);
        }
    }
    if (osc_ && osc_->IsOpen()) {
        std::string bits;
        {
            // The decoder's thread assigns this string, so it is copied under the mutex. The
            // caller must not hold the mutex, which is not recursive.
            std::lock_guard<std::mutex> lock(mutex_);
            bits = userBits_;
        }
        if (!osc_->SendTimecode(Text(at.time), at.time.hours, at.time.minutes, at.time.seconds,
                                at.time.frames, fps, at.time.dropFrame, bits, error)) {
            Say("OSC", "send failed (" + error + ")", false);
        }
    }
}

void TimecodeOutputs::SetState(State state) {
    if (state == state_) {
        return;
    }
    // Recorded even without OSC, because Run decides by it when a full frame is due.
    state_ = state;
    std::string error;
    if (osc_ && osc_->IsOpen()) {
        osc_->SendState(state == State::kExternal   ? "External"
                        : state == State::kInternal ? "Internal"
                                                    : "Stopped",
                        error);
    }
}

void TimecodeOutputs::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        const std::int64_t now = SteadyNanos();
        std::optional<OutputSettings> wanted = std::exchange(wanted_, std::nullopt);
        lock.unlock();
        if (wanted) {
            MakeSenders(*wanted, false);
        }
        OpenOutputs(now);
        OpenLtcOut(now);
        lock.lock();
        const std::optional<double> position = clock_.SampleAt(now);
        if (!locked_ || !position) {
            wake_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        const LockedFrame frame = *locked_;
        const bool jumped = jumped_;
        jumped_ = false;
        const double lostAt =
            static_cast<double>(lastFrameEnd_) + kLostAfterFrames * frame.samplesPerFrame;
        const FrameRate rate =
            SourceRate().value_or(frame.framesPerSecond == 24   ? FrameRate::k24
                                  : frame.framesPerSecond == 25 ? FrameRate::k25
                                                                : FrameRate::k30);
        const float fps = rateStale_ ? 0.0f : static_cast<float>(measuredFps_);
        const bool freewheel = freewheel_;
        const double offset = settings_.offsetMs * rate_ / 1000.0;
        // LTC out: the locked frame starts at the output when its first sample was at the input,
        // the offset earlier.
        std::optional<FollowLock> follow;
        const std::optional<std::int64_t> anchor =
            ltcOut_ ? clock_.NanosOf(static_cast<double>(frame.firstSample) - offset)
                    : std::nullopt;
        if (anchor) {
            follow = FollowLock{content_, rate, frame.forward, *anchor,
                                frame.samplesPerFrame * 1e9 / rate_};
            follow->content.time = frame.time;
        }
        lock.unlock();

        const TimeAtInput at = TimeAt(frame, *position, offset);
        const int rateCode = MtcRateCode(rate, at.time.dropFrame);
        const bool lost = *position > lostAt;
        TellLtcOut(lost && !freewheel ? std::nullopt : follow);
        if (lost && !freewheel) {
            lastFrame_ = -1;
            lastSent_.reset();
            if (state_ != State::kStopped) {
                SendFullFrame(at.time, rateCode);  // the time stops here
                SetState(State::kStopped);
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        // Within one source the time never steps back (the period measured at a source's
        // second frame may put it a little behind what the first frame's span gave): the
        // outputs wait until it is past the time last sent.
        if (!jumped && lastSent_ && state_ != State::kStopped &&
            !Later(at.time, *lastSent_, frame.forward) && !(at.time == *lastSent_)) {
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stop_; });
            continue;
        }
        const std::int64_t quarter =
            at.framesSinceLocked * 4 + static_cast<std::int64_t>(std::floor(at.phase * 4));
        const std::int64_t ofDay = QuarterOfDay(at, frame.framesPerSecond, frame.forward);
        if (state_ == State::kStopped || jumped) {
            SendFullFrame(at.time, rateCode);
            latchedValid_ = false;
        }
        SetState(lost ? State::kInternal : State::kExternal);
        if (ofDay != lastQuarter_) {
            // Woken late (a loaded machine) by up to three quarter frames: the pieces missed go
            // first, so that no sequence is left without them.
            const std::int64_t step = frame.forward ? 1 : -1;
            const std::int64_t missed =
                lastQuarter_ == INT64_MIN ? 0 : (ofDay - lastQuarter_) * step - 1;
            if (missed > 0 && missed <= 3) {
                for (std::int64_t q = lastQuarter_ + step; q != ofDay; q += step) {
                    TimeAtInput earlier = at;
                    // Four quarters a frame in either direction (see QuarterOfDay).
                    earlier.time = FromFrameOfDay(q / 4, frame.framesPerSecond, at.time.dropFrame);
                    SendQuarter(earlier, q, frame.forward, rateCode);
                }
            } else if (missed > 3) {
                // Woken later still: a sequence with a hole in it would be read as another
                // time. A full frame says the time, and the pieces start again at a sequence's
                // first.
                SendFullFrame(at.time, rateCode);
                latchedValid_ = false;
            }
            SendQuarter(at, ofDay, frame.forward, rateCode);
            // Four quarters a frame in either direction (see QuarterOfDay).
            const std::int64_t frameOfDay = ofDay / 4;
            // Each time once: a new frame count of a second (the rate now known) numbers the
            // same time anew.
            if (frameOfDay != lastFrame_ && !(lastSent_ && at.time == *lastSent_ && !jumped)) {
                SendFrame(at, rate, fps);
                lastSent_ = at.time;
            }
            lastFrame_ = frameOfDay;
            lastQuarter_ = ofDay;
        }
        // Until the next quarter frame's boundary at the input.
        const double nextPosition = static_cast<double>(frame.firstSample) - offset +
                                    static_cast<double>(quarter + 1) * frame.samplesPerFrame / 4;
        lock.lock();
        const std::optional<std::int64_t> due = clock_.NanosOf(nextPosition);
        const std::int64_t wait =
            due ? std::clamp<std::int64_t>(*due - SteadyNanos(), 0, 20'000'000) : 20'000'000;
        if (wait > 0) {
            wake_.wait_for(lock, std::chrono::nanoseconds(wait), [this] { return stop_; });
        }
    }
    // The reader stops: so does the time sent.
    TellLtcOut(std::nullopt);
    if (state_ != State::kStopped && locked_) {
        const Timecode last = locked_->time;
        const int rateCode = MtcRateCode(frameRate_.value_or(FrameRate::k30), last.dropFrame);
        lock.unlock();
        SendFullFrame(last, rateCode);
        SetState(State::kStopped);
    }
}

std::int64_t InputPositionAfterBlock(const LtcReader& decoder) {
    return decoder.Slicer().SamplesSliced() + decoder.ConditioningLatency();
}

void TellShownRate(TimecodeOutputs& outputs, const LtcReader& decoder) {
    const auto shown = decoder.RateEstimate().Shown();
    if (!shown) {
        outputs.SetRate(std::nullopt, 0);
        return;
    }
    const RateFraction exact = ExactRate(shown->rate);
    outputs.SetRate(shown->rate, static_cast<double>(exact.numerator) / exact.denominator);
}

}  // namespace orvane
