// The regenerator's frames, read back by libltc's decoder: each starts where the told frame
// starts at the output, in order, through the output's clock running apart from the teller's, a
// jump, reverse play and a stop.
#include "frame_follower.h"

#include <gtest/gtest.h>
#include <ltc.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane {
namespace {

constexpr int kRate = 48000;

struct Read {
    Timecode time;
    double startNanos;  // where libltc says it starts, on the output's (heard) clock
    bool reverse;
    std::array<int, 8> userBits;
};

// An output at `kRate` whose clock runs `ppm` fast against the steady clock, heard from
// `heardAt0`; each block of `block` samples is asked for in turn, `tell` called before each.
class Output {
  public:
    Output(double ppm, std::int64_t heardAt0) : ppm_(ppm), heard0_(heardAt0) {}
    double NanosPerSample() const { return 1e9 / kRate / (1 + ppm_ * 1e-6); }
    double HeardAt(std::int64_t sample) const {
        return static_cast<double>(heard0_) + static_cast<double>(sample) * NanosPerSample();
    }
    template <typename Tell>
    std::vector<float> Play(FrameFollower& f, std::int64_t samples, Tell tell) {
        std::vector<float> out(static_cast<std::size_t>(samples));
        for (std::int64_t at = 0; at < samples; at += block_) {
            tell(HeardAt(at));
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(block_, samples - at));
            f.Fill(out.data() + at, n, static_cast<std::int64_t>(HeardAt(at)), NanosPerSample());
        }
        return out;
    }

  private:
    double ppm_;
    std::int64_t heard0_;
    std::int64_t block_ = 441;  // not a divisor of any frame's length
};

// The zero crossing nearest to sample `near`, between samples.
double NearestCrossing(const std::vector<float>& s, std::int64_t near) {
    double best = static_cast<double>(near);
    double bestDistance = 1e9;
    const std::int64_t from = std::max<std::int64_t>(1, near - 12);
    const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(s.size()), near + 13);
    for (std::int64_t i = from; i < to; ++i) {
        const float a = s[static_cast<std::size_t>(i - 1)];
        const float b = s[static_cast<std::size_t>(i)];
        if ((a < 0) != (b < 0) || b == 0) {
            const double at = static_cast<double>(i - 1) + (a == b ? 1.0 : a / (a - b));
            if (std::abs(at - static_cast<double>(near)) < bestDistance) {
                bestDistance = std::abs(at - static_cast<double>(near));
                best = at;
            }
        }
    }
    return best;
}

std::vector<Read> Decode(const std::vector<float>& samples, const Output& clock) {
    LTCDecoder* d = ltc_decoder_create(kRate / 25, 64);
    std::vector<float> copy = samples;
    std::vector<Read> frames;
    LTCFrameExt f;
    // A block at a time: libltc's queue keeps only the last frames.
    for (std::size_t at = 0; at < copy.size(); at += 4096) {
        ltc_decoder_write_float(d, copy.data() + at, std::min<std::size_t>(4096, copy.size() - at),
                                static_cast<ltc_off_t>(at));
        while (ltc_decoder_read(d, &f) > 0) {
            SMPTETimecode tc;
            ltc_frame_to_time(&tc, &f.ltc, 0);
            Read r;
            r.time.hours = tc.hours;
            r.time.minutes = tc.mins;
            r.time.seconds = tc.secs;
            r.time.frames = tc.frame;
            r.time.dropFrame = f.ltc.dfbit != 0;
            r.reverse = f.reverse != 0;
            // libltc places a frame within some samples; its first edge (a zero crossing, between
            // samples) places it exactly. In reverse play libltc's end comes first on the wire.
            r.startNanos =
                clock.HeardAt(0) +
                NearestCrossing(samples, std::min(f.off_start, f.off_end)) * clock.NanosPerSample();
            r.userBits = {static_cast<int>(f.ltc.user1), static_cast<int>(f.ltc.user2),
                          static_cast<int>(f.ltc.user3), static_cast<int>(f.ltc.user4),
                          static_cast<int>(f.ltc.user5), static_cast<int>(f.ltc.user6),
                          static_cast<int>(f.ltc.user7), static_cast<int>(f.ltc.user8)};
            frames.push_back(r);
        }
    }
    ltc_decoder_free(d);
    return frames;
}

FollowLock Lock(const Timecode& t, FrameRate rate, std::int64_t startNanos, bool forward = true) {
    FollowLock lock;
    lock.content.time = t;
    lock.content.userBits = {1, 2, 3, 4, 5, 6, 7, 8};
    lock.rate = rate;
    lock.forward = forward;
    lock.startNanos = startNanos;
    const RateFraction fps = ExactRate(rate);
    lock.periodNanos = 1e9 * static_cast<double>(fps.denominator) / fps.numerator;
    return lock;
}

// Frames in order, each the told time at its start, within `tolerance` nanoseconds. The first
// is not placed by its first edge: a frame after silence is placed by libltc alone, and one
// after a jump starts where the frame before ends.
void ExpectOnTold(const std::vector<Read>& frames, const FollowLock& lock, double tolerance) {
    ASSERT_GT(frames.size(), 10u);
    const int fps = FramesPerSecond(lock.rate);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double k =
            (frames[i].startNanos - static_cast<double>(lock.startNanos)) / lock.periodNanos;
        const auto whole = std::llround(k);
        if (i > 0) {
            EXPECT_NEAR(k, static_cast<double>(whole), tolerance / lock.periodNanos) << i;
        }
        EXPECT_EQ(Text(frames[i].time),
                  Text(Step(lock.content.time, fps, lock.forward ? whole : -whole)))
            << i;
        EXPECT_EQ(frames[i].userBits, lock.content.userBits);
        EXPECT_EQ(frames[i].reverse, !lock.forward);
        if (i > 0) {
            EXPECT_EQ(Text(frames[i].time),
                      Text(Step(frames[i - 1].time, fps, lock.forward ? 1 : -1)))
                << "skipped or repeated at " << i;
        }
    }
}

TEST(FrameFollower, FramesStartWhereTheToldOnesDo) {
    struct Case {
        FrameRate rate;
        bool dropFrame;
        double ppm;  // the output's clock against the teller's
        bool forward;
    };
    const Case cases[] = {
        {FrameRate::k25, false, 0, true},        {FrameRate::k29_97, true, 80, true},
        {FrameRate::k23_976, false, -120, true}, {FrameRate::k30, false, 300, true},
        {FrameRate::k24, false, -40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rate));
        Output out(c.ppm, 1'000'000'000);
        // The told frame starts 123.4 ms after the output's first sample is heard, and is told
        // anew every frame from where the last was (the teller's measuring).
        const Timecode t{10, 9, 59, 10, c.dropFrame};
        const FollowLock lock = Lock(t, c.rate, 1'123'400'000, c.forward);
        FrameFollower f(kRate, 0.125, 40e-6);
        const auto samples = out.Play(f, kRate * 70, [&](double) { f.SetLock(lock); });
        const std::vector<Read> frames = Decode(samples, out);
        // Over a minute and its drop-frame numbers: each frame on its time within two samples.
        EXPECT_GT(frames.size(), static_cast<std::size_t>(69 * FramesPerSecond(c.rate)));
        ExpectOnTold(frames, lock, 2 * 1e9 / kRate);
        // Silence until the first told boundary after the output starts.
        const double first =
            1'123'400'000 - std::floor(0.1234e9 / lock.periodNanos) * lock.periodNanos;
        std::size_t sound = 0;
        while (samples[sound] == 0.0f) {
            ++sound;
        }
        EXPECT_NEAR(out.HeardAt(static_cast<std::int64_t>(sound)), first, 1e9 / kRate);
    }
}

TEST(FrameFollower, AJumpStartsTheNewTimeOnItsFrameAndAStopEndsInSilence) {
    Output out(0, 0);
    const FollowLock before = Lock({1, 0, 0, 0, false}, FrameRate::k25, 20'000'000);
    // Two seconds in the input jumps to 05:00:00:00, its frame starting 13 ms off the old grid.
    const FollowLock after = Lock({5, 0, 0, 0, false}, FrameRate::k25, 2'013'000'000);
    FrameFollower f(kRate, 0.125, 40e-6);
    const auto samples = out.Play(f, kRate * 6, [&](double heard) {
        if (heard < 2.0e9) {
            f.SetLock(before);
        } else if (heard < 4.0e9) {
            f.SetLock(after);
        } else {
            f.Stop();
        }
    });
    const std::vector<Read> frames = Decode(samples, out);
    std::vector<Read> early;
    std::vector<Read> late;
    for (const Read& r : frames) {
        (r.time.hours == 1 ? early : late).push_back(r);
    }
    ExpectOnTold(early, before, 2 * 1e9 / kRate);
    ExpectOnTold(late, after, 2 * 1e9 / kRate);
    // The new time at the first frame boundary after it was told (the frame before runs to its
    // end); after the stop, the frame in progress (libltc reads a frame when the next begins),
    // then silence.
    EXPECT_EQ(Text(late.front().time), "05:00:00:00");
    EXPECT_NEAR(late.front().startNanos, 2.020e9, 1e9 / kRate);
    EXPECT_EQ(Text(early.back().time), "01:00:01:24");
    EXPECT_EQ(Text(late.back().time), "05:00:01:23");
    std::size_t sound = samples.size();
    while (samples[sound - 1] == 0.0f) {
        --sound;
    }
    EXPECT_NEAR(out.HeardAt(static_cast<std::int64_t>(sound)), 4.013e9, 1e9 / kRate);
}

TEST(FrameFollower, TheTellersJitterNeitherSkipsNorRepeats) {
    // The told start moves by up to ±1.5 samples each frame, as a decoded frame's first edge does.
    Output out(50, 0);
    FollowLock lock = Lock({23, 59, 58, 0, false}, FrameRate::k25, 5'000'000);
    FrameFollower f(kRate, 0.125, 40e-6);
    std::uint32_t seed = 7;
    const auto samples = out.Play(f, kRate * 5, [&](double heard) {
        seed = seed * 1664525 + 1013904223;
        const double jitter = (static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 3e9 / kRate;
        FollowLock told = lock;
        const auto k = static_cast<std::int64_t>((heard - 5e6) / lock.periodNanos);
        told.content.time = Step(lock.content.time, 25, k);
        told.startNanos = lock.startNanos + static_cast<std::int64_t>(
                                                static_cast<double>(k) * lock.periodNanos + jitter);
        f.SetLock(told);
    });
    const std::vector<Read> frames = Decode(samples, out);
    ExpectOnTold(frames, lock, 2 * 1e9 / kRate);
    EXPECT_EQ(Text(frames.back().time).substr(0, 8), "00:00:02");  // round midnight
}

}  // namespace
}  // namespace orvane
