/*
 * Turns timecodes and user bits into 8-bit LTC samples, frame by frame, and joins such frames into
 * a signal with a record of what each one carries. MakeLtcSignal steps a timecode with Next, hands
 * it to an LtcStreamEncoder and copies the samples out before another Encode call reuses the
 * encoder's buffer. Samples and record come from the same values, so a decoder's result can be
 * compared with the record. Reversal comes last, on both alike.
 */
#include "ltc_signal.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace orvane::test {

// 29.97 gives ceil(29.969) = 30 and 25 gives ceil(24.999) = 25; the 0.001 keeps a rate that lies a
// rounding error above 25 from becoming 26.
int NominalFps(double fps) {
    return static_cast<int>(std::lround(std::ceil(fps - 0.001)));
}

namespace {
bool Dropped(const Timecode& t, bool dropFrame) {
    return dropFrame && t.seconds == 0 && t.frames < 2 && t.minutes % 10 != 0;
}
}  // namespace

// Counts once, then on while the result is a dropped number: 00:00:59;29 passes 00:01:00;00 and
// ;01 and stops at ;02. The last frame of the day wraps to hour 0.
Timecode Next(Timecode t, int nominalFps, bool dropFrame) {
    do {
        if (++t.frames >= nominalFps) {
            t.frames = 0;
            if (++t.seconds >= 60) {
                t.seconds = 0;
                if (++t.minutes >= 60) {
                    t.minutes = 0;
                    t.hours = (t.hours + 1) % 24;
                }
            }
        }
    } while (Dropped(t, dropFrame));
    return t;
}

// Mirrors Next: 00:01:00;02 goes back past ;01 and ;00 to 00:00:59;29. Adding 23 before the modulo
// takes hour 0 to 23 without a negative value.
Timecode Previous(Timecode t, int nominalFps, bool dropFrame) {
    do {
        if (--t.frames < 0) {
            t.frames = nominalFps - 1;
            if (--t.seconds < 0) {
                t.seconds = 59;
                if (--t.minutes < 0) {
                    t.minutes = 59;
                    t.hours = (t.hours + 23) % 24;
                }
            }
        }
    } while (Dropped(t, dropFrame));
    return t;
}

LtcStreamEncoder::LtcStreamEncoder(int samplingRate, double fps, double volumeDb, bool squareWave,
                                   bool keepParity)
    : keepParity_(keepParity) {
    const int nominal = NominalFps(fps);
    // A nominal rate other than 25 or 24 takes the 525/60 standard. Encode needs the standard
    // again, since the parity bit has another position at 25 fps.
    const LTC_TV_STANDARD standard = nominal == 25   ? LTC_TV_625_50
                                     : nominal == 24 ? LTC_TV_FILM_24
                                                     : LTC_TV_525_60;
    standard_ = standard;
    encoder_ = ltc_encoder_create(samplingRate, fps, standard, LTC_BGF_DONT_TOUCH);
    if (encoder_ == nullptr) {
        throw std::runtime_error("ltc_encoder_create failed");
    }
    ltc_encoder_set_volume(encoder_, volumeDb);
    if (squareWave) {
        ltc_encoder_set_filter(encoder_, 0);
    }
}

LtcStreamEncoder::~LtcStreamEncoder() {
    ltc_encoder_free(encoder_);
}

std::span<const std::uint8_t> LtcStreamEncoder::Encode(const Timecode& t,
                                                       const std::array<int, 8>& u,
                                                       bool dropFrame) {
    LTCFrame f;
    ltc_frame_reset(&f);
    f.frame_units = static_cast<unsigned>(t.frames % 10);
    f.frame_tens = static_cast<unsigned>(t.frames / 10);
    f.secs_units = static_cast<unsigned>(t.seconds % 10);
    f.secs_tens = static_cast<unsigned>(t.seconds / 10);
    f.mins_units = static_cast<unsigned>(t.minutes % 10);
    f.mins_tens = static_cast<unsigned>(t.minutes / 10);
    f.hours_units = static_cast<unsigned>(t.hours % 10);
    f.hours_tens = static_cast<unsigned>(t.hours / 10);
    f.dfbit = dropFrame ? 1 : 0;
    f.user1 = static_cast<unsigned>(u[0]);
    f.user2 = static_cast<unsigned>(u[1]);
    f.user3 = static_cast<unsigned>(u[2]);
    f.user4 = static_cast<unsigned>(u[3]);
    f.user5 = static_cast<unsigned>(u[4]);
    f.user6 = static_cast<unsigned>(u[5]);
    f.user7 = static_cast<unsigned>(u[6]);
    f.user8 = static_cast<unsigned>(u[7]);
    // Must follow the setting of all other fields, as the parity is counted over the whole frame's
    // bits.
    if (keepParity_) {
        ltc_frame_set_parity(&f, static_cast<LTC_TV_STANDARD>(standard_));
    }
    ltc_encoder_set_frame(encoder_, &f);
    ltc_encoder_encode_frame(encoder_);
    ltcsnd_sample_t* buffer = nullptr;
    // The 1 flushes the buffer, so a call returns one frame's samples alone; the pointer still
    // leads into the encoder's own memory.
    const int n = ltc_encoder_get_bufferptr(encoder_, &buffer, 1);
    return {buffer, static_cast<std::size_t>(n)};
}

Signal MakeLtcSignal(const SignalSpec& spec) {
    const int nominal = NominalFps(spec.fps);
    LtcStreamEncoder encoder(spec.samplingRate, spec.fps, spec.volumeDb, spec.squareWave,
                             spec.keepParity);

    // One frame more than asked for, cut to a quarter after reversal: a bit is decided at the
    // level change that ends its cell, so the last frame needs a little signal after it.
    Signal signal;
    // In reverse the extra frame is encoded first, one before the start, so that turning the
    // signal round puts it last.
    Timecode t = spec.reverse ? Previous(spec.start, nominal, spec.dropFrame) : spec.start;
    std::size_t extraBegin = 0;
    std::size_t extraEnd = 0;
    for (int i = 0; i < spec.frames + 1; ++i) {
        const bool extra = spec.reverse ? i == 0 : i == spec.frames;
        std::array<int, 8> u = spec.userBits;
        if (spec.countingUserBits) {
            for (int g = 0, v = i; g < 8; ++g, v /= 10) {
                u[static_cast<std::size_t>(g)] = v % 10;
            }
        }
        if (spec.userBitsEverySecond) {
            u[0] = (u[0] + i / nominal) % 16;
        }
        const std::span<const std::uint8_t> encoded = encoder.Encode(t, u, spec.dropFrame);
        const auto n = encoded.size();
        if (!extra && !spec.reverse) {
            signal.frameStarts.push_back(signal.samples.size());
        }
        if (extra) {
            extraBegin = signal.samples.size();
            extraEnd = extraBegin + static_cast<std::size_t>(n);
        }
        signal.samples.insert(signal.samples.end(), encoded.begin(), encoded.end());
        if (extra) {
            t = Next(t, nominal, spec.dropFrame);
            continue;
        }

        EncodedFrame e{t, u, spec.dropFrame, {}, {}};
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", t.hours, t.minutes, t.seconds,
                      spec.dropFrame ? ';' : ':', t.frames);
        e.text = text;
        std::snprintf(text, sizeof text, "%X%X%X%X%X%X%X%X", u[7], u[6], u[5], u[4], u[3], u[2],
                      u[1], u[0]);
        e.userBitsText = text;
        signal.frames.push_back(e);
        t = Next(t, nominal, spec.dropFrame);
    }
    if (spec.reverse) {
        std::reverse(signal.samples.begin(), signal.samples.end());
        std::reverse(signal.frames.begin(), signal.frames.end());
        const std::size_t total = signal.samples.size();
        // A range [b, e) becomes [total - e, total - b) once reversed; the pair is complete before
        // either variable is assigned, so both use the old values. With 50 frames of 1920 samples,
        // [0, 1920) of 97920 becomes [96000, 97920), and the resize below leaves 96480.
        std::tie(extraBegin, extraEnd) = std::pair(total - extraEnd, total - extraBegin);
    }
    signal.samples.resize(extraBegin + (extraEnd - extraBegin) / 4);
    return signal;
}

}  // namespace orvane::test
