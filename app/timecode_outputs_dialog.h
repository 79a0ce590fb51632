// Config > Timecode Outputs...: MTC, Art-Net and OSC on or off, their addresses and the offset.
#pragma once

#include "timecode_outputs.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvane {

class TimecodeOutputsDialog final : public QDialog {
  public:
    // `states`: MTC's, Art-Net's and OSC's as they last said (empty: off or not started),
    // shown under each output's row.
    TimecodeOutputsDialog(const OutputSettings& settings, const std::array<std::string, 3>& states,
                          QWidget* parent = nullptr);

    // The settings as the controls hold them.
    OutputSettings Settings() const;

    // OK keeps the dialog open while a host is empty, with the reason under the controls.
    void accept() override;

  private:
    QCheckBox* mtc_;
    QComboBox* mtcBackend_;
    QCheckBox* artnet_;
    QLineEdit* artnetHost_;
    QSpinBox* artnetPort_;
    QCheckBox* osc_;
    QLineEdit* oscHost_;
    QSpinBox* oscPort_;
    QSpinBox* offset_;
    QLabel* problem_;
    std::array<QLabel*, 3> states_{};
};

}  // namespace orvane
