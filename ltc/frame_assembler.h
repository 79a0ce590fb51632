// Assembles SMPTE 12M LTC frames from the slicer's bits, in forward or reverse play.
#pragma once

#include "decoded_timecode.h"
#include "frame_continuity.h"
#include "frame_fields.h"
#include "frame_listing.h"
#include "frame_parity.h"
#include "ltc_frame.h"
#include "timecode.h"
#include "user_bit_confirmation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LtcFrameAssembler {
  public:
    LtcFrameAssembler(DecodedTimecode& timecode, ShownFrameSink& shown)
        : tc_(timecode), shown_(shown) {}

    // Frames are listed, each once and in signal order, at the level change after their last
    // bit or at Flush(). Several listeners: a FrameListeners.
    void SetFrameListener(FrameListener* listener) { listing_.SetListener(listener); }
    // From now on a frame that failed the checks between two frames shown one frame apart
    // either side of it is listed too, with the time they give it, when its own time bits are
    // that time's but for one bit (see Bridge). For a file's listing: the frame is listed
    // after the one that follows it has been read.
    void SetBridging(bool on) { bridging_ = on; }

    // One decided bit. `nextCellStart` is the sample index of the level change that ended the
    // bit's cell, which is also where the next cell begins; only frame spans use it.
    void PushBit(int bit, std::int64_t nextCellStart = 0) {
        if (frameEnded_) {
            ReportFrame();
        }
        bitBoundary_[++bitSerial_ & kBoundaryMask] = nextCellStart;
        bitValue_[bitSerial_ & kBoundaryMask] = static_cast<std::uint8_t>(bit);
        if (!inFrame_) {
            // Held below a ceiling so that an endless run of ones cannot overflow; any value above
            // 78 compares the same everywhere.
            bitCount_ = bit ? (bitCount_ < kBitCountCeiling ? bitCount_ + 1 : bitCount_) : 0;
            inFrame_ = bitCount_ == 12;
            if (inFrame_) {
                // Reverse play: the frame's first bit in signal order is bit 79, which came just
                // before bit 78 (a 0) and the twelve ones; its cell began 14 boundaries back.
                frameStartSerial_ = bitSerial_ - 14;
            }
            return;
        }
        ++bitCount_;
        OnFrameBit(bit);
    }

    // The slicer found its half-cell pairing broken just before the bit it pushes next: that
    // bit and the ones before it back to the last 0 may be wrong or out of place. A frame
    // whose bits or sync word reach that far is shown only if it continues the frame shown, and
    // confirms no jump: a misplaced edge misreads the same bits of every frame alike (an
    // overdriven capture at 30 fps read its seconds as 48 for 44, frame after frame), and such
    // frames continued each other.
    void MarkDoubt() { doubtSerial_ = bitSerial_ + 1; }

    // While the slicer's half-cell pairing runs shifted, a 1 is decided at the end of its first
    // half; the slicer moves the bit's end to the true end of its cell when that arrives.
    // The signal came back after silence: the next bit's cell begins at `cellStart`, unless
    // the last boundary lies after `stale` (a short gap, within what may still be a frame: the
    // bits before it stand) or a frame ended and waits for its end.
    void StartCellAt(std::int64_t cellStart, std::int64_t stale) {
        if (!frameEnded_ && bitBoundary_[bitSerial_ & kBoundaryMask] < stale) {
            bitBoundary_[bitSerial_ & kBoundaryMask] = cellStart;
        }
    }
    void MoveLastBoundary(std::int64_t nextCellStart) {
        bitBoundary_[bitSerial_ & kBoundaryMask] = nextCellStart;
        if (frameEnded_) {
            ReportFrame();
        }
    }

    // Tells the listener about a completed frame whose end was still open, and about the frames
    // still waiting for their user bits: the end of a signal.
    void Flush() {
        if (frameEnded_) {
            ReportFrame();
        }
        if (listing_.HasListener()) {
            listing_.Finish(userBits_.Listed());
        }
    }

    // The slicer lost the signal: back to searching for the sync word, and no frame is being
    // decoded any more.
    void SignalLost() {
        inFrame_ = 0;
        resetSerial_ = bitSerial_;  // the bits so far belong to a signal that is gone
        tc_.frameDecoded = 0;
        failed_.reset();
    }

    // The last frame shown, as it stood at its end (flags and direction included); the frame
    // in progress until one has been shown. The flags the status shows come from here: those of
    // the frame in progress may be a corrupted frame's, never shown.
    const DecodedTimecode& LastShown() const { return lastShown_ ? *lastShown_ : tc_; }

    int InFrame() const { return inFrame_; }
    int BitCount() const { return bitCount_; }
    // Frames that were not a timecode (a digit or field out of range), or that jumped and were
    // not continued by the next.
    std::int64_t Rejected() const {
        return outOfRange_ + continuity_.Dropped() + userBits_.Dropped() + parityBroken_;
    }
    // Where the first rejections were found (the sample ending the bit that decided them), at
    // most kRejectedKept of them.
    const std::vector<std::int64_t>& RejectedAt() const { return rejectedAt_; }
    static constexpr std::size_t kRejectedKept = 8;

    static constexpr int kBitCountCeiling = 1000;

  private:
    enum class Verdict {
        kPublished,
        kHeld,         // a jump, waiting for the next frame to continue it
        kHeldChained,  // held, and continues the held jump before it: both wait
        kPendingBits,  // shown, but its user bits are new; listed once they repeat
        kRejected,
    };

    // The field a frame bit completes, read from the bit history; `serialOfBit0` is the serial
    // frame bit 0 has or would have in forward play, and `step` +1 forward, -1 reverse.
    int ReadField(const FrameFieldSpan& span, std::uint32_t serialOfBit0, int step) const;
    bool InRange();
    // A bit marked doubtful lies within the frame in progress or the sync word before it.
    bool Doubtful() const;
    // at: where the time was complete, in samples; readBack: the frame was read back from the
    // bits kept (RecoverPrecedingFrame).
    void Decide(std::int64_t at, bool readBack = false);
    void DecideFrame(std::int64_t at, bool readBack);
    void OnFrameBit(int bit);
    void NoteRejections();
    void PublishTimecode();
    static void FormatUserBits(DecodedTimecode& tc);
    void EndFrame();
    // The frame whose bit 63 (forward) or bit 0 (reverse) has serial `last` breaks the frame
    // parity of a source that keeps it: a frame shown is then not listed and its user bits not
    // shown, a held jump is dropped.
    void JudgeParity(std::uint32_t last);
    void ReportFrame();
    void ReportSpan(std::int64_t start, std::int64_t end);
    // The verdict's consequences at a frame's end: user bits, FrameDecoded, the listener.
    void FinishFrame();
    // The frame that failed the checks just before the frame shown that ended now (`before`:
    // the frame shown before it), listed if they make its time certain.
    void Bridge(const std::optional<DecodedTimecode>& before);
    // The frame before the sync word just read, from the bits kept, when it was not assembled:
    // the first frame of a forward signal, which no sync word precedes.
    void RecoverPrecedingFrame();

    static constexpr std::uint32_t kBoundaryMask = 127;  // holds a frame and its sync word

    DecodedTimecode& tc_;
    ShownFrameSink& shown_;
    FrameListing listing_;

    int inFrame_ = 0;   // 0 searching for sync, 1 assembling a frame
    int bitCount_ = 0;  // searching: ones in a row; in frame: 12 at sync, then 13..78

    // Sample positions of recent cell boundaries, for the frame spans reported to the listener.
    std::array<std::int64_t, kBoundaryMask + 1> bitBoundary_{};
    std::array<std::uint8_t, kBoundaryMask + 1> bitValue_{};  // the bits, by the same serial
    std::uint32_t resetSerial_ = 0;    // last bit before the last signal loss
    std::uint32_t lastEndSerial_ = 0;  // bit 63 of the last forward frame assembled
    std::uint32_t bitSerial_ = 0;
    std::uint32_t frameStartSerial_ = 0;        // boundary where the frame in progress began
    std::optional<std::uint32_t> doubtSerial_;  // the last bit the slicer marked doubtful
    bool frameEnded_ = false;  // a frame is complete; reported once its last boundary is final

    FrameFieldWriter fields_;
    FrameContinuity continuity_;
    FrameParity parity_;
    std::int64_t parityBroken_ = 0;  // frames shown that broke the parity
    UserBitConfirmation userBits_;
    Verdict verdict_ = Verdict::kRejected;  // of the frame in progress
    std::int64_t outOfRange_ = 0;           // frames that were not a timecode
    std::optional<DecodedTimecode> lastShown_;
    FrameContinuity::Judgement judgement_ = FrameContinuity::Judgement::kShow;  // the last frame's
    // The last frame that failed the checks in forward play since a frame was shown: its bits 0
    // to 63 (bit k at 1 << k) and its span.
    struct FailedFrame {
        std::uint64_t bits = 0;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    std::optional<FailedFrame> failed_;
    bool bridging_ = false;
    std::vector<std::int64_t> rejectedAt_;
    std::int64_t rejectedNoted_ = 0;
    // Frames still to be judged as troubled since a frame was last rejected or doubted.
    static constexpr int kTroubledFrames = 30;
    int troubledFor_ = 0;
    std::int64_t troubleNoted_ = 0;  // Rejected() when last looked at
};

}  // namespace orvane
