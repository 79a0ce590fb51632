#include "ltc_reader.h"

#include "capture_sizes.h"

#include <algorithm>
#include <cstring>

namespace orvane {

LtcReader::LtcReader(const ReaderHost& host)
    : host_(host),
      shown_(host.sink, host.clock),
      assembler_(timecode_, shown_),
      slicer_(assembler_),
      internalClock_(host.clock, SystemClockTolerance()) {
    shown_.SetJamTarget(&internalClock_);
}

void LtcReader::OnStreamOpened(int samplingRate) {
    deviceLost_ = false;
    captureBufferBytes_ = orvane::CaptureBufferBytes(samplingRate);
    slicer_.SetThreshold(StartingSliceThreshold(samplingRate));
    rate_.SetSamplingRate(samplingRate);
    // Silence until written: the lap-end measurement reads the whole lap, also the part of the
    // first lap that no block has reached yet. The first four bytes start at 0, as the reader
    // has always set them at an open: a trace drawn before the first lap has filled them shows a
    // short mark at the top edge, and the measurement reads them as the low level silence is.
    ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(CaptureRingCapacity()));
    std::memset(ring_.get(), 128, static_cast<std::size_t>(CaptureRingCapacity()));
    std::memset(ring_.get(), 0, 4);
    inputRing_ = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(CaptureRingCapacity()));
    std::memset(inputRing_.get(), 128, static_cast<std::size_t>(CaptureRingCapacity()));
    inputSeparate_ = false;
}

void LtcReader::OnStreamClosed() {
    ring_.reset();
    inputRing_.reset();
}

int LtcReader::OnCaptureNotify(CaptureBufferView* buffer, long index) {
    if (buffer == nullptr || !ring_) {
        return 0;
    }
    conditioningLatency_ = buffer->ConditioningLatency();
    const auto bufferBytes = static_cast<std::uint32_t>(captureBufferBytes_);
    const int capacity = CaptureRingCapacity();
    bool failed = false;

    std::uint32_t position = lastReadPosition_;
    std::uint32_t n = 0;
    if (!buffer->GetCurrentPosition(position)) {
        // Nothing is known about this block: skip it and read from the old cursor next time.
        failed = true;
        position = lastReadPosition_;
    } else {
        // An unchanged position counts as a full lap.
        n = position > lastReadPosition_ ? position - lastReadPosition_
                                         : position + bufferBytes - lastReadPosition_;
    }
    if (n > bufferBytes) {
        // A cursor left beyond a smaller buffer by a reopen: no valid block is longer than the
        // buffer. Refused like a failed lock, and not added to the ring fill.
        failed = true;
        n = 0;
    }

    CaptureBufferView::Region first;
    CaptureBufferView::Region second;
    bool locked = false;
    if (!failed) {
        locked = buffer->Lock(lastReadPosition_, n, first, second);
        if (!locked) {
            failed = true;
            first = second = {};
        }
    }
    const int l1 = first.data != nullptr ? static_cast<int>(first.length) : 0;
    const int l2 = second.data != nullptr ? static_cast<int>(second.length) : 0;
    if (l1 > 0) {
        if (ringFill_ + l1 > capacity) {
            failed = true;
        } else {
            std::memcpy(ring_.get() + ringFill_, first.data, static_cast<std::size_t>(l1));
        }
    }
    if (l2 > 0) {
        if (ringFill_ + l1 + l2 > capacity) {
            failed = true;
        } else {
            std::memcpy(ring_.get() + ringFill_ + l1, second.data, static_cast<std::size_t>(l2));
        }
    }
    if (!failed) {
        CopyInput(*buffer, n);
    }
    if (locked && !buffer->Unlock(first, second)) {
        failed = true;
    }
    // A lock that hands back fewer bytes than asked for would leave stale ring bytes to slice.
    if (!failed && static_cast<std::uint32_t>(l1 + l2) != n) {
        failed = true;
    }
    if (!failed) {
        slicer_.SliceSamples(ring_.get() + ringFill_, n);
    }
    InputLevel level;
    const bool measured = index > 2 && buffer->TakeInputLevel(level);
    EndBlock(n, index > 2, measured ? &level : nullptr);
    lastReadPosition_ = position;
    return failed ? -1 : 0;
}

void LtcReader::DecodeBlock(const std::uint8_t* samples, std::uint32_t n, bool lapEnds) {
    if (!ring_) {
        return;
    }
    // Refused like a block read from a capture buffer when the ring cannot hold it.
    inputSeparate_ = false;
    if (ringFill_ + static_cast<std::int64_t>(n) <= CaptureRingCapacity()) {
        std::memcpy(ring_.get() + ringFill_, samples, n);
        slicer_.SliceSamples(ring_.get() + ringFill_, n);
    }
    EndBlock(n, lapEnds, nullptr);
}

void LtcReader::EndBlock(std::uint32_t n, bool lapEnds, const InputLevel* measured) {
    if (lapEnds) {
        ringFill_ = 0;
        RefreshWaveform(measured);
    } else {
        // Held at the capacity: any fill at or above it refuses every block the same way, and a
        // lap whose last notification is lost for hours cannot overflow the counter.
        ringFill_ = std::min(ringFill_ + static_cast<int>(n), CaptureRingCapacity());
    }
}

void LtcReader::CopyInput(CaptureBufferView& buffer, std::uint32_t n) {
    CaptureBufferView::Region first;
    CaptureBufferView::Region second;
    inputSeparate_ = buffer.LockInput(lastReadPosition_, n, first, second) &&
                     first.length + second.length == n &&
                     ringFill_ + static_cast<int>(n) <= CaptureRingCapacity();
    if (inputSeparate_) {
        std::uint8_t* to = inputRing_.get() + ringFill_;
        std::memcpy(to, first.data, first.length);
        if (second.length > 0) {
            std::memcpy(to + first.length, second.data, second.length);
        }
    }
}

void LtcReader::RefreshWaveform(const InputLevel* measured) {
    const SyncInterval interval =
        SyncIntervalMeasure(ring_.get(), captureBufferBytes_, slicer_.Threshold());
    // The lap just sliced began a lap before the slicer's count.
    const std::int64_t markAt =
        interval.syncMarkIndex > 0
            ? slicer_.SamplesSliced() - captureBufferBytes_ + interval.syncMarkIndex
            : 0;
    const DecodedTimecode& shown = assembler_.LastShown();
    const FrameRateEstimate::Outcome outcome =
        rate_.Estimate(interval.frameLengthSamples, shown, markAt);
    TellRate(rate_, outcome, slicer_.Threshold(), shown, timecode_, host_.sink);
    if (lapListener_ != nullptr) {
        // The trace shows the input, triggered on the sync word found in the conditioned samples
        // at the same positions.
        LapView lap{InputRing(), captureBufferBytes_, interval.syncMarkIndex, slicer_.Threshold(),
                    measured != nullptr ? *measured : InputLevel{}};
        if (measured == nullptr) {
            lap.level = MeasureLevel(lap.input, static_cast<std::size_t>(captureBufferBytes_));
        }
        lapListener_->OnLapEnd(lap);
    }
}

void LtcReader::SetDecodeActive(bool active) {
    if (active && !decodeActive_) {
        internalClock_.Resync();
    }
    decodeActive_ = active;
}

void LtcReader::SetJamSync(bool on) {
    if (on && !jamSync_) {
        // Without it, a clock switched on before the jam millisecond formats nothing until that
        // millisecond passes and shows a bare frame number or an old second meanwhile.
        internalClock_.Resync();
    }
    jamSync_ = on;
}

void LtcReader::OnTimer(int id) {
    if (id == kStatusTimer) {
        host_.sink.OnStatusTick({decodeActive_, jamSync_, deviceLost_}, timecode_);
    } else if (id == kInternalClockTimer && jamSync_ && timecode_.frameDecoded) {
        clockSkipped_ = true;
    } else if (id == kInternalClockTimer && jamSync_) {
        if (clockSkipped_) {
            internalClock_.Resync();
            clockSkipped_ = false;
        }
        const std::optional<std::string> time =
            internalClock_.InternalClockTick({rate_.MsPerFrame(), rate_.DriftStep(), decodeActive_,
                                              assembler_.LastShown().dropFrameFlag != 0});
        if (time) {
            host_.sink.OnClockTime(*time, timecode_);
        }
    }
}

}  // namespace orvane
