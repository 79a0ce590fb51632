// Config > Timecode Outputs...: MTC, Art-Net, OSC and LTC out on or off, their addresses, LTC
// out's device and level, and the offset, which Measure finds from a round trip of LTC.
#pragma once

#include "audio_outputs.h"
#include "timecode_outputs.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QSpinBox;

namespace orvane {

class TimecodeOutputsDialog final : public QDialog {
  public:
    // `states`: MTC's, Art-Net's, OSC's and LTC out's as they last said (empty: off or not
    // started), shown under each output's row. `outputs` lists LTC out's devices and measures;
    // `captureSlot`: the capture input it measures on (1 to 5).
    TimecodeOutputsDialog(const OutputSettings& settings, const std::array<std::string, 4>& states,
                          AudioOutputs& outputs, int captureSlot, QWidget* parent = nullptr);
    ~TimecodeOutputsDialog() override;

    // The settings as the controls hold them.
    OutputSettings Settings() const;

    // OK keeps the dialog open while a host is empty, with the reason under the controls.
    void accept() override;

  private:
    void Measure();
    void SayMeasure(const QString& text);
    void Measured(bool ok, int offsetMs, const std::string& text);

    QCheckBox* mtc_;
    QComboBox* mtcBackend_;
    QCheckBox* artnet_;
    QLineEdit* artnetHost_;
    QSpinBox* artnetPort_;
    QCheckBox* osc_;
    QLineEdit* oscHost_;
    QSpinBox* oscPort_;
    QCheckBox* ltcOut_;
    QComboBox* ltcOutDevice_;
    QSpinBox* ltcOutLevel_;
    QSpinBox* offset_;
    QPushButton* measure_;
    QLabel* measureState_;
    QLabel* problem_;
    std::array<QLabel*, 4> states_{};
    AudioOutputs& outputs_;
    int captureSlot_;
};

}  // namespace orvane
