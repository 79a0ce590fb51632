// A panel of LTC signals as recordings deliver them, made by libltc's encoder and degraded here
// (level, seeded noise, filters, overshoot, spikes, rates, varispeed), and how many frames two
// decoders read from each: Orvane's (conditioning, slicer, assembler) and libltc's.
#pragma once

#include "ltc_signal.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

struct PanelSignal {
    std::string name;
    int rate = 48000;
    double fps = 25.0;  // true frame rate: 24000/1001, 24, 25, 30000/1001, 30
    bool dropFrame = false;
    bool reverse = false;
    double speed = 1.0;       // varispeed: the signal runs this much faster than its rate
    double speedAfter = 0;    // >0: from the middle frame on it runs this much faster
    double peakDb = -3.0;     // peak level, dBFS
    double snrDb = 1000;      // RMS of the whole signal over RMS of Gaussian white noise
    bool overdriven = false;  // clipped square wave, high-passed near 100 Hz, with ripple
    double spikeCells = 0;    // >0: first-order high-pass with this time constant, in bit cells
    bool ringing = false;     // with spikes: a damped ring after each edge
    double dropoutDb = 0;     // >0: a tape's dropouts this deep, 100 ms each (5 ms ramps) every 2 s
    bool countingUserBits = false;  // user bits that change with every frame
    bool keepParity = false;        // see SignalSpec
    int frames = 500;
    unsigned seed = 1;

    // The equipment's shape of the signal (see signal_models.h); libltc's own output otherwise.
    enum class Model {
        kLibltc,
        kOverdrivenCapture,  // an overdriven AC-coupled 8-bit capture at captureRate
        kCameraImpulses,     // a camera adapter's impulses, one per level change
    };
    Model model = Model::kLibltc;
    int captureRate = 0;     // overdriven capture: made at this rate, resampled to `rate`
    double impulseArea = 0;  // camera: full scale x samples per level change
    double impulseNoise = 0;
    double highPassHz = 0;  // two-pole Butterworth filters after the level is set
    double lowPassHz = 0;
    int highPassOrder = 2;
    int lowPassOrder = 2;
    // Mains hum (see MainsHum): its RMS this many dB relative to the signal's (-1000: none).
    double humDb = -1000;
    double humHz = 50;
    double humSpread = 0.006;  // see MainsHum
    bool buzz = false;
    double pinkSnrDb = 1000;  // the signal's RMS over pink noise's (see PinkNoise), as snrDb
    bool userBitsEverySecond = false;  // see SignalSpec
    // Forward playback that jumps back `spliceBackSeconds` at each of these times (seconds into
    // the signal, anywhere in a frame); the frames cut by a jump are not sent.
    std::vector<double> splicesAt{};
    double spliceBackSeconds = 2;
    Timecode start{10, 59, 58, 1};
    std::array<int, 8> userBits{1, 2, 3, 4, 5, 6, 7, 8};
    // Looped or cut playback: runs of (first frame after `start`, count); empty: `frames` from
    // `start`.
    std::vector<std::pair<int, int>> runs{};
    bool hardCuts = false;  // see FramePlan
};

struct PanelScore {
    int sent = 0;
    int read = 0;      // frames read that were sent
    int wrong = 0;     // frames read that were never sent
    std::string rate;  // Orvane's measured rate at the end, as the rate label shows it
    std::vector<std::string> falseFrames;  // each as "previous frame read -> false frame"
    std::vector<std::string> missed;       // frames sent and never read
    bool inOrder = true;  // the frames read that were sent came in the order they were sent
    double Recall() const { return sent ? static_cast<double>(read) / sent : 0; }
};

// A frame key as listed ("HH:MM:SS:FF 87654321") is the frame sent: the same, or with '?' for
// the user-bit groups the decoder did not confirm.
bool SameFrame(const std::string& read, const std::string& sent);

// The signal as 16-bit samples.
std::vector<short> MakePanelSignal(const PanelSignal& s, std::vector<std::string>* sentFrames);

PanelScore ScoreOrvane(const PanelSignal& s);
PanelScore ScoreLibltc(const PanelSignal& s);

// The peak level for LTC with a signal `addedDb` relative to its RMS added, whose peak is `crest`
// times its RMS: -6 dBFS, or lower where the sum would clip (a recording's gain is set for the
// sum). A hum's partials add up to under three times its RMS, Gaussian noise stays within five.
double HeadroomDb(double addedDb, double crest);

// The panel the goals are measured on.
std::vector<PanelSignal> StandardPanel();

}  // namespace orvane::test
