#include "timecode_outputs_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

QSpinBox* PortBox(int port, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    // The range comes before the value: a new spin box stops at 99 and would cut a port of 8000
    // down to that.
    box->setRange(1, 65535);
    box->setValue(port);
    return box;
}

}  // namespace

TimecodeOutputsDialog::TimecodeOutputsDialog(const OutputSettings& s,
                                             const std::array<std::string, 4>& states,
                                             AudioOutputs& outputs, int captureSlot,
                                             QWidget* parent)
    : QDialog(parent), outputs_(outputs), captureSlot_(captureSlot) {
    setWindowTitle("Timecode Outputs");
    setObjectName("TimecodeOutputs");
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Under each output, what it last said of itself: running, or why not.
    const auto stateRow = [&](std::size_t k, const char* name) {
        states_[k] = new QLabel(QString::fromStdString(states[k]), this);
        states_[k]->setObjectName(QString(name) + "State");
        states_[k]->setWordWrap(true);
        states_[k]->setVisible(!states[k].empty());
        grid->addWidget(states_[k], row++, 0, 1, 6);
    };

    mtc_ = new QCheckBox("&MIDI timecode (port Orvane:MTC)", this);
    mtc_->setObjectName("mtc");
    mtc_->setChecked(s.mtc);
    mtcBackend_ = new QComboBox(this);
    mtcBackend_->setObjectName("mtcBackend");
    mtcBackend_->addItems({"ALSA sequencer", "JACK"});
    mtcBackend_->setCurrentIndex(s.mtcJack ? 1 : 0);
    grid->addWidget(mtc_, row, 0, 1, 2);
    grid->addWidget(mtcBackend_, row++, 2, 1, 2);
    stateRow(0, "mtc");

    // An output sent to an address: its box, host and port on one row.
    const auto addressRow = [&](const char* text, const char* name, bool on, const OutputAddress& a,
                                const char* hostLabel, QCheckBox*& box, QLineEdit*& host,
                                QSpinBox*& port) {
        box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setChecked(on);
        host = new QLineEdit(QString::fromStdString(a.host), this);
        host->setObjectName(QString(name) + "Host");
        port = PortBox(a.port, this);
        port->setObjectName(QString(name) + "Port");
        grid->addWidget(box, row, 0, 1, 2);
        grid->addWidget(new QLabel(hostLabel, this), row, 2);
        grid->addWidget(host, row, 3);
        grid->addWidget(new QLabel("Port:", this), row, 4);
        grid->addWidget(port, row++, 5);
    };
    addressRow("&Art-Net timecode", "artnet", s.artnet, s.artnetAddress, "Address:", artnet_,
               artnetHost_, artnetPort_);
    stateRow(1, "artnet");
    addressRow("&OSC", "osc", s.osc, s.oscAddress, "Host:", osc_, oscHost_, oscPort_);
    stateRow(2, "osc");

    // LTC out: a device of the list, JACK, or the one set before if it is not listed now (it
    // may be unplugged): the setting is kept.
    ltcOut_ = new QCheckBox("&LTC out", this);
    ltcOut_->setObjectName("ltcOut");
    ltcOut_->setChecked(s.ltcOut);
    ltcOutDevice_ = new QComboBox(this);
    ltcOutDevice_->setObjectName("ltcOutDevice");
    for (const AudioOutputEntry& e : outputs_.List()) {
        ltcOutDevice_->addItem(QString::fromStdString(e.description), QString::fromStdString(e.id));
    }
    ltcOutDevice_->addItem("JACK (port Orvane:LTC)", QString("jack"));
    if (!s.ltcOutDevice.empty()) {
        const QString id = QString::fromStdString(s.ltcOutDevice);
        if (ltcOutDevice_->findData(id) < 0) {
            ltcOutDevice_->addItem(id + " (not present)", id);
        }
        ltcOutDevice_->setCurrentIndex(ltcOutDevice_->findData(id));
    }
    ltcOutLevel_ = new QSpinBox(this);
    ltcOutLevel_->setObjectName("ltcOutLevel");
    ltcOutLevel_->setRange(-60, 0);
    ltcOutLevel_->setSuffix(" dBFS");
    ltcOutLevel_->setValue(static_cast<int>(std::lround(s.ltcOutLevel)));
    grid->addWidget(ltcOut_, row, 0, 1, 2);
    grid->addWidget(ltcOutDevice_, row, 2, 1, 2);
    grid->addWidget(new QLabel("Level:", this), row, 4);
    grid->addWidget(ltcOutLevel_, row++, 5);
    stateRow(3, "ltcOut");

    offset_ = new QSpinBox(this);
    offset_->setObjectName("offset");
    offset_->setRange(-kMaxOutputOffsetMs, kMaxOutputOffsetMs);
    offset_->setSuffix(" ms");
    offset_->setValue(s.offsetMs);
    // A label's mnemonic shows as an underline only with a buddy to give the focus to.
    auto* offsetLabel = new QLabel("O&ffset (ahead):", this);
    offsetLabel->setBuddy(offset_);
    grid->addWidget(offsetLabel, row, 0, 1, 2);
    grid->addWidget(offset_, row, 2, 1, 2);
    // The offset measured: LTC played on LTC out's device, read back on the capture input.
    measure_ = new QPushButton("M&easure", this);
    measure_->setObjectName("measure");
    measure_->setToolTip(
        "Play LTC on LTC out's device and read it back on the input: the output "
        "must be heard there (a cable, or the device's monitor)");
    connect(measure_, &QPushButton::clicked, this, &TimecodeOutputsDialog::Measure);
    grid->addWidget(measure_, row++, 4, 1, 2);
    measureState_ = new QLabel(this);
    measureState_->setObjectName("measureState");
    measureState_->setWordWrap(true);
    grid->addWidget(measureState_, row++, 0, 1, 6);

    problem_ = new QLabel(this);
    problem_->setObjectName("problem");
    grid->addWidget(problem_, row++, 0, 1, 6);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TimecodeOutputsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 6);
}

TimecodeOutputsDialog::~TimecodeOutputsDialog() {
    outputs_.Cancel();
}

// The dialog grows to a new text's lines (a wrapped label asks for its height only when laid out).
void TimecodeOutputsDialog::SayMeasure(const QString& text) {
    measureState_->setText(text);
    adjustSize();
}

void TimecodeOutputsDialog::Measure() {
    const std::string device = ltcOutDevice_->currentData().toString().toStdString();
    if (device == "jack") {
        SayMeasure("Measure plays on an audio device, not on JACK.");
        return;
    }
    measure_->setEnabled(false);
    SayMeasure("Measuring for ten seconds on " + ltcOutDevice_->currentText() + " and input " +
               QString::number(captureSlot_) + "...");
    outputs_.Measure(device, captureSlot_, [this](bool ok, int offsetMs, const std::string& text) {
        Measured(ok, offsetMs, text);
    });
}

void TimecodeOutputsDialog::Measured(bool ok, int offsetMs, const std::string& text) {
    measure_->setEnabled(true);
    if (!ok) {
        SayMeasure("Not measured: " + QString::fromStdString(text));
        return;
    }
    offset_->setValue(std::clamp(offsetMs, -kMaxOutputOffsetMs, kMaxOutputOffsetMs));
    SayMeasure(QString::fromStdString(text) + "; offset set to " +
               QString::number(offset_->value()) + " ms.");
}

OutputSettings TimecodeOutputsDialog::Settings() const {
    OutputSettings s;
    s.mtc = mtc_->isChecked();
    s.mtcJack = mtcBackend_->currentIndex() == 1;
    s.artnet = artnet_->isChecked();
    s.artnetAddress = {artnetHost_->text().trimmed().toStdString(), artnetPort_->value()};
    s.osc = osc_->isChecked();
    s.oscAddress = {oscHost_->text().trimmed().toStdString(), oscPort_->value()};
    s.ltcOut = ltcOut_->isChecked();
    s.ltcOutDevice = ltcOutDevice_->currentData().toString().toStdString();
    s.ltcOutLevel = ltcOutLevel_->value();
    s.offsetMs = offset_->value();
    return s;
}

void TimecodeOutputsDialog::accept() {
    const OutputSettings s = Settings();
    // A host may stay empty while its output is off. Returning without calling QDialog::accept()
    // leaves the dialog open with the entries intact.
    if ((s.artnet && s.artnetAddress.host.empty()) || (s.osc && s.oscAddress.host.empty())) {
        problem_->setText("Give the address to send to.");
        return;
    }
    QDialog::accept();
}

}  // namespace orvane
