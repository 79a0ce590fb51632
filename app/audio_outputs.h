// What the Timecode Outputs dialog asks of the audio outputs: their list, for LTC out, and a
// measurement of the round trip from one to the capture input (the offset that puts the outputs
// on the input's time). Both run in the command-line programs beside the window, which load Qt
// Multimedia and time the signal; tests plug in a double.
#pragma once

#include <QObject>
#include <QProcess>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

struct AudioOutputEntry {
    std::string id;  // what LTC out is set to
    std::string description;
};

class AudioOutputs {
  public:
    virtual ~AudioOutputs() = default;
    virtual std::vector<AudioOutputEntry> List() = 0;
    // Plays LTC on `output` and reads it back on capture slot `slot` (1 to 5); `done` hears, on
    // the UI thread, the offset to use, or false and why. One measurement at a time; Cancel (or
    // this going) ends the one under way without calling `done`.
    using Measured = std::function<void(bool ok, int offsetMs, const std::string& text)>;
    virtual void Measure(const std::string& output, int slot, Measured done) = 0;
    virtual void Cancel() = 0;
};

// The real ones: orvane-generate --list-devices and orvane-decode --calibrate.
class ProgramAudioOutputs final : public AudioOutputs {
  public:
    ProgramAudioOutputs();
    ~ProgramAudioOutputs() override;
    std::vector<AudioOutputEntry> List() override;
    void Measure(const std::string& output, int slot, Measured done) override;
    void Cancel() override;

  private:
    std::unique_ptr<QProcess> measuring_;
};

// What orvane-decode --calibrate printed: the offset of its "--output-offset N" line, and the
// round trip line to show; false when neither is there (its error then in `text`).
bool ParseCalibration(const std::string& output, int& offsetMs, std::string& text);

}  // namespace orvane
