#include "signal_panel.h"

#include "conditioned_capture.h"
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "ltc_reader.h"
#include "ltc_signal.h"
#include "signal_models.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace orvane::test {

namespace {

// Drop-frame times get colons too, so a key does not show that flag. SameFrame relies on the 12
// characters that precede the user bits.
std::string FrameKey(int h, int m, int s, int f, const std::string& userBits) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d %s", h, m, s, f, userBits.c_str());
    return text;
}

// First-order high-pass with time constant `tau` samples.
void HighPass(std::vector<double>& x, double tau) {
    const double a = tau / (tau + 1);
    double prevIn = x.empty() ? 0 : x[0];
    double prevOut = 0;
    for (double& v : x) {
        const double out = a * (prevOut + v - prevIn);
        prevIn = v;
        prevOut = out;
        v = out;
    }
}

// Forward playback of `signal` that jumps `back` seconds back at each time of `at` (seconds into
// the playback, wherever in a frame that falls); a frame is sent when its bits 0 to 63 (its time
// and user bits) are played whole: the sync word after them may come from the other side of the
// jump, which puts one in the same place.
Signal Spliced(const Signal& signal, const std::vector<double>& at, double back, int rate) {
    std::vector<std::size_t> ends;
    for (std::size_t f = 0; f < signal.frameStarts.size(); ++f) {
        const std::size_t next =
            f + 1 < signal.frameStarts.size() ? signal.frameStarts[f + 1] : signal.samples.size();
        // Bits 0 to 63 are 64 of the 80 in a frame: a frame of 1920 samples counts as complete
        // 1536 samples after its start. The last frame is measured to the end of the samples.
        ends.push_back(signal.frameStarts[f] + (next - signal.frameStarts[f]) * 64 / 80);
    }
    Signal out;
    std::size_t from = 0;  // in the original signal
    double played = 0;     // seconds of playback before `from`
    std::vector<double> cuts = at;
    cuts.push_back(1e9);
    for (const double cut : cuts) {
        // Cut times count playback, not the place in the source, hence the subtraction of what has
        // been played. At 44100 Hz a first cut at 2.5171 s stops at sample 111004, and a jump of 2
        // s resumes at 22804. A time already passed gives an empty stretch, so the times must
        // rise.
        const std::size_t to =
            std::min(signal.samples.size(),
                     from + static_cast<std::size_t>(std::max(0.0, (cut - played) * rate)));
        for (std::size_t f = 0; f < signal.frames.size(); ++f) {
            // A frame broken at either end of the stretch is left out. One played whole again
            // after a jump is listed again, as Score expects.
            if (signal.frameStarts[f] >= from && ends[f] < to) {
                out.frames.push_back(signal.frames[f]);
            }
        }
        out.samples.insert(out.samples.end(),
                           signal.samples.begin() + static_cast<std::ptrdiff_t>(from),
                           signal.samples.begin() + static_cast<std::ptrdiff_t>(to));
        played += static_cast<double>(to - from) / rate;
        // A jump longer than what precedes it lands on sample 0; the unsigned subtraction would
        // otherwise wrap around.
        from = to - std::min(to, static_cast<std::size_t>(back * rate));
    }
    return out;
}

}  // namespace

namespace {

FramePlan PlanOf(const PanelSignal& p) {
    FramePlan plan;
    plan.fps = p.fps;
    plan.dropFrame = p.dropFrame;
    plan.start = p.start;
    plan.userBits = p.userBits;
    plan.hardCuts = p.hardCuts;
    plan.keepParity = p.keepParity;
    plan.runs = p.runs.empty() ? std::vector<std::pair<int, int>>{{0, p.frames}} : p.runs;
    return plan;
}

std::vector<short> ToShorts(const std::vector<double>& x) {
    std::vector<short> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        out[i] = static_cast<short>(std::clamp(std::lround(x[i] * 32768), -32768L, 32767L));
    }
    return out;
}

// The equipment models make their own level and noise.
std::vector<short> MakeModelSignal(const PanelSignal& p, std::vector<std::string>* sent) {
    // The row's speed, SNR, hum, dropout and filter settings are not read on this path.
    const FramePlan plan = PlanOf(p);
    if (sent != nullptr) {
        for (const EncodedFrame& f : PlannedFrames(plan)) {
            sent->push_back(
                FrameKey(f.tc.hours, f.tc.minutes, f.tc.seconds, f.tc.frames, f.userBitsText));
        }
    }
    if (p.model == PanelSignal::Model::kCameraImpulses) {
        // The generator runs 0.32 % slow, as a camera's did.
        return ToShorts(CameraImpulses(plan, p.rate, p.impulseArea, p.impulseNoise, 1.0032, p.seed,
                                       p.rate / 2));
    }
    const int captured = p.captureRate > 0 ? p.captureRate : p.rate;
    std::vector<double> x = OverdrivenEightBit(plan, captured, {}, p.seed, captured / 2);
    if (captured != p.rate) {
        // Resampled and normalised to the peak level, as an editor converts such a file.
        x = Resample(x, captured, p.rate);
        double peak = 0;
        for (const double v : x) {
            peak = std::max(peak, std::abs(v));
        }
        for (double& v : x) {
            // Resampled captures alone take peakDb; a capture at its own rate keeps the model's
            // level. Scaling before ToShorts also brings back interpolation overshoot that the
            // clamp would cut off.
            v *= std::pow(10, p.peakDb / 20) / peak;
        }
    }
    return ToShorts(x);
}

}  // namespace

std::vector<short> MakePanelSignal(const PanelSignal& p, std::vector<std::string>* sent) {
    if (p.model != PanelSignal::Model::kLibltc) {
        return MakeModelSignal(p, sent);
    }
    // Varispeed: encoded at rate / speed and played at rate, so every cell is 1 / speed as long.
    SignalSpec spec;
    // For 48000 Hz and a speed of 2 the encoder runs at 24000 Hz, so a bit that takes 24 samples
    // at normal speed and 25 fps takes 12.
    spec.samplingRate = static_cast<int>(std::lround(p.rate / p.speed));
    spec.fps = p.fps;
    spec.dropFrame = p.dropFrame;
    spec.reverse = p.reverse;
    spec.frames = p.frames;
    spec.squareWave = p.overdriven;
    spec.start = p.start;
    spec.userBits = p.userBits;
    spec.countingUserBits = p.countingUserBits;
    spec.userBitsEverySecond = p.userBitsEverySecond;
    spec.keepParity = p.keepParity;
    Signal signal;
    // The three ways to build the signal exclude one another and this one is tested first: a row
    // with speedAfter ignores its runs, splices, reverse and changing user bits.
    if (p.speedAfter > 0) {
        // A change of speed in mid-signal (a shuttle, a varispeed knob): the second half of the
        // frames encoded at the rate the new speed asks for and spliced on.
        FramePlan first = PlanOf(p);
        FramePlan second = first;
        first.runs = {{0, p.frames / 2}};
        second.runs = {{p.frames / 2, p.frames - p.frames / 2}};
        signal.samples = EncodePlan(first, spec.samplingRate, p.overdriven);
        // Each EncodePlan call adds a quarter of a frame at its end, so such a stub lies between
        // the two halves. It is not among the frames listed as sent.
        const std::vector<std::uint8_t> after =
            EncodePlan(second, static_cast<int>(std::lround(p.rate / p.speedAfter)), p.overdriven);
        signal.samples.insert(signal.samples.end(), after.begin(), after.end());
        signal.frames = PlannedFrames(first);
        const std::vector<EncodedFrame> later = PlannedFrames(second);
        signal.frames.insert(signal.frames.end(), later.begin(), later.end());
    } else if (p.runs.empty()) {
        signal = MakeLtcSignal(spec);
        if (!p.splicesAt.empty()) {
            // Spliced needs the frameStarts that MakeLtcSignal supplies; the branches built on
            // EncodePlan leave them empty. Its times are seconds at the encoder's rate, which
            // equal playback seconds at a speed of 1.
            signal = Spliced(signal, p.splicesAt, p.spliceBackSeconds, spec.samplingRate);
        }
    } else {
        const FramePlan plan = PlanOf(p);
        signal.samples = EncodePlan(plan, spec.samplingRate, p.overdriven);
        signal.frames = PlannedFrames(plan);
    }
    if (sent != nullptr) {
        for (const EncodedFrame& f : signal.frames) {
            sent->push_back(
                FrameKey(f.tc.hours, f.tc.minutes, f.tc.seconds, f.tc.frames, f.userBitsText));
        }
    }
    // A second of silence before and after, as a recording has.
    const std::size_t pad = static_cast<std::size_t>(p.rate / 2);
    std::vector<double> x(pad, 0.0);
    for (const std::uint8_t v : signal.samples) {
        x.push_back((v - 128) / 128.0);  // libltc's 8-bit samples, -3 dB: about +/-0.7
    }
    x.insert(x.end(), pad, 0.0);
    // Samples per bit as played: 48000 / 1 / (25 x 80) = 24. The spike and ringing filters below
    // scale with it.
    const double cell = p.rate / p.speed / (p.fps * 80);

    if (p.overdriven) {
        // Driven into the rails, then AC-coupled near 100 Hz: every edge overshoots to the rail
        // and decays toward the midpoint; a little ripple rides on it; the converter clips.
        for (double& v : x) {
            v = std::clamp(v * 4, -1.0, 1.0);
        }
        HighPass(x, p.rate / (2 * std::numbers::pi * 100));
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = std::clamp(
                x[i] * 1.6 + 0.05 * std::sin(2 * std::numbers::pi * 3100 * i / p.rate), -1.0, 1.0);
        }
    }
    if (p.spikeCells > 0) {
        // With 24 samples a bit, a quarter of a cell is a time constant of 6 samples. The level
        // has largely decayed by the next edge, at least 12 samples on, which leaves a spike at
        // each edge.
        HighPass(x, p.spikeCells * cell);
        if (p.ringing) {
            // A resonance at about three times the bit rate, damped within a cell, excited by
            // each spike and added to it.
            const double w = 2 * std::numbers::pi * 3 / cell;
            // Over one cell of samples r multiplies up to e^-3, so the ringing falls to about 5 %
            // within a bit.
            const double r = std::exp(-3.0 / cell);
            double y1 = 0;
            double y2 = 0;
            for (double& v : x) {
                const double y = v + 2 * r * std::cos(w) * y1 - r * r * y2;
                y2 = y1;
                y1 = y;
                v = v + 0.5 * (y - v);
            }
        }
    }
    // Peak level, then noise measured against the RMS of the whole signal.
    double peak = 0;
    double energy = 0;
    for (const double v : x) {
        peak = std::max(peak, std::abs(v));
        energy += v * v;
    }
    double gain = peak > 0 ? std::pow(10, p.peakDb / 20) / peak : 0;
    if (p.highPassHz > 0 || p.lowPassHz > 0) {
        // A band-limited line: the level is set, then the line filters it.
        for (double& v : x) {
            v *= gain;
        }
        if (p.highPassHz > 0) {
            ButterworthHighPass(x, p.rate, p.highPassHz, p.highPassOrder);
        }
        if (p.lowPassHz > 0) {
            ButterworthLowPass(x, p.rate, p.lowPassHz, p.lowPassOrder);
        }
        // The gain is already in the samples, so it becomes 1 to keep it from being applied twice.
        // The energy is summed again because the filters changed it, and noise levels must relate
        // to what the line lets through.
        gain = 1;
        energy = 0;
        for (const double v : x) {
            energy += v * v;
        }
    }
    // The mean includes the silent padding, so this is lower than the RMS of the timecode alone,
    // and the noise, hum and pink noise derived from it are lower too.
    const double rms = std::sqrt(energy / static_cast<double>(x.size())) * gain;
    const double noise = p.snrDb < 500 ? rms / std::pow(10, p.snrDb / 20) : 0;
    std::mt19937 random(p.seed);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    // Dropouts from 0.7 s on, their phase against the frames drifting from one to the next.
    const auto dropout = [&p](std::size_t i) {
        if (p.dropoutDb <= 0) {
            return 1.0;
        }
        // Dips of 0.1 s come every 2.013 s. At 25 fps that is 50.325 frames, so each starts about
        // a third of a frame later within its frame than the last. Before 0.7 s t is negative but
        // into is not, hence the separate test of t.
        const double t = static_cast<double>(i) / p.rate - 0.7;
        const double into = t - 2.013 * std::floor(t / 2.013);
        if (t < 0 || into >= 0.1) {
            return 1.0;
        }
        // The gain slides in and out over 5 ms. For 20 dB the floor is 0.1; 2.5 ms into the dip
        // the ramp is 0.5 and the gain 0.55.
        const double ramp = std::min({into / 0.005, (0.1 - into) / 0.005, 1.0});
        return 1 - (1 - std::pow(10, -p.dropoutDb / 20)) * ramp;
    };
    // Hum and pink noise over the whole recording, the pauses included.
    std::vector<double> low(x.size(), 0.0);
    if (p.humDb > -500) {
        const std::vector<double> hum =
            MainsHum(x.size(), p.rate, p.humHz, p.buzz, p.seed, p.humSpread);
        for (std::size_t i = 0; i < x.size(); ++i) {
            low[i] += hum[i] * rms * std::pow(10, p.humDb / 20);
        }
    }
    if (p.pinkSnrDb < 500) {
        const std::vector<double> pink = PinkNoise(x.size(), p.rate, p.seed);
        for (std::size_t i = 0; i < x.size(); ++i) {
            low[i] += pink[i] * rms / std::pow(10, p.pinkSnrDb / 20);
        }
    }
    std::vector<short> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A dropout weakens the timecode alone: noise, hum and pink noise go on through it at full
        // level, as they would when a tape loses contact. They are added after the gain because
        // their levels already include it through rms.
        const double v = x[i] * gain * dropout(i) + (noise > 0 ? gauss(random) : 0) + low[i];
        out[i] = static_cast<short>(std::clamp(std::lround(v * 32768), -32768L, 32767L));
    }
    return out;
}

namespace {

// Judges content and order separately: counts per key decide read, wrong and missed, while a
// position moving forward through sent decides inOrder. A frame can count as read and still break
// the order.
PanelScore Score(const std::vector<std::string>& sent, const std::vector<std::string>& read) {
    PanelScore score;
    score.sent = static_cast<int>(sent.size());
    // A frame may be sent more than once (looped playback): each sending is read once.
    std::map<std::string, int> times;
    for (const std::string& f : sent) {
        ++times[f];
    }
    std::map<std::string, int> seen;
    std::size_t next = 0;  // in `sent`, after the last frame read in order
    for (std::size_t i = 0; i < read.size(); ++i) {
        // User bits listed unconfirmed ('?' for a digit) match the frame of that time sent with
        // those digits where they are given.
        std::string r = read[i];
        if (r.find('?') != std::string::npos) {
            // Takes the first sent key that fits, in the map's sorted order. Without this step the
            // lookup below would count a partly known frame as wrong.
            for (const auto& [key, count] : times) {
                if (SameFrame(r, key)) {
                    r = key;
                    break;
                }
            }
        }
        const auto known = times.find(r);
        if (known == times.end()) {
            ++score.wrong;
            score.falseFrames.push_back((i > 0 ? read[i - 1] : std::string("(none)")) + " -> " + r);
            continue;
        }
        // Reads beyond the number of sendings raise seen but count neither as read nor as wrong: a
        // frame sent twice and read three times adds 2.
        if (seen[r]++ < known->second) {
            ++score.read;
        }
        // The search starts after the last match, so skipped frames keep the order, while a step
        // back or a surplus repeat breaks it unless that frame was sent again later. When nothing
        // is found next stays put, so the frames that follow are still checked from the same
        // place.
        const auto at = std::find(sent.begin() + static_cast<std::ptrdiff_t>(next), sent.end(), r);
        score.inOrder = score.inOrder && at != sent.end();
        next = at == sent.end() ? next : static_cast<std::size_t>(at - sent.begin()) + 1;
    }
    // Reads are used up from the front: a frame sent twice and read once is reported as missed for
    // its second sending, whichever one was really read.
    for (const std::string& f : sent) {
        if (seen[f] > 0) {
            --seen[f];
        } else {
            score.missed.push_back(f);
        }
    }
    return score;
}

}  // namespace

// Not symmetric: a question mark stands for another digit only in read, and only among the user
// bits. Times must match digit for digit, and keys of unequal length do not match.
bool SameFrame(const std::string& read, const std::string& sent) {
    if (read.size() != sent.size()) {
        return false;
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
        // The time is "HH:MM:SS:FF " (12 characters); the user bits follow.
        if (read[k] != sent[k] && !(read[k] == '?' && k >= 12)) {
            return false;
        }
    }
    return true;
}

PanelScore ScoreOrvane(const PanelSignal& p) {
    std::vector<std::string> sent;
    const std::vector<short> samples = MakePanelSignal(p, &sent);
    NoReaderSink quiet;
    FakeClock clock;
    LtcReader decoder({quiet, clock});
    struct Collect final : FrameListener {
        std::vector<std::string> read;
        void OnFrame(const LtcFrame& f) override {
            read.push_back(FrameKey(f.time.hours, f.time.minutes, f.time.seconds, f.time.frames,
                                    f.userBitsText));
        }
    } collect;
    ConditionedCapture feeder(decoder, p.rate);
    feeder.SetFrameListener(&collect);
    for (std::size_t at = 0; at < samples.size(); at += 4096) {
        feeder.Feed(samples.data() + at, std::min<std::size_t>(4096, samples.size() - at));
    }
    feeder.Finish();
    PanelScore score = Score(sent, collect.read);
    score.rate = RateLabelText(decoder.RateEstimate().Shown());
    return score;
}

PanelScore ScoreLibltc(const PanelSignal& p) {
    std::vector<std::string> sent;
    std::vector<short> samples = MakePanelSignal(p, &sent);
    // The first argument is the expected number of samples per frame, 1920 at 48000 Hz and 25 fps;
    // it is a starting value that libltc adapts as it reads. The second is the length of its queue
    // of decoded frames.
    LTCDecoder* decoder = ltc_decoder_create(static_cast<int>(p.rate / p.fps), 64);
    std::vector<std::string> read;
    LTCFrameExt frame;
    for (std::size_t at = 0; at < samples.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, samples.size() - at);
        ltc_decoder_write_s16(decoder, samples.data() + at, n, static_cast<ltc_off_t>(at));
        // Emptied after each block because the queue holds 64 frames. At 16000 Hz and 30 fps a
        // block brings about 8.
        while (ltc_decoder_read(decoder, &frame) > 0) {
            SMPTETimecode t;
            ltc_frame_to_time(&t, &frame.ltc, 0);
            char bits[16];
            const LTCFrame& f = frame.ltc;
            // user8 comes first, as Describe starts from u[7]; another order would turn correct
            // reads into wrong ones.
            std::snprintf(bits, sizeof bits, "%X%X%X%X%X%X%X%X", f.user8, f.user7, f.user6, f.user5,
                          f.user4, f.user3, f.user2, f.user1);
            read.push_back(FrameKey(t.hours, t.mins, t.secs, t.frame, bits));
        }
    }
    ltc_decoder_free(decoder);
    return Score(sent, read);
}

namespace {

// Signals shaped as real equipment delivers them, each with several bit contents.
void AddEquipmentRows(std::vector<PanelSignal>& panel) {
    const double df = 30000.0 / 1001;
    struct Content {
        const char* name;
        Timecode start;
        std::array<int, 8> userBits;
    };
    // In this code a zero bit changes level once per cell and a one changes again in the middle.
    // User bits of all zeros and all ones thus give long stretches of wide and of narrow edge
    // spacing, and the first entry mixes both.
    const Content contents[] = {
        {"10:59:58", {10, 59, 58, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"01:23:45", {1, 23, 45, 6}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"23:59:50", {23, 59, 50, 0}, {15, 15, 15, 15, 15, 15, 15, 15}},
    };
    for (const Content& c : contents) {
        for (const int rate : {22050, 48000}) {
            PanelSignal s{
                .name = std::string("A overdriven 8-bit ") + std::to_string(rate) + " Hz " + c.name,
                .rate = rate,
                .peakDb = -6,
                .model = PanelSignal::Model::kOverdrivenCapture,
                .captureRate = 22050,
                .start = c.start,
                .userBits = c.userBits};
            panel.push_back(s);
        }
    }
    struct Camera {
        const char* name;
        double area;
        double noise;
    };
    for (const Camera& c :
         {Camera{"line", 0.46, 0.010}, Camera{"mic", 1.0, 0.020}, Camera{"noisy", 0.46, 0.080}}) {
        panel.push_back({.name = std::string("B camera ") + c.name,
                         .fps = 24,
                         .model = PanelSignal::Model::kCameraImpulses,
                         .impulseArea = c.area,
                         .impulseNoise = c.noise});
    }
    struct Line {
        const char* name;
        double highPass;
        double lowPass;
    };
    struct Rate {
        const char* name;
        double fps;
        bool dropFrame;
    };
    int variant = 0;
    for (const Line& l : {Line{"hp 300", 300, 0}, Line{"hp 300 lp 3000", 300, 3000},
                          Line{"hp 300 lp 2000", 300, 2000}, Line{"lp 2000", 0, 2000}}) {
        for (const Rate& r :
             {Rate{"24 fps", 24, false}, Rate{"25 fps", 25, false}, Rate{"29.97 DF", df, true}}) {
            // Three rates and three contents stay in step, so 24 fps goes with 10:59:58, 25 fps
            // with 01:23:45 and drop-frame with 23:59:50 on each line. Adding a rate or a content
            // changes the pairing.
            const Content& c = contents[static_cast<std::size_t>(variant++ % 3)];
            panel.push_back({.name = std::string("C ") + l.name + " " + r.name + " " + c.name,
                             .fps = r.fps,
                             .dropFrame = r.dropFrame,
                             .peakDb = -6,
                             .highPassHz = l.highPass,
                             .lowPassHz = l.lowPass,
                             .start = c.start,
                             .userBits = c.userBits});
        }
    }
    // A 3-second clip whose last 2 s play twice more; a cut an hour forward.
    panel.push_back(
        {.name = "D loop back 2 s twice", .rate = 44100, .runs = {{0, 75}, {25, 50}, {25, 50}}});
    panel.push_back(
        {.name = "D jump an hour forward", .rate = 44100, .runs = {{0, 50}, {90000, 50}}});
    // Two cuts: the middle run plays inverted and the last upright. Frames 25 to 74 are sent three
    // times, 175 frames in all.
    panel.push_back({.name = "D loop back 2 s twice, hard cuts",
                     .rate = 44100,
                     .runs = {{0, 75}, {25, 50}, {25, 50}},
                     .hardCuts = true});
}

}  // namespace

// Gives the timecode a peak low enough for the sum to stay 1 dB below full scale, if the added
// signal's peak is at most crest times its RMS. Taking the timecode's RMS to be as high as its
// peak errs on the quiet side. At 0 dB and crest 3 the sum is 4 times the timecode's peak, so the
// result is -1 - 12.04 = -13.04 dB.
double HeadroomDb(double addedDb, double crest) {
    return std::min(-6.0, -1 - 20 * std::log10(1 + crest * std::pow(10, addedDb / 20)));
}

namespace {

// Hum, buzz and pink noise under the LTC, lines filtered near the bit rate, user bits that
// change, and a recording looped back in mid-frame; the rates, start times and user bits vary
// from row to row.
void AddLowFrequencyAndFilterRows(std::vector<PanelSignal>& panel) {
    const double df = 30000.0 / 1001;
    struct Rate {
        const char* name;
        double fps;
        bool dropFrame;
    };
    const Rate rates[] = {{"25 fps", 25, false},
                          {"29.97 DF", df, true},
                          {"24 fps", 24, false},
                          {"30 fps", 30, false},
                          {"23.976 fps", 24000.0 / 1001, false}};
    const Timecode starts[] = {{10, 59, 58, 1}, {1, 23, 45, 6}, {23, 59, 50, 0}, {0, 9, 59, 20}};
    const std::array<int, 8> bits[] = {{1, 2, 3, 4, 5, 6, 7, 8},
                                       {0, 0, 0, 0, 0, 0, 0, 0},
                                       {15, 15, 15, 15, 15, 15, 15, 15},
                                       {9, 0, 10, 5, 3, 12, 6, 1}};
    unsigned variant = 0;
    const auto vary = [&](PanelSignal s, const Rate& r) {
        // Raised before use, so the first row gets seed 1 and starts[1], while a rates[variant %
        // 5] argument is worked out before the call and still sees 0. Inserting a row shifts the
        // start times, user bits and seeds of the rows after it.
        ++variant;
        s.name += std::string(" ") + r.name;
        s.fps = r.fps;
        s.dropFrame = r.dropFrame;
        s.start = starts[variant % 4];
        s.userBits = bits[(variant / 2) % 4];
        s.seed = variant;
        panel.push_back(std::move(s));
    };
    for (const double hz : {50.0, 60.0}) {
        for (const double db : {-10.0, -5.0, 0.0, 3.0, 6.0}) {
            char name[64];
            std::snprintf(name, sizeof name, "E hum %.0f Hz %+.0f dB", hz, db);
            vary({.name = name, .peakDb = HeadroomDb(db, 3), .humDb = db, .humHz = hz},
                 rates[variant % 5]);
        }
    }
    vary({.name = "E buzz to 1 kHz 0 dB", .peakDb = HeadroomDb(0, 3), .humDb = 0, .buzz = true},
         rates[0]);
    for (const double snr : {12.0, 9.0, 6.0}) {
        for (int k = 0; k < 2; ++k) {
            vary({.name = "F pink noise " + std::to_string(static_cast<int>(snr)) + " dB",
                  .peakDb = HeadroomDb(-snr, 5),
                  .pinkSnrDb = snr},
                 rates[variant % 5]);
        }
    }
    // Low-pass at 0.7 of the bit rate (80 bits a frame).
    for (const int order : {5, 7}) {
        // At 30 fps the bit rate is 2400 Hz and the cutoff 1680 Hz. A run of zeros is a 1200 Hz
        // square wave whose fundamental passes; a run of ones is at 2400 Hz and is weakened, so
        // the two bit values arrive at different levels.
        for (const Rate& r : {rates[1], rates[3]}) {
            vary({.name = "G lp 0.7 x bit rate order " + std::to_string(order),
                  .peakDb = -6,
                  .lowPassHz = 0.7 * 80 * r.fps,
                  .lowPassOrder = order},
                 r);
        }
    }
    vary({.name = "G hp 500 order 4", .peakDb = -6, .highPassHz = 500, .highPassOrder = 4},
         rates[0]);
    vary({.name = "G hp 320 order 4 lp 2144 order 5",
          .peakDb = -6,
          .highPassHz = 320,
          .lowPassHz = 2144,
          .highPassOrder = 4,
          .lowPassOrder = 5},
         rates[1]);
    vary({.name = "G hp 351 order 4 lp 2248 order 8",
          .peakDb = -6,
          .highPassHz = 351,
          .lowPassHz = 2248,
          .highPassOrder = 4,
          .lowPassOrder = 8},
         rates[3]);
    vary({.name = "H user bits every second", .userBitsEverySecond = true}, rates[1]);
    vary({.name = "H user bits every frame", .countingUserBits = true}, rates[2]);
    // At 25 fps 2.5171 s is 62.9 frames, so the jump falls inside a frame. Going back 2 s is 50
    // whole frames, which keeps the bit positions aligned across it.
    vary({.name = "I loop back 2 s mid-frame twice in 3 s",
          .rate = 44100,
          .frames = 250,
          .splicesAt = {2.5171, 4.0313}},
         rates[0]);
}

}  // namespace

std::vector<PanelSignal> StandardPanel() {
    std::vector<PanelSignal> panel;
    // Designated initialisers must follow the order in which PanelSignal declares its fields;
    // those left out take its defaults.
    auto add = [&panel](PanelSignal s) { panel.push_back(std::move(s)); };
    const double df = 30000.0 / 1001;
    add({.name = "clean -3 dBFS"});
    for (const double level : {-30.0, -40.0, -60.0}) {
        add({.name = "clean " + std::to_string(static_cast<int>(level)) + " dBFS",
             .peakDb = level});
    }
    for (const double snr : {10.0, 6.0, 3.0, 0.0}) {
        for (const unsigned seed : {1u, 2u}) {
            add({.name = "noise " + std::to_string(static_cast<int>(snr)) + " dB seed " +
                         std::to_string(seed),
                 .peakDb = -6,
                 .snrDb = snr,
                 .seed = seed});
        }
    }
    for (const int rate : {16000, 22050, 44100, 96000, 176400, 192000}) {
        add({.name = std::to_string(rate) + " Hz", .rate = rate});
    }
    add({.name = "23.976 fps", .fps = 24000.0 / 1001});
    add({.name = "24 fps", .fps = 24});
    add({.name = "29.97 DF", .fps = df, .dropFrame = true});
    add({.name = "30 fps", .fps = 30});
    add({.name = "reverse 25 fps", .reverse = true});
    add({.name = "reverse 29.97 DF 96000 Hz",
         .rate = 96000,
         .fps = df,
         .dropFrame = true,
         .reverse = true});
    add({.name = "reverse 16000 Hz 30 fps", .rate = 16000, .fps = 30, .reverse = true});
    for (const double speed : {0.5, 2.0, 3.0}) {
        add({.name = "varispeed " + std::to_string(speed).substr(0, 3) + "x", .speed = speed});
    }
    add({.name = "overdriven AC-coupled", .overdriven = true});
    add({.name = "spikes (high-pass, 1/4 cell)", .spikeCells = 0.25});
    add({.name = "spikes with ringing", .spikeCells = 0.25, .ringing = true});
    add({.name = "spikes (high-pass, 1/20 cell)", .spikeCells = 0.05});
    add({.name = "spikes 1/20 cell with ringing", .spikeCells = 0.05, .ringing = true});
    add({.name = "spikes -30 dBFS, 20 dB SNR", .peakDb = -30, .snrDb = 20, .spikeCells = 0.25});
    add({.name = "user bits counting", .countingUserBits = true});
    add({.name = "user bits counting, noise 6 dB", .snrDb = 6, .countingUserBits = true});
    add({.name = "silence and noise only", .peakDb = -200, .snrDb = -1000, .frames = 0});
    for (const double depth : {12.0, 20.0, 24.0}) {
        add({.name = "dropouts " + std::to_string(static_cast<int>(depth)) + " dB",
             .dropoutDb = depth});
    }
    AddEquipmentRows(panel);
    // The speed changing in mid-signal: the conditioning's measured cell must follow it.
    for (const auto& [from, to] : {std::pair{1.0, 1.4}, std::pair{1.0, 0.7}, std::pair{1.0, 2.0},
                                   std::pair{2.0, 1.0}, std::pair{0.5, 1.0}}) {
        char name[64];
        std::snprintf(name, sizeof name, "speed change %.1fx to %.1fx", from, to);
        // The change comes halfway through the frames: from 1.0 to 2.0, a bit of 24 samples
        // becomes one of 12. The pairs cover speeding up and slowing down, and starts away from
        // normal speed.
        add({.name = name, .speed = from, .speedAfter = to});
    }
    AddLowFrequencyAndFilterRows(panel);
    return panel;
}

}  // namespace orvane::test
