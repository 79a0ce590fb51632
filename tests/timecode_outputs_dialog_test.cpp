// Config > Timecode Outputs...: the dialog starts the outputs, says their states and keeps the
// settings.
#include "window_rig.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Two outputs listed; a measurement answers at the next turn of the event loop, as the
// program's would when it ends.
class FakeAudioOutputs final : public AudioOutputs {
  public:
    std::vector<AudioOutputEntry> List() override {
        return {{"alsa_output.usb-Interface-00.analog-stereo", "USB Interface"},
                {"ltcsink", "Null Output"}};
    }
    void Measure(const std::string& output, int slot, Measured done) override {
        measuredOn = output;
        measuredSlot = slot;
        QTimer::singleShot(0, [done, this] { done(ok, 37, text); });
    }
    void Cancel() override {}
    bool ok = true;
    std::string text = "round trip 74.2 ms (spread 1.3 ms, min 71.0, max 77.9) over 240 frames";
    std::string measuredOn;
    int measuredSlot = 0;
};

TEST(TimecodeOutputsWindow, DialogStartsOutputsReportsThemAndKeepsTheSettings) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    d.SetAudioOutputs(std::make_unique<FakeAudioOutputs>());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_NE(d.Action(kCmdTimecodeOutputs), nullptr);
    EXPECT_EQ(d.Action(kCmdTimecodeOutputs)->text(), "&Timecode Outputs...");
    EXPECT_FALSE(d.Outputs().Running());  // off until turned on

    bool drawnWhole = true;
    WhenModal([&drawnWhole](QDialog& dialog) {
        // Every label and box shows its whole text.
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QCheckBox*>(w) != nullptr) {
                if (w->isVisible() && w->width() < w->sizeHint().width()) {
                    drawnWhole = false;
                }
            }
        }
        dialog.findChild<QCheckBox*>("artnet")->setChecked(true);
        dialog.findChild<QLineEdit*>("artnetHost")->setText("127.0.0.1");
        dialog.findChild<QSpinBox*>("artnetPort")->setValue(16454);
        dialog.findChild<QLineEdit*>("oscHost")->setText("no-such-host.invalid");
        dialog.findChild<QSpinBox*>("offset")->setValue(-20);
        // LTC out chosen but left off: kept for the next time.
        auto* ltcDevice = dialog.findChild<QComboBox*>("ltcOutDevice");
        ltcDevice->setCurrentIndex(ltcDevice->findData(QString("ltcsink")));
        dialog.findChild<QSpinBox*>("ltcOutLevel")->setValue(-10);
        dialog.accept();
    });
    d.Dispatch(kCmdTimecodeOutputs);
    EXPECT_TRUE(drawnWhole);
    EXPECT_TRUE(d.Outputs().Running());
    EXPECT_TRUE(PaneShows(d, "Art-Net: sending to 127.0.0.1:16454")) << d.PaneText(0).toStdString();
    EXPECT_EQ(d.PaneText(1), "True");

    // An address that does not resolve is said (from the outputs' thread, so a slow resolver
    // never holds up the window), and tried again.
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("artnet")->setChecked(false);
        dialog.findChild<QCheckBox*>("osc")->setChecked(true);
        dialog.accept();
    });
    d.Dispatch(kCmdTimecodeOutputs);
    EXPECT_TRUE(PaneShows(
        d,
        "OSC: cannot send to no-such-host.invalid:9000 ('no-such-host.invalid' does not resolve"))
        << d.PaneText(0).toStdString();
    EXPECT_EQ(d.PaneText(1), "Error");

    // Art-Net on again beside the failing OSC: its start does not hide the failure in the status
    // bar; the properties list and the dialog show both outputs' states.
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("artnet")->setChecked(true);
        dialog.accept();
    });
    d.Dispatch(kCmdTimecodeOutputs);
    const auto listed = [&d] { return d.Properties()->Value(kRowOutputs).contains("Art-Net:"); };
    for (int i = 0; i < 500 && !listed(); ++i) {
        QTest::qWait(10);
    }
    const std::string row = d.Properties()->Value(kRowOutputs).toStdString();
    EXPECT_NE(row.find("Art-Net: sending to 127.0.0.1:16454"), std::string::npos) << row;
    EXPECT_NE(row.find("OSC failed: cannot send to no-such-host.invalid:9000"), std::string::npos)
        << row;
    EXPECT_TRUE(d.PaneText(0).startsWith("OSC: cannot send to")) << d.PaneText(0).toStdString();
    EXPECT_EQ(d.PaneText(1), "Error");
    std::string artnetState, oscState;
    WhenModal([&](QDialog& dialog) {
        artnetState = dialog.findChild<QLabel*>("artnetState")->text().toStdString();
        oscState = dialog.findChild<QLabel*>("oscState")->isVisible()
                       ? dialog.findChild<QLabel*>("oscState")->text().toStdString()
                       : "(hidden)";
        dialog.findChild<QCheckBox*>("artnet")->setChecked(false);
        dialog.accept();
    });
    d.Dispatch(kCmdTimecodeOutputs);
    EXPECT_EQ(artnetState, "sending to 127.0.0.1:16454");
    EXPECT_TRUE(oscState.starts_with("Failed: cannot send to no-such-host.invalid")) << oscState;

    rig.Stop();
    EXPECT_EQ(rig.settings.Get("Outputs", "artnet"), 0);
    EXPECT_EQ(rig.settings.Get("Outputs", "artnetPort"), 16454);
    EXPECT_EQ(rig.settings.Get("Outputs", "osc"), 1);
    EXPECT_EQ(rig.settings.texts.at("outputs/oschost"), "no-such-host.invalid");
    EXPECT_EQ(rig.settings.Get("Outputs", "offset"), -20);
    EXPECT_EQ(rig.settings.Get("Outputs", "ltcOut"), 0);
    EXPECT_EQ(rig.settings.Get("Outputs", "ltcOutLevel"), -10);
    EXPECT_EQ(rig.settings.texts.at("outputs/ltcoutdevice"), "ltcsink");

    // They come back at the next start, and a damaged value falls back to its default.
    rig.settings.Set("Outputs", "artnet", 1);
    rig.settings.Set("Outputs", "oscPort", 70000);
    rig.settings.texts["outputs/artnethost"] = "bad host";
    COrvane3Dlg& again = rig.Start();
    EXPECT_TRUE(again.Outputs().Running());
    EXPECT_EQ(again.Outputs().Settings().artnetAddress.host, "127.0.0.1");
    EXPECT_EQ(again.Outputs().Settings().oscAddress.port, 9000);
    EXPECT_EQ(again.Outputs().Settings().offsetMs, -20);
    EXPECT_EQ(again.Outputs().Settings().ltcOutDevice, "ltcsink");
    EXPECT_EQ(again.Outputs().Settings().ltcOutLevel, -10);
    rig.Stop();
}

// LTC out's row: the listed devices and JACK, a device set before kept when it is not listed,
// the level; Measure sets the offset from the round trip, or says why it could not.
TEST(TimecodeOutputsWindow, LtcOutRowAndMeasure) {
    FakeAudioOutputs outputs;
    OutputSettings s;
    s.ltcOut = true;
    s.ltcOutDevice = "gone.device";
    s.ltcOutLevel = -12;
    TimecodeOutputsDialog dialog(s, {}, outputs, 2);
    dialog.show();
    auto* device = dialog.findChild<QComboBox*>("ltcOutDevice");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->count(), 4);
    EXPECT_EQ(device->itemText(0), "USB Interface");
    EXPECT_EQ(device->itemText(2), "JACK (port Orvane:LTC)");
    EXPECT_EQ(device->currentText(), "gone.device (not present)");
    EXPECT_EQ(dialog.Settings().ltcOutDevice, "gone.device");
    EXPECT_EQ(dialog.Settings().ltcOutLevel, -12);
    EXPECT_TRUE(dialog.Settings().ltcOut);

    device->setCurrentIndex(1);
    auto* measure = dialog.findChild<QPushButton*>("measure");
    auto* state = dialog.findChild<QLabel*>("measureState");
    measure->click();
    EXPECT_FALSE(measure->isEnabled());
    EXPECT_TRUE(state->text().startsWith("Measuring for ten seconds on Null Output and input 2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return measure->isEnabled(); }, 5000));
    EXPECT_EQ(outputs.measuredOn, "ltcsink");
    EXPECT_EQ(outputs.measuredSlot, 2);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("offset")->value(), 37);
    EXPECT_EQ(dialog.Settings().offsetMs, 37);
    EXPECT_TRUE(state->text().endsWith("offset set to 37 ms.")) << state->text().toStdString();
    // The label is drawn with the whole text, once laid out: its height holds the wrapped lines.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state->height() >= state->heightForWidth(state->width()); }, 2000))
        << state->height() << " " << state->heightForWidth(state->width());

    outputs.ok = false;
    outputs.text = "calibration: 0 frames read back on device 2";
    dialog.findChild<QSpinBox*>("offset")->setValue(5);
    measure->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return measure->isEnabled(); }, 5000));
    EXPECT_EQ(state->text(), "Not measured: calibration: 0 frames read back on device 2");
    EXPECT_EQ(dialog.Settings().offsetMs, 5);

    device->setCurrentIndex(2);
    measure->click();
    EXPECT_EQ(state->text(), "Measure plays on an audio device, not on JACK.");
}

TEST(TimecodeOutputsWindow, CalibrationOutputRead) {
    struct Case {
        const char* output;
        bool ok;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {"round trip 74.2 ms (spread 1.3 ms, min 71.0, max 77.9) over 240 frames\n"
         "--output-offset 37 (half the round trip, for an output and input of like latency)\n",
         true, 37, "round trip 74.2 ms (spread 1.3 ms, min 71.0, max 77.9) over 240 frames"},
        {"orvane-decode: calibration: 3 frames read back on device 1: no round trip\n", false, 0,
         "calibration: 3 frames read back on device 1: no round trip"},
        {"", false, 0, "no round trip measured"},
    };
    for (const Case& c : cases) {
        int offset = 0;
        std::string text;
        EXPECT_EQ(ParseCalibration(c.output, offset, text), c.ok) << c.output;
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace orvane::test
