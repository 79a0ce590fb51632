// The main window on Qt's offscreen platform: start-up, settings, shut-down, keys and the
// properties list, with settings in memory and a capture backend without audio.
#include "fake_capture.h"
#include "fakes.h"
#include "ltc_signal.h"
#include "main_dialog.h"
#include "properties_list.h"
#include "settings_store.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {
namespace {

struct WindowRig {
    MemorySettingsStore settings;
    FakeCaptureBackend capture;
    FakeClock clock;
    std::unique_ptr<COrvane3Dlg> dialog;

    explicit WindowRig(int devices = 1, bool fonts = true) {
        for (int i = 0; i < devices; ++i) {
            capture.state.devices.push_back(
                {"id" + std::to_string(i), "Input " + std::to_string(i + 1)});
        }
        fontFolders = fonts ? QStringList{ORVANE_DSEG_DIR} : QStringList{"/nonexistent"};
    }
    COrvane3Dlg& Start() {
        dialog =
            std::make_unique<COrvane3Dlg>(DialogServices{settings, capture, clock, fontFolders});
        dialog->Stream().SetCloseSettleTime(std::chrono::milliseconds(0));
        dialog->OnInitDialog();
        dialog->show();
        return *dialog;
    }
    void Stop() {
        dialog->OnDestroy();
        dialog.reset();
    }
    QStringList fontFolders;
};

TEST(Window, EmptyStoreGivesEveryDefault) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    EXPECT_EQ(d.windowTitle(), "Orvane3.0.3");
    EXPECT_EQ(d.normalGeometry().size(), QSize(320, 360));
    EXPECT_FALSE(d.isMaximized());
    EXPECT_TRUE(d.CheckState(kWaveformBox));
    EXPECT_TRUE(d.CheckState(kPropertiesBox));
    EXPECT_FALSE(d.CheckState(kCenterBox));
    EXPECT_EQ(d.Colors().tc, 128 + 256 * 255 + 65536 * 255);
    EXPECT_EQ(d.Colors().bkp, 256 * 64 + 65536 * 64);
    EXPECT_EQ(d.Colors().wa, 0x808080);
    EXPECT_EQ(d.DisplayFont(), 0);
    EXPECT_EQ(d.Stream().DeviceIndex(), 0);
    EXPECT_EQ(d.Stream().SamplingRate(), 48000);
    EXPECT_FALSE(d.JamSync());
    EXPECT_FALSE(d.TopMost());
    EXPECT_TRUE(d.TitleBar());
    EXPECT_TRUE(d.MenuBar()->isVisible());
    EXPECT_GT(d.ClockTolerance(), 0);
    // The stream is open and paused; the last report is the open.
    EXPECT_TRUE(d.Stream().StreamOpen());
    EXPECT_FALSE(d.Decoder().DecodeActive());
    EXPECT_EQ(d.PaneText(0), "AudioOpen()");
    EXPECT_EQ(d.PaneText(1), "True");
    EXPECT_EQ(d.focusWidget(), d.Control(kDecodeButton));

    // The settings are read in one order and written in another.
    EXPECT_EQ(rig.settings.reads.join(","),
              "pos/showCmd,pos/rcNormalPosition.left,pos/rcNormalPosition.top,"
              "pos/rcNormalPosition.right,pos/rcNormalPosition.bottom,pos/chk_center,"
              "pos/chk_pict,pos/chk_pro,tc/r,tc/g,tc/b,ub/r,ub/g,ub/b,st/r,st/g,st/b,wa/r,wa/g,"
              "wa/b,bkp/r,bkp/g,bkp/b,bkw/r,bkw/g,bkw/b,Config/font,Config/device,"
              "Config/sampling,Config/internal,Config/TopMost,Config/TitleBar");
    rig.Stop();
    EXPECT_EQ(rig.settings.writes.join(","),
              "pos/showCmd,pos/rcNormalPosition.left,pos/rcNormalPosition.top,"
              "pos/rcNormalPosition.right,pos/rcNormalPosition.bottom,Config/TitleBar,"
              "pos/chk_center,pos/chk_pict,pos/chk_pro,Config/device,Config/sampling,"
              "Config/Internal,tc/r,tc/g,tc/b,ub/r,ub/g,ub/b,st/r,st/g,st/b,wa/r,wa/g,wa/b,"
              "bkp/r,bkp/g,bkp/b,bkw/r,bkw/g,bkw/b,Config/font,Config/TopMost");
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.right"), 320);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.bottom"), 360);
    EXPECT_EQ(rig.settings.Get("bkp", "g"), 64);
}

TEST(Window, StoredValuesOutOfRange) {
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, int>> stored;
        int devices;
        std::vector<std::tuple<const char*, const char*, int>> writtenBack;
    };
    const Case cases[] = {
        {"sampling 44100 opens at 48000",
         {{"Config", "sampling", 44100}},
         1,
         {{"Config", "sampling", 48000}}},
        {"device 7 with three devices", {{"Config", "device", 7}}, 3, {{"Config", "device", 0}}},
        {"device -1 with three devices", {{"Config", "device", -1}}, 3, {{"Config", "device", 0}}},
        {"device 3 with no device is kept",
         {{"Config", "device", 3}},
         0,
         {{"Config", "device", 3}}},
        {"internal 5 is one value with Internal",
         {{"Config", "internal", 5}},
         1,
         {{"Config", "Internal", 1}, {"Config", "internal", 1}}},
        {"colour components keep their low 8 bits",
         {{"tc", "r", 300}, {"tc", "g", -1}},
         1,
         {{"tc", "r", 44}, {"tc", "g", 255}}},
        {"chk_pict 2 leaves the box checked",
         {{"pos", "chk_pict", 2}, {"pos", "chk_center", -1}},
         1,
         {{"pos", "chk_pict", 1}, {"pos", "chk_center", 0}}},
        {"TopMost and TitleBar read as switches",
         {{"Config", "TopMost", 9}},
         1,
         {{"Config", "TopMost", 1}, {"Config", "TitleBar", 1}}},
    };
    for (const Case& c : cases) {
        WindowRig rig(c.devices);
        for (const auto& [section, key, value] : c.stored) {
            rig.settings.Set(section, key, value);
        }
        COrvane3Dlg& d = rig.Start();
        if (std::string_view(c.name).starts_with("sampling")) {
            EXPECT_EQ(rig.capture.state.opened, (std::vector<std::string>{"id0@48000"}));
            EXPECT_TRUE(d.Action(kCmdRate48000)->isChecked());
            EXPECT_FALSE(d.Action(kCmdRate96000)->isChecked());
        }
        if (c.devices == 0) {
            EXPECT_EQ(d.PaneText(0), "No device or Not plug-in.") << c.name;
            EXPECT_FALSE(d.Action(kCmdDevice1)->isEnabled());
        }
        rig.Stop();
        for (const auto& [section, key, value] : c.writtenBack) {
            EXPECT_EQ(rig.settings.Get(section, key), value) << c.name << " " << key;
        }
    }
}

TEST(Window, LeavingMaximisedKeepsTheRestoredRectangle) {
    WindowRig rig;
    rig.settings.Set("pos", "rcNormalPosition.left", 10);
    rig.settings.Set("pos", "rcNormalPosition.top", 20);
    rig.settings.Set("pos", "rcNormalPosition.right", 410);
    rig.settings.Set("pos", "rcNormalPosition.bottom", 520);
    COrvane3Dlg& d = rig.Start();
    EXPECT_EQ(d.pos(), QPoint(10, 20));
    EXPECT_EQ(d.normalGeometry().size(), QSize(400, 500));
    d.showMaximized();
    QTest::qWait(50);
    ASSERT_TRUE(d.isMaximized());
    EXPECT_TRUE(d.LastLayout()[kCenterBox].shown);  // the layout followed the new size
    rig.Stop();
    EXPECT_EQ(rig.settings.Get("pos", "showCmd"), 3);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.left"), 10);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.right"), 410);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.bottom"), 520);

    // The next start is maximised.
    WindowRig next;
    next.settings = rig.settings;
    COrvane3Dlg& again = next.Start();
    QTest::qWait(50);
    EXPECT_TRUE(again.isMaximized());
}

TEST(Window, NoDeviceAndBothFontFilesMissing) {
    WindowRig rig(0, false);
    COrvane3Dlg& d = rig.Start();
    // Reports overwrite each other: the second missing file is what stays.
    EXPECT_EQ(d.PaneText(0), "DSEG7Modern-BoldItalic.ttf");
    EXPECT_EQ(d.PaneText(1), "Missing");
    EXPECT_FALSE(d.Stream().StreamOpen());
    for (int id = kCmdDevice1; id <= kCmdDevice5; ++id) {
        EXPECT_FALSE(d.Action(id)->isEnabled());
    }
    d.Dispatch(kCmdDecode);
    EXPECT_EQ(d.PaneText(0), "DecodeStart()");
    EXPECT_EQ(d.PaneText(1), "False");
}

TEST(Window, EscapeNeverClosesAndEnterDecodes) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(&d, Qt::Key_Escape);
    QTest::keyClick(d.Control(kDecodeButton), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    QTest::keyClick(d.Control(kDecodeButton), Qt::Key_Return);
    EXPECT_EQ(d.PaneText(0), "DecodeStart()");
    EXPECT_EQ(d.PaneText(1), "True");
    EXPECT_TRUE(d.Decoder().DecodeActive());
    d.Dispatch(kCmdExit);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(Window, PropertiesPlaceholdersAndUpdates) {
    WindowRig rig(2);
    COrvane3Dlg& d = rig.Start();
    PropertiesList& list = *d.Properties();
    ASSERT_EQ(list.rowCount(), 11);
    const char* const objects[11] = {"Bit10(Dropframe)",
                                     "Bit11(Colorframe)",
                                     "Bit27",
                                     "Bit43",
                                     "Bit58",
                                     "Bit59",
                                     "Frame Rate",
                                     "Threshold",
                                     "Audio Device",
                                     "Sampling Rate",
                                     "Direction"};
    const char* const values[11] = {"-",    "-",     "-",       "-",       "-", "-",
                                    "-fps", "-Bits", "Input 1", "48000Hz", "-"};
    for (int row = 0; row < 11; ++row) {
        EXPECT_EQ(list.item(row, 0)->text(), objects[row]);
        EXPECT_EQ(list.Value(row), values[row]) << row;
    }
    EXPECT_EQ(list.columnWidth(0), 110);
    EXPECT_EQ(list.columnWidth(1), 200);
    EXPECT_TRUE(list.showGrid());

    // A device and a rate chosen from the menu.
    d.Action(kCmdDevice1 + 1)->trigger();
    d.Action(kCmdRate96000)->trigger();
    EXPECT_EQ(list.Value(kRowAudioDevice), "Input 2");
    EXPECT_EQ(list.Value(kRowSamplingRate), "96000Hz");
    EXPECT_TRUE(d.Action(kCmdDevice1 + 1)->isChecked());
    EXPECT_EQ(d.Action(kCmdDevice1 + 1)->text(), "&2.Input 2");
    EXPECT_EQ(d.Action(kCmdDevice1 + 2)->text(), "&3.");
    EXPECT_FALSE(d.Action(kCmdDevice1 + 2)->isEnabled());
    EXPECT_TRUE(d.Action(kCmdRate96000)->isChecked());
}

TEST(Window, DecodedSignalReachesPanelAndProperties) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    d.Dispatch(kCmdDecode);
    SignalSpec spec;
    spec.fps = 30000.0 / 1001;
    spec.dropFrame = true;
    spec.frames = 150;  // 5 s: one rate estimate after 30 laps
    spec.reverse = true;
    const Signal signal = MakeLtcSignal(spec);
    FakeCaptureBuffer& buffer = *rig.capture.state.buffer;
    const std::size_t quarter = buffer.ring.Size() / 4;
    for (std::size_t at = 0; at + quarter <= signal.samples.size(); at += quarter) {
        const std::int64_t before = d.Decoder().Slicer().SamplesSliced();
        buffer.ring.Write(signal.samples.data() + at, static_cast<std::uint32_t>(quarter));
        for (int i = 0; i < 500 && d.Decoder().Slicer().SamplesSliced() == before; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    EXPECT_EQ(d.Texts().rate, "29.97fps DF");
    EXPECT_EQ(d.Properties()->Value(kRowFrameRate), "29.97fps");
    EXPECT_EQ(d.Properties()->Value(kRowDropFrame), "1");
    EXPECT_EQ(d.Properties()->Value(kRowDirection), "Reverse");
    EXPECT_EQ(d.Properties()->Value(kRowThreshold).right(4), "Bits");
    const QString shown = static_cast<QLineEdit*>(d.Control(kTimecodeDisplay))->text();
    EXPECT_TRUE(shown.startsWith("10:59:5")) << shown.toStdString();
    EXPECT_EQ(shown.at(8), ';');
    EXPECT_EQ(static_cast<QLabel*>(d.Control(kUserBitsDisplay))->text(), "87654321");
    // The status tick runs every 500 ms while decoding.
    QTest::qWait(600);
    EXPECT_EQ(d.PaneText(0), "Decode succeeded.");
    EXPECT_EQ(d.PaneText(1), "External");
    EXPECT_EQ(static_cast<QLabel*>(d.Control(kSourceLabel))->text(), "External");
}

TEST(Window, CheckBoxesRelayOutAndHiddenListStillUpdates) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    d.resize(304, 300 + d.MenuBar()->sizeHint().height());
    QTest::qWait(20);
    const int width = d.Client()->width();
    const int before = d.LastLayout()[kPropertiesBox].y;
    QTest::mouseClick(d.Control(kWaveformBox), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_FALSE(d.CheckState(kWaveformBox));
    EXPECT_EQ(d.LastLayout()[kPropertiesBox].y, before - 66);
    EXPECT_EQ(d.Control(kTimecodeDisplay)->width(), width - 2);
    QTest::mouseClick(d.Control(kPropertiesBox), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_FALSE(d.Control(kPropertiesList)->isVisible());
    rig.Stop();
    WindowRig next;
    next.settings = rig.settings;
    EXPECT_EQ(next.settings.Get("pos", "chk_pict"), 0);
    EXPECT_EQ(next.settings.Get("pos", "chk_pro"), 0);
}

TEST(IniSettingsStore, NamesMatchWithoutRegardToCase) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString file = dir.path() + "/Local AppWizard-Generated Applications/orvane-test.ini";
    QDir().mkpath(QFileInfo(file).path());
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Config]\ninternal=5\nsampling=notanumber\n");
    ini.close();
    {
        IniSettingsStore store("Local AppWizard-Generated Applications", "orvane-test");
        EXPECT_EQ(store.FileName(), file);
        EXPECT_EQ(store.GetProfileInt("config", "INTERNAL", 0), 5);
        EXPECT_EQ(store.GetProfileInt("Config", "sampling", 48000), 48000);
        EXPECT_EQ(store.GetProfileInt("pos", "showCmd", 1), 1);
        store.WriteProfileInt("Config", "Internal", 1);
        store.WriteProfileInt("pos", "rcNormalPosition.left", -12);
        store.Flush();
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("internal=1")) << text.toStdString();
    EXPECT_FALSE(text.contains("Internal=")) << text.toStdString();
    IniSettingsStore again("Local AppWizard-Generated Applications", "orvane-test");
    EXPECT_EQ(again.GetProfileInt("POS", "rcnormalposition.LEFT", 0), -12);
}

}  // namespace
}  // namespace orvane::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
