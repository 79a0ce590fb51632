// Mains hum and its harmonics, found and taken away sample by sample.
//
// Hum is a line at 50 or 60 Hz (within a few tenths of a percent) and a series of harmonics; a
// high-pass under the LTC band takes the fundamental away but not the harmonics that reach up to
// the band (the 7th of 60 Hz lies at 420 Hz, a buzz's odd ones at 1 kHz), and at the hum's level
// they move the baseline the trigger works around. A notch that follows each harmonic removes
// them and hardly anything of the LTC, whose energy is spread over the band: a few hertz around
// each harmonic.
//
// The line is found on the low band's chunk means: each nominal frequency is demodulated (the
// chunk means times a phasor at the frequency followed, averaged over a quarter of a second),
// and the demodulated phasor's turning from one window to the next is how far the frequency
// followed is off, so it is pulled onto the mains frequency itself. Over a quarter of a second a
// line holds 2 |D|^2 of the power; pink noise puts well under 1 % of the input's power into that
// width, hum 10 dB under the LTC about 7 %. Once the line holds over 2 % of the input's power for
// four windows in a row, the harmonics under 0.45 times the bit rate are cancelled (an LMS fit
// of a cosine and a sine at each, their phase from the line's), until sixteen windows in a row
// hold less than 0.5 %.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>

namespace orvane {

class MainsHum {
  public:
    static constexpr int kMaxHarmonics = 24;

    // `chunk`: the samples each chunk mean is taken over.
    MainsHum(int samplingRate, std::size_t chunk);

    // The mean of the input over the next chunk.
    void Watch(double chunkMean);
    // A window of chunks ended; `inputPower`: the input's mean square over it, `lowShare`: the
    // share of it under a sixteenth of the bit rate.
    void EndWindow(double inputPower, double lowShare);
    // The chunk means are wanted (see EndWindow).
    bool Watching() const { return watching_; }

    bool On() const { return harmonics_ > 0; }
    double Frequency() const { return lines_[line_].hz; }
    // The share of the input's power in the line followed (its fundamental), last window.
    double Share() const { return share_; }
    // `n` samples of input, the hum taken away in place (while On()).
    void Cancel(std::int32_t* x, std::size_t n);

  private:
    struct Line {
        double nominal;
        double hz;                   // followed
        std::complex<double> phase;  // the phasor the chunks are demodulated with
        std::complex<double> step;   // its turn per chunk
        std::complex<double> d;      // the demodulated chunk means, averaged
        std::complex<double> dBefore;
    };
    void Tune(Line& line);
    int HarmonicsWanted() const;

    double rate_;
    double share_ = 0;
    std::size_t chunk_;
    double alpha_;  // the demodulator's averaging per chunk
    std::array<Line, 2> lines_;
    int line_ = 0;          // the one cancelled (or last cancelled)
    int chunks_ = 0;        // demodulated since the last window
    bool watching_ = true;  // from the start: hum is there before the LTC
    int above_ = 0;
    int below_ = 0;
    double power_ = 0;  // the input's, followed per window

    // The canceller: the fundamental's phasor and its step per sample, the fitted weights.
    int harmonics_ = 0;
    std::complex<double> rotor_{1, 0};
    std::complex<double> rotorStep_{1, 0};
    double mu_;
    std::array<double, kMaxHarmonics> a_{};
    std::array<double, kMaxHarmonics> b_{};
};

}  // namespace orvane
