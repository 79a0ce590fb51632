// Config > Timecode Outputs...: the dialog starts the outputs, says their states and keeps the
// settings.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(TimecodeOutputsWindow, DialogStartsOutputsReportsThemAndKeepsTheSettings) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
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

    // They come back at the next start, and a damaged value falls back to its default.
    rig.settings.Set("Outputs", "artnet", 1);
    rig.settings.Set("Outputs", "oscPort", 70000);
    rig.settings.texts["outputs/artnethost"] = "bad host";
    COrvane3Dlg& again = rig.Start();
    EXPECT_TRUE(again.Outputs().Running());
    EXPECT_EQ(again.Outputs().Settings().artnetAddress.host, "127.0.0.1");
    EXPECT_EQ(again.Outputs().Settings().oscAddress.port, 9000);
    EXPECT_EQ(again.Outputs().Settings().offsetMs, -20);
    rig.Stop();
}

}  // namespace
}  // namespace orvane::test
