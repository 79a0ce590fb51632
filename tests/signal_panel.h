// A panel of LTC signals as recordings deliver them, made by libltc's encoder and degraded here
// (level, seeded noise, filters, overshoot, spikes, rates, varispeed), and how many frames two
// decoders read from each: Orvane's (conditioning, slicer, assembler) and libltc's.
#pragma once

#include <string>
#include <vector>

namespace orvane::test {

struct PanelSignal {
    std::string name;
    int rate = 48000;
    double fps = 25.0;  // true frame rate: 24000/1001, 24, 25, 30000/1001, 30
    bool dropFrame = false;
    bool reverse = false;
    double speed = 1.0;       // varispeed: the signal runs this much faster than its rate
    double peakDb = -3.0;     // peak level, dBFS
    double snrDb = 1000;      // RMS of the whole signal over RMS of Gaussian white noise
    bool overdriven = false;  // clipped square wave, high-passed near 100 Hz, with ripple
    double spikeCells = 0;    // >0: first-order high-pass with this time constant, in bit cells
    bool ringing = false;     // with spikes: a damped ring after each edge
    bool countingUserBits = false;  // user bits that change with every frame
    int frames = 500;
    unsigned seed = 1;
};

struct PanelScore {
    int sent = 0;
    int read = 0;      // frames read that were sent
    int wrong = 0;     // frames read that were never sent
    std::string rate;  // Orvane's measured rate at the end, as the rate label shows it
    std::vector<std::string> falseFrames;  // each as "previous frame read -> false frame"
    std::vector<std::string> missed;       // frames sent and never read
    double Recall() const { return sent ? static_cast<double>(read) / sent : 0; }
};

// The signal as 16-bit samples.
std::vector<short> MakePanelSignal(const PanelSignal& s, std::vector<std::string>* sentFrames);

PanelScore ScoreOrvane(const PanelSignal& s);
PanelScore ScoreLibltc(const PanelSignal& s);

// The panel the goals are measured on.
std::vector<PanelSignal> StandardPanel();

}  // namespace orvane::test
