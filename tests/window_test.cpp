// The main window on Qt's offscreen platform: start-up, settings, shut-down, keys, jam sync and
// the properties list, with settings in memory and a capture backend without audio.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(Window, EmptyStoreGivesEveryDefault) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    EXPECT_EQ(d.windowTitle(), "Orvane3.0.3");
    EXPECT_EQ(d.frameGeometry().size(), QSize(320, 360));  // the whole window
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
    // The stream is open and paused; the last report is the open.
    EXPECT_TRUE(d.Stream().StreamOpen());
    EXPECT_FALSE(d.Decoder().DecodeActive());
    EXPECT_EQ(d.PaneText(0), "AudioOpen()");
    EXPECT_EQ(d.PaneText(1), "True");
    EXPECT_EQ(d.focusWidget(), d.Control(kDecodeButton));

    // Every setting read is written back at the end (names matched without regard to case).
    rig.Stop();
    QStringList read = rig.settings.reads;
    QStringList written = rig.settings.writes;
    for (QStringList* names : {&read, &written}) {
        for (QString& name : *names) {
            name = name.toLower();
        }
        names->sort();
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.right"), 320);
    EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.bottom"), 360);
    EXPECT_EQ(rig.settings.Get("bkp", "g"), 64);
}

// Values other than the defaults come back as they were stored.
TEST(Window, StoredValuesComeBack) {
    const std::vector<std::tuple<const char*, const char*, int>> stored = {
        {"pos", "showCmd", 1},
        {"pos", "rcNormalPosition.left", 40},
        {"pos", "rcNormalPosition.top", 30},
        {"pos", "rcNormalPosition.right", 475},
        {"pos", "rcNormalPosition.bottom", 580},
        {"pos", "chk_center", 1},
        {"pos", "chk_pict", 0},
        {"pos", "chk_pro", 0},
        {"tc", "r", 1},
        {"ub", "g", 2},
        {"st", "b", 3},
        {"wa", "r", 4},
        {"bkp", "g", 5},
        {"bkw", "b", 6},
        {"Config", "font", 2},
        {"Config", "device", 1},
        {"Config", "sampling", 96000},
        {"Config", "Internal", 1},
        {"Config", "TopMost", 1},
        {"Config", "TitleBar", 1},
    };
    WindowRig rig(2);
    for (const auto& [section, key, value] : stored) {
        rig.settings.Set(section, key, value);
    }
    rig.Start();
    rig.Stop();
    for (const auto& [section, key, value] : stored) {
        EXPECT_EQ(rig.settings.Get(section, key), value) << section << "/" << key;
    }
}

TEST(Window, StoredValuesOutOfRange) {
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, int>> stored;
        int devices;
        std::vector<std::tuple<const char*, const char*, int>> writtenBack;
        std::vector<std::string> opened{"id0@48000"};  // buffers created, "id@rate"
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
         {{"Config", "device", 3}},
         {}},
        {"internal 5 is one value with Internal",
         {{"Config", "internal", 5}},
         1,
         {{"Config", "Internal", 1}, {"Config", "internal", 1}}},
        {"colour components beyond 0..255 fall back to the default",
         {{"tc", "r", 300}, {"tc", "g", -1}, {"bkp", "b", 999}},
         1,
         {{"tc", "r", 128}, {"tc", "g", 255}, {"bkp", "b", 64}}},
        {"showCmd 42 and font 6 fall back to 1 and 0",
         {{"pos", "showCmd", 42}, {"Config", "font", 6}},
         1,
         {{"pos", "showCmd", 1}, {"Config", "font", 0}}},
        {"device 7 with no device is no slot",
         {{"Config", "device", 7}},
         0,
         {{"Config", "device", 0}},
         {}},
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
        EXPECT_EQ(rig.capture.state.opened, c.opened) << c.name;
        if (c.devices > 0) {
            EXPECT_TRUE(d.Action(kCmdRate48000)->isChecked()) << c.name;
            EXPECT_FALSE(d.Action(kCmdRate96000)->isChecked()) << c.name;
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

// Stored rectangles from a hand-edited file or from a monitor that is gone: computed without
// overflow, and brought onto the primary screen at no more than its size.
TEST(Window, StoredGeometryComesBackOnScreen) {
    const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        int left, top, right, bottom;
        QRect expected;
    };
    const Case cases[] = {
        {"fits: kept", 10, 20, 410, 520, {10, 20, 400, 500}},
        {"edges beyond 16 bits: the defaults", INT_MIN, 0, INT_MAX, 100000, {0, 0, 320, 360}},
        {"30000 x 30000", 0, 0, 30000, 30000, g},
        {"smaller than the Normal view: grown to it", 10, 20, 110, 70, {10, 20, 320, 360}},
        {"right of left: grown to the Normal view", 10, 20, -500, -600, {10, 20, 320, 360}},
        {"off to the right and below",
         g.right() + 5000,
         g.bottom() + 5000,
         g.right() + 5320,
         g.bottom() + 5360,
         {g.right() + 1 - 320, g.bottom() + 1 - 360, 320, 360}},
        {"above and left", -3000, -2000, -2680, -1640, {g.left(), g.top(), 320, 360}},
    };
    for (const Case& c : cases) {
        WindowRig rig;
        rig.settings.Set("pos", "rcNormalPosition.left", c.left);
        rig.settings.Set("pos", "rcNormalPosition.top", c.top);
        rig.settings.Set("pos", "rcNormalPosition.right", c.right);
        rig.settings.Set("pos", "rcNormalPosition.bottom", c.bottom);
        COrvane3Dlg& d = rig.Start();
        EXPECT_EQ(d.frameGeometry(), c.expected) << c.name;
        rig.Stop();
        const QRect written(QPoint(rig.settings.Get("pos", "rcNormalPosition.left"),
                                   rig.settings.Get("pos", "rcNormalPosition.top")),
                            QPoint(rig.settings.Get("pos", "rcNormalPosition.right") - 1,
                                   rig.settings.Get("pos", "rcNormalPosition.bottom") - 1));
        EXPECT_EQ(written, c.expected) << c.name;
    }
}

TEST(WindowPlacement, SecondScreen) {
    const std::vector<QRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    // On the second screen: kept. The same rectangle with that screen unplugged: on the first.
    EXPECT_EQ(PlaceOnScreens({2000, 100, 2320, 460}, screens, screens[0]),
              QRect(2000, 100, 320, 360));
    EXPECT_EQ(PlaceOnScreens({2000, 100, 2320, 460}, {screens[0]}, screens[0]),
              QRect(1600, 100, 320, 360));
    // Straddling both screens fits on neither: moved onto the primary one.
    EXPECT_EQ(PlaceOnScreens({1800, 100, 2120, 460}, screens, screens[0]),
              QRect(1600, 100, 320, 360));
}

TEST(Window, LeavingMaximisedKeepsTheRestoredRectangle) {
    WindowRig rig;
    rig.settings.Set("pos", "rcNormalPosition.left", 10);
    rig.settings.Set("pos", "rcNormalPosition.top", 20);
    rig.settings.Set("pos", "rcNormalPosition.right", 410);
    rig.settings.Set("pos", "rcNormalPosition.bottom", 520);
    COrvane3Dlg& d = rig.Start();
    EXPECT_EQ(d.pos(), QPoint(10, 20));
    EXPECT_EQ(d.frameGeometry().size(), QSize(400, 500));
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
    // One report names both files: one of its own would cover the other.
    EXPECT_EQ(d.PaneText(0), "DSEG7Classic-BoldItalic.ttf, DSEG7Modern-BoldItalic.ttf");
    EXPECT_EQ(d.PaneText(1), "Missing");
    EXPECT_FALSE(d.Stream().StreamOpen());
    for (int id = kCmdDevice1; id <= kCmdDevice5; ++id) {
        EXPECT_FALSE(d.Action(id)->isEnabled());
    }
    d.Dispatch(kCmdDecode);
    EXPECT_EQ(d.PaneText(0), "DecodeStart()");
    EXPECT_EQ(d.PaneText(1), "False");
}

// Started with no audio server (or no interface plugged in): the devices are listed again every
// two seconds and when the Config menu opens, and the first that appears is opened as at
// start-up, so that Decode works without a restart.
TEST(Window, DevicesThatAppearAfterStartUpAreOpened) {
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "Config menu" : "every two seconds");
        WindowRig rig(0);
        COrvane3Dlg& d = rig.Start();
        EXPECT_FALSE(d.Stream().StreamOpen());
        EXPECT_FALSE(d.Action(kCmdDevice1)->isEnabled());
        rig.capture.state.devices.push_back({"late", "Late Input"});
        if (byMenu) {
            QMenu* config = nullptr;
            for (QAction* a : d.MenuBar()->actions()) {
                config = a->text() == "&Config" ? a->menu() : config;
            }
            ASSERT_NE(config, nullptr);
            emit config->aboutToShow();
            EXPECT_TRUE(d.Stream().StreamOpen());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.Stream().StreamOpen(); }, 5000));
        }
        EXPECT_EQ(d.PaneText(0), "AudioOpen()");
        EXPECT_EQ(d.PaneText(1), "True");
        EXPECT_TRUE(d.Stream().ThreadPaused());
        EXPECT_TRUE(d.Action(kCmdDevice1)->isEnabled());
        EXPECT_EQ(d.Action(kCmdDevice1)->text(), "&1.Late Input");
        EXPECT_TRUE(d.Action(kCmdDevice1)->isChecked());
        EXPECT_EQ(d.Properties()->Value(kRowAudioDevice), "Late Input");
        d.Dispatch(kCmdDecode);
        EXPECT_EQ(d.PaneText(0), "DecodeStart()");
        EXPECT_EQ(d.PaneText(1), "True");
    }
}

// The seven-segment files missing, on a system without those faces (the test runs again under a
// font configuration that hides them): the ordinary sans face stands in, for the time and the
// user bits, never the font system's serif fallback, and the time blinks as an ordinary face's.
TEST(WindowFonts, MissingSevenSegmentFacesStandInWithTheSansFace) {
    if (QFontDatabase::hasFamily("DSEG7 Classic")) {
        GTEST_SKIP() << "the system's own seven-segment faces stand in here";
    }
    for (const int face : {0, 1}) {
        WindowRig rig(1, false);
        rig.settings.Set("Config", "font", face);
        COrvane3Dlg& d = rig.Start();
        EXPECT_EQ(d.PaneText(0).toStdString(),
                  "DSEG7Classic-BoldItalic.ttf, DSEG7Modern-BoldItalic.ttf");
        for (const LayoutControl c : {kTimecodeDisplay, kUserBitsDisplay}) {
            const QFontInfo drawn(static_cast<TimecodeView*>(d.Control(c))->Layout().font);
            EXPECT_EQ(drawn.family().toStdString(), "DejaVu Sans") << face;
        }
        // Waiting for a signal, the time blinks what the face drawn shows: the stand-in has no
        // digit positions to spell "no:si:gn:al" in.
        d.Dispatch(kCmdDecode);
        d.Decoder().OnTimer(LtcDecoder::kStatusTimer);
        EXPECT_EQ(static_cast<TimecodeView*>(d.Control(kTimecodeDisplay))->text().toStdString(),
                  "no signal")
            << face;
    }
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

    // Shrunk until the buttons hide and enlarged again, the focus may have moved to Stop:
    // Enter still decodes; with the buttons hidden, Enter and Alt+D decode, Alt+S stops.
    d.Dispatch(kCmdStop);
    d.resize(230, 60);
    QTest::qWait(20);
    ASSERT_FALSE(d.Control(kDecodeButton)->isVisible());
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.Decoder().DecodeActive());
    QTest::keyClick(&d, Qt::Key_S, Qt::AltModifier);
    EXPECT_FALSE(d.Decoder().DecodeActive());
    QTest::keyClick(&d, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(d.Decoder().DecodeActive());
    d.Dispatch(kCmdStop);
    d.resize(320, 360);
    QTest::qWait(20);
    d.Control(kStopButton)->setFocus();
    QTest::keyClick(d.Control(kStopButton), Qt::Key_Return);
    EXPECT_TRUE(d.Decoder().DecodeActive()) << "Enter on the focused Stop button decodes";

    d.Dispatch(kCmdExit);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(Window, PropertiesPlaceholdersAndUpdates) {
    WindowRig rig(2);
    COrvane3Dlg& d = rig.Start();
    PropertiesList& list = *d.Properties();
    ASSERT_EQ(list.rowCount(), 13);
    const char* const objects[13] = {"Bit10(Dropframe)",
                                     "Bit11(Colorframe)",
                                     "Bit27",
                                     "Bit43",
                                     "Bit58",
                                     "Bit59",
                                     "Frame Rate",
                                     "Threshold",
                                     "Audio Device",
                                     "Sampling Rate",
                                     "Direction",
                                     "Outputs",
                                     "Signal"};
    const char* const values[13] = {"-",     "-",       "-",       "-", "-", "-", "-fps",
                                    "-Bits", "Input 1", "48000Hz", "-", "-", "-"};
    for (int row = 0; row < 13; ++row) {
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
    buffer.ring.SetMaxWait(std::chrono::seconds(5));  // a slow machine must not lose a quarter
    const std::size_t quarter = buffer.ring.Size() / 4;
    for (std::size_t at = 0; at + quarter <= signal.samples.size(); at += quarter) {
        const std::int64_t before = d.Decoder().Slicer().SamplesSliced();
        buffer.ring.Write(signal.samples.data() + at, static_cast<std::uint32_t>(quarter));
        for (int i = 0; i < 4000 && d.Decoder().Slicer().SamplesSliced() == before; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    EXPECT_EQ(d.Texts().rate, "29.97fps DF");
    EXPECT_EQ(d.Properties()->Value(kRowFrameRate), "29.97fps");
    EXPECT_EQ(d.Properties()->Value(kRowDropFrame), "1");
    EXPECT_EQ(d.Properties()->Value(kRowDirection), "Reverse");
    EXPECT_EQ(d.Properties()->Value(kRowThreshold).right(4), "Bits");
    const QString shown = static_cast<TimecodeView*>(d.Control(kTimecodeDisplay))->text();
    EXPECT_TRUE(shown.startsWith("10:59:5")) << shown.toStdString();
    EXPECT_EQ(shown.at(8), ';');
    EXPECT_EQ(static_cast<TimecodeView*>(d.Control(kUserBitsDisplay))->text(), "87654321");
    // The status tick runs every 500 ms while decoding.
    QTest::qWait(600);
    EXPECT_EQ(d.PaneText(0), "Decode succeeded.");
    EXPECT_EQ(d.PaneText(1), "External");
    EXPECT_EQ(static_cast<QLabel*>(d.Control(kSourceLabel))->text(), "External");

    // One trace a lap, in the trace colour over the back colour. (What reaches the screen is
    // checked on the real window under Xvfb: a grab here would be another repaint.)
    auto* wave = static_cast<WaveformView*>(d.Control(kWaveformArea));
    EXPECT_GE(wave->Refreshes(), 30);
    const QImage drawn = wave->Surface();
    int trace = 0;
    int back = 0;
    for (int y = 1; y < drawn.height() - 1; ++y) {
        for (int x = 1; x < drawn.width() - 1; ++x) {
            trace += drawn.pixelColor(x, y) == QColor(128, 128, 128) ? 1 : 0;
            back += drawn.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(trace, drawn.width());
    EXPECT_GT(back, drawn.width() * 30);
    // Another repaint shows the plain back colour until the next lap.
    d.Dispatch(kCmdStop);
    wave->repaint();
    const QImage plain = wave->grab().toImage();
    EXPECT_EQ(plain.pixelColor(plain.width() / 2, plain.height() / 2), QColor(255, 255, 255));
    EXPECT_EQ(plain.pixelColor(plain.width() / 2, 1), QColor(255, 255, 255));
}

// The time and the user bits can be copied: Ctrl+C copies the time, and each has a context
// menu with "&Copy".
TEST(Window, TimeAndUserBitsCanBeCopied) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.Decoder().Panel().Edit().timecode = "10:11:12;13";
    d.Decoder().Panel().Edit().userBits = "87654321";
    d.LayoutPanel();  // pushes the texts
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&d, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "10:11:12;13");
    for (const auto& [control, expected] :
         {std::pair{kTimecodeDisplay, "10:11:12;13"}, std::pair{kUserBitsDisplay, "87654321"}}) {
        QGuiApplication::clipboard()->clear();
        QString offered;
        QTimer::singleShot(50, [&offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu != nullptr && !menu->actions().isEmpty()) {
                offered = menu->actions().front()->text();
                menu->actions().front()->trigger();
                menu->close();
            }
        });
        QWidget* w = d.Control(control);
        emit w->customContextMenuRequested(QPoint(w->width() / 2, w->height() / 2));
        EXPECT_EQ(offered, "&Copy") << expected;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    }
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

TEST(JamSync, CommandChecksReportsAndDrivesTheClockTimer) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    // While stopped: the flag and the texts change, no timer starts.
    d.Action(kCmdJamSync)->trigger();
    EXPECT_TRUE(d.JamSync());
    EXPECT_TRUE(d.Action(kCmdJamSync)->isChecked());
    EXPECT_EQ(d.PaneText(0), "fJamSync");
    EXPECT_EQ(d.PaneText(1), "True");
    EXPECT_FALSE(d.Host().TimerActive(LtcDecoder::kInternalClockTimer));
    // The next start starts it; the command stops and starts it while decoding.
    d.Dispatch(kCmdDecode);
    EXPECT_TRUE(d.Host().TimerActive(LtcDecoder::kInternalClockTimer));
    d.Action(kCmdJamSync)->trigger();
    EXPECT_FALSE(d.Host().TimerActive(LtcDecoder::kInternalClockTimer));
    EXPECT_EQ(d.PaneText(1), "False");
    d.Action(kCmdJamSync)->trigger();
    EXPECT_TRUE(d.Host().TimerActive(LtcDecoder::kInternalClockTimer));
    // With no signal the clock shows the PC's time, advancing, and the state says "Internal".
    rig.clock.epochSeconds = 36000;
    for (int ms = 0; ms < 1000; ms += 100) {
        rig.clock.millis = ms;
        QTest::qWait(15);
    }
    EXPECT_TRUE(d.Texts().timecode.starts_with("10:00:00:")) << d.Texts().timecode;
    QTest::qWait(550);
    EXPECT_EQ(d.Texts().source, "Internal");
    EXPECT_EQ(d.PaneText(1), "Internal");
    d.Dispatch(kCmdStop);
    EXPECT_FALSE(d.Host().TimerActive(LtcDecoder::kInternalClockTimer));
    rig.Stop();
    EXPECT_EQ(rig.settings.Get("Config", "Internal"), 1);
}

// Settings that will not be kept are said: in the status bar at start-up when the file or its
// folder cannot be written, and on standard error at exit whenever the writes failed.
TEST(Window, SettingsThatCannotBeSavedAreSaid) {
    {
        WindowRig rig;
        rig.settings.writeProblem = "/home/u/.config/x/orvane.ini: Operation not permitted";
        rig.settings.flushFails = true;
        // An output that starts after start-up does not cover the report.
        rig.settings.Set("Outputs", "artnet", 1);
        rig.settings.texts["outputs/artnethost"] = "127.0.0.1";
        testing::internal::CaptureStderr();
        COrvane3Dlg& d = rig.Start();
        std::string err = testing::internal::GetCapturedStderr();
        for (int i = 0; i < 500 && !d.Properties()->Value(kRowOutputs).startsWith("Art-Net:");
             ++i) {
            QTest::qWait(10);
        }
        EXPECT_TRUE(d.Properties()->Value(kRowOutputs).startsWith("Art-Net: sending to"))
            << d.Properties()->Value(kRowOutputs).toStdString();
        EXPECT_EQ(d.PaneText(0), "Settings cannot be saved.");
        EXPECT_EQ(d.PaneText(1), "Error");
        EXPECT_NE(err.find("orvane: settings cannot be saved: /home/u/.config/x/orvane.ini: "
                           "Operation not permitted"),
                  std::string::npos)
            << err;
        testing::internal::CaptureStderr();
        rig.Stop();
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("orvane: the settings could not be saved to memory: /home/u"),
                  std::string::npos)
            << err;
    }
    {
        // A full disk is known only when the writes fail.
        WindowRig rig;
        rig.settings.flushFails = true;
        COrvane3Dlg& d = rig.Start();
        EXPECT_EQ(d.PaneText(0), "AudioOpen()");
        testing::internal::CaptureStderr();
        rig.Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("could not be saved to memory: the file could not be written"),
                  std::string::npos)
            << err;
    }
    {
        // The real store, whose folder cannot be made (a file stands where it would be), which
        // holds as root too.
        QTemporaryDir dir;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QFile blocker(dir.path() + "/Local AppWizard-Generated Applications");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        IniSettingsStore store("Local AppWizard-Generated Applications", "orvane-blocked");
        EXPECT_TRUE(store.WriteProblem().endsWith(": the folder cannot be created"))
            << store.WriteProblem().toStdString();
        store.WriteProfileInt("Config", "font", 1);
        EXPECT_FALSE(store.Flush());
        // A file that can be written: nothing to say.
        QFile::remove(blocker.fileName());
        IniSettingsStore fine("Local AppWizard-Generated Applications", "orvane-fine");
        EXPECT_EQ(fine.WriteProblem(), QString());
        fine.WriteProfileInt("Config", "font", 1);
        EXPECT_TRUE(fine.Flush());
    }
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

namespace orvane::test {
namespace {

// While input sounds and no frame decodes, the status bar names the likeliest cause and the
// properties row "Signal" what the conditioning found, from the last two seconds.
TEST(Window, NoSignalSaysTheLikeliestCause) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    d.Dispatch(kCmdDecode);
    FakeCaptureBuffer& buffer = *rig.capture.state.buffer;
    struct Feed {
        bool hum;
        std::int32_t peak;
    } feed{true, 3000};
    // The conditioning's counts grow as blocks come, about 47 blocks a second.
    SignalSurvey survey;
    QTimer blocks;
    QObject::connect(&blocks, &QTimer::timeout, [&] {
        survey.blocks += 10;
        survey.heardBlocks += 10;
        survey.pathBlocks[static_cast<std::size_t>(InputPath::kTrigger)] += 10;
        survey.humBlocks += feed.hum ? 10 : 0;
        survey.humHzSum += feed.hum ? 10 * 50.1 : 0;
        survey.humShareSum += feed.hum ? 10 * 0.2 : 0;
        survey.peak = std::max(survey.peak, feed.peak);
        survey.recentPeak = feed.peak;
        buffer.survey = survey;
    });
    blocks.start(200);
    const auto shows = [&d](const char* pane, const char* row) {
        return QTest::qWaitFor(
            [&] { return d.PaneText(0) == pane && d.Properties()->Value(kRowSignal) == row; },
            15000);
    };
    EXPECT_TRUE(shows("Mains hum 50 Hz over the signal", "mains hum 50 Hz, -6 dB against the LTC"))
        << d.PaneText(0).toStdString() << " / " << d.Properties()->Value(kRowSignal).toStdString();
    feed = {false, 82};  // -52 dBFS
    EXPECT_TRUE(shows("Input too quiet: -52 dBFS", "input too quiet: -52 dBFS"))
        << d.PaneText(0).toStdString() << " / " << d.Properties()->Value(kRowSignal).toStdString();
    feed = {false, 12000};
    EXPECT_TRUE(shows("No LTC on this input", "clean")) << d.PaneText(0).toStdString();
    // Silence: the reader's own words again.
    feed = {false, 0};
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.PaneText(0) == "Signal not found."; }, 15000))
        << d.PaneText(0).toStdString();
    blocks.stop();
    rig.Stop();
}

}  // namespace
}  // namespace orvane::test
