// The reader: capture-block intake, slicer, frame assembler, lap-end measurement, frame-rate
// estimate, the internal clock with jam sync, and the timer dispatch. Fed through the
// capture-buffer view or with blocks of samples; hands out values through its sink (frames,
// rates, its state at each status tick, the clock's time). It writes no text of its own.
#pragma once

#include "bit_slicer.h"
#include "frame_assembler.h"
#include "host.h"
#include "internal_clock.h"
#include "reader_sink.h"
#include "shown_frames.h"
#include "signal_status.h"

#include <cstdint>
#include <memory>

namespace orvane {

// One capture-buffer lap as the waveform view draws it.
struct LapView {
    // The input as it came from the device (128 + sample / 256), CaptureRingCapacity samples
    // from the lap's first, at the same positions as the conditioned samples the decoder read.
    const std::uint8_t* input = nullptr;
    int captureBufferBytes = 0;  // samples in the lap: SamplingRate / 8
    int syncMarkIndex = 0;       // where the lap's first sync word ended; 0 if none
    int sliceThreshold = 0;
    InputLevel level;  // the input's level over the lap
};

// Told at the end of every capture-buffer lap, after the sync-interval measurement; the waveform
// view draws from here.
class LapEndListener {
  public:
    virtual ~LapEndListener() = default;
    virtual void OnLapEnd(const LapView& lap) = 0;
};

struct ReaderHost {
    ReaderSink& sink;
    Clock& clock;
};

class LtcReader {
  public:
    static constexpr int kStatusTimer = 1;         // 500 ms status tick
    static constexpr int kInternalClockTimer = 2;  // 10 ms internal clock

    explicit LtcReader(const ReaderHost& host);

    // Sizes, threshold and rate reference for a stream just opened at `samplingRate`, and a fresh
    // ring. The intake cursors and the slicer state carry over from any earlier stream.
    void OnStreamOpened(int samplingRate);
    // Frees the ring; notifications that arrive afterwards are ignored.
    void OnStreamClosed();

    // One capture notification: `index` is the notification point just passed (0..3), 3 ends a
    // lap. `buffer` is null while no stream is open. Returns 0, or -1 when the block failed; a
    // failed block is skipped, not retried.
    int OnCaptureNotify(CaptureBufferView* buffer, long index);
    // The capture buffer's conditioning latency at the last notification (see
    // CaptureBufferView::ConditioningLatency).
    int ConditioningLatency() const { return conditioningLatency_; }
    // The same for conditioned samples handed over directly, as a file's are: the `n` samples
    // a notification would have read, `lapEnds` for the one of index 3. No capture buffer and
    // no input beside them.
    void DecodeBlock(const std::uint8_t* samples, std::uint32_t n, bool lapEnds);

    // Timer 1 runs the status tick; timer 2 the internal clock, while jam sync is on and no
    // frame is being decoded.
    void OnTimer(int id);

    // Decoding starts or stops. At a start the internal clock formats its seconds text afresh
    // at its next tick, so it never shows the text of an earlier run.
    void SetDecodeActive(bool active);
    // Jam sync switched; switched on, the clock likewise formats afresh at its next tick.
    void SetJamSync(bool on);
    // The capture device vanished: the status ticks say so until a stream opens again.
    void SetDeviceLost(bool lost) { deviceLost_ = lost; }
    void SetFrameListener(FrameListener* listener) { assembler_.SetFrameListener(listener); }
    // A file's listing: frames that failed the checks between two shown ones are listed where
    // the two make their time certain (see LtcFrameAssembler::SetBridging).
    void SetBridging(bool on) { assembler_.SetBridging(on); }
    void SetLapEndListener(LapEndListener* listener) { lapListener_ = listener; }
    InternalClock& ClockState() { return internalClock_; }
    const InternalClock& ClockState() const { return internalClock_; }

    const DecodedTimecode& Timecode() const { return timecode_; }
    DecodedTimecode& Timecode() { return timecode_; }
    BitSlicer& Slicer() { return slicer_; }
    const BitSlicer& Slicer() const { return slicer_; }
    LtcFrameAssembler& Assembler() { return assembler_; }
    const FrameRateEstimate& RateEstimate() const { return rate_; }

    int CaptureBufferBytes() const { return captureBufferBytes_; }
    int CaptureRingCapacity() const { return 2 * captureBufferBytes_; }
    int RingFill() const { return ringFill_; }
    std::uint32_t LastReadPosition() const { return lastReadPosition_; }
    const std::uint8_t* Ring() const { return ring_.get(); }
    // The input the lap's samples were conditioned from; the ring itself when the capture
    // buffer holds no separate input.
    const std::uint8_t* InputRing() const { return inputSeparate_ ? inputRing_.get() : Ring(); }
    bool DecodeActive() const { return decodeActive_; }
    bool JamSync() const { return jamSync_; }

  private:
    int conditioningLatency_ = 0;  // the buffer's, at the last notification
    // The block's input beside its samples, when the buffer keeps it apart.
    void CopyInput(CaptureBufferView& buffer, std::uint32_t n);
    // Ends a block of `n` samples taken into the ring (`lapEnds`: the lap's last); the input's
    // level over the lap when the capture buffer measured it, else null.
    void EndBlock(std::uint32_t n, bool lapEnds, const InputLevel* measured);
    void RefreshWaveform(const InputLevel* measured);

    ReaderHost host_;
    DecodedTimecode timecode_;
    ShownFrames shown_;  // what the assembler shows, on to the sink
    LtcFrameAssembler assembler_;
    BitSlicer slicer_;
    FrameRateEstimate rate_;
    LapEndListener* lapListener_ = nullptr;
    InternalClock internalClock_;
    bool clockSkipped_ = false;  // timer 2 found a frame decoded since the clock last ran

    int captureBufferBytes_ = 6000;              // SamplingRate / 8: 125 ms of samples
    std::unique_ptr<std::uint8_t[]> ring_;       // CaptureRingCapacity bytes while a stream is open
    std::unique_ptr<std::uint8_t[]> inputRing_;  // the same for the input, while a stream is open
    bool inputSeparate_ = false;                 // the last block came with its input
    int ringFill_ = 0;                           // bytes appended since the last lap end
    std::uint32_t lastReadPosition_ = 0;         // read position seen by the previous intake
    bool decodeActive_ = false;
    bool jamSync_ = false;
    bool deviceLost_ = false;
};

}  // namespace orvane
