// The time read, sent on as MIDI timecode, ArtTimeCode and OSC: a frame listener that locks
// the decoded frames to the capture's sample clock, and a thread of its own that sends the time
// at the input now (shifted by the user's offset), quarter frame by quarter frame, never in
// bursts as blocks arrive.
#pragma once

#include "input_timeline.h"
#include "ltc_frame.h"
#include "ltc_out_sender.h"
#include "output_address.h"
#include "output_senders.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvane {

inline constexpr double kDefaultLtcOutLevel = -18;

struct OutputSettings {
    bool mtc = false;
    bool mtcJack = false;  // JACK instead of the ALSA sequencer
    bool artnet = false;
    OutputAddress artnetAddress{"127.0.0.1", 6454};
    bool osc = false;
    OutputAddress oscAddress{"127.0.0.1", 9000};
    bool ltcOut = false;
    std::string ltcOutDevice;  // an audio output as orvane-generate names it, or "jack"
    double ltcOutLevel = kDefaultLtcOutLevel;  // peak, dBFS
    int offsetMs = 0;  // -1000 .. 1000: the outputs run this much ahead (behind when negative)
    bool Any() const { return mtc || artnet || osc || ltcOut; }
};
inline constexpr int kMaxOutputOffsetMs = 1000;

// Hears every MTC message the outputs send, when they send it (a timing benchmark's probe).
class MtcTap {
  public:
    virtual ~MtcTap() = default;
    virtual void OnMtc(const std::uint8_t* bytes, std::size_t n, std::int64_t steadyNanos) = 0;
};

class TimecodeOutputs final : public FrameListener {
  public:
    // `report` hears each output's start (ok) and failure, once each, on the outputs' thread.
    TimecodeOutputs(const OutputSettings& settings, int samplingRate,
                    std::function<void(const std::string&, bool ok)> report);
    ~TimecodeOutputs() override;
    TimecodeOutputs(const TimecodeOutputs&) = delete;
    TimecodeOutputs& operator=(const TimecodeOutputs&) = delete;

    // New settings, taken by the outputs' thread at its next turn: only the outputs whose
    // settings changed are made anew; never waits for the thread.
    void Reconfigure(const OutputSettings& settings);

    // On the decoder's thread.
    void OnFrame(const LtcFrame& frame) override;
    // A capture block ending at sample `endSample` arrived at `arrivedNanos` (steady clock),
    // its last sample `latencyNanos` after it was at the input.
    void OnBlock(std::int64_t endSample, std::int64_t arrivedNanos, std::int64_t latencyNanos);
    // The rate the estimate shows, and the measured frame rate (0 while unknown).
    void SetRate(std::optional<FrameRate> rate, double measuredFps);

    // Every MTC message goes to `tap` as well (with MTC on, whether or not a port is open), the
    // last full frame as the outputs stop too: the tap must outlive them.
    void SetMtcTap(MtcTap* tap) { tap_ = tap; }

    // Jam sync: through a loss the outputs run on from the last frame (state "Internal"),
    // as the reader's internal clock does, instead of stopping.
    void SetFreewheel(bool on);

  private:
    enum class State { kStopped, kExternal, kInternal };
    void Run();
    void OpenOutputs(std::int64_t now);
    void SendQuarter(const TimeAtInput& at, std::int64_t quarterOfDay, bool forward, int rateCode);
    void SendFrame(const TimeAtInput& at, FrameRate rate, float fps);
    void SendFullFrame(const Timecode& t, int rateCode);
    void SetState(State state);
    double SpanPeriod(const LtcFrame& frame) const;
    // The rate the estimate shows, once it is the current source's (see SetRate).
    std::optional<FrameRate> SourceRate() const;
    void Say(const std::string& what, const std::string& text, bool ok);
    void MakeSenders(const OutputSettings& settings, bool all);
    void Forget(const std::string& what, bool on);
    void OpenLtcOut(std::int64_t now);
    // LTC out follows `frame` (its first sample at the input at `anchorNanos`), or nothing.
    void TellLtcOut(const std::optional<FollowLock>& lock);

    OutputSettings settings_;  // the outputs' thread's (and the constructor's)
    int rate_;
    std::function<void(const std::string&, bool)> report_;
    std::unique_ptr<MtcSender> mtc_;
    std::unique_ptr<ArtNetSender> artnet_;
    std::unique_ptr<OscSender> osc_;
    std::unique_ptr<LtcOutSender> ltcOut_;

    mutable std::mutex mutex_;  // guards what follows up to the thread's own state
    std::condition_variable wake_;
    SampleClock clock_;
    std::optional<LockedFrame> locked_;
    std::int64_t lastFrameEnd_ = 0;  // where the last frame decoded ended
    bool periodKnown_ = false;       // the frame period has been measured
    std::string userBits_;
    FrameContent content_;  // the last frame's user bits and flags, for LTC out
    bool jumped_ = false;   // the last frame did not continue the one before
    std::optional<FrameRate> frameRate_;
    double measuredFps_ = 0;
    // Another source began and the estimate still shows what it showed then (staleRate_).
    bool rateStale_ = false;
    std::optional<FrameRate> staleRate_;
    bool freewheel_ = false;
    bool stop_ = false;
    std::optional<OutputSettings> wanted_;  // settings to take (Reconfigure)

    // The thread's own.
    State state_ = State::kStopped;
    std::int64_t lastQuarter_ = INT64_MIN;  // of the day (see QuarterOfDay)
    std::int64_t lastFrame_ = -1;           // frame of the day last sent once a frame
    std::optional<Timecode> lastSent_;      // the time last sent once a frame
    Timecode latched_;
    bool latchedValid_ = false;
    std::int64_t nextOpenTry_ = 0;
    std::string lastSaid_[4];
    std::optional<FollowLock> ltcTold_;  // what LTC out was told last
    std::int64_t nextLtcTry_ = 0;
    std::atomic<MtcTap*> tap_{nullptr};
    std::thread thread_;
};

class LtcReader;

// The sample position at the input when the decoder has just taken a capture notification: every
// sample up to its last, and the conditioning's delay (it hands a sample on kHalfSpan +
// kPlacement samples after it came in, and an equaliser's lag more while one runs). What the
// sample clocks are told with the notification.
std::int64_t InputPositionAfterBlock(const LtcReader& decoder);
// Tells the outputs the rate the decoder's estimate shows (none while it shows none).
void TellShownRate(TimecodeOutputs& outputs, const LtcReader& decoder);

}  // namespace orvane
