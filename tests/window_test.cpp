// The main window on Qt's offscreen platform: start-up, settings, shut-down, keys and the
// properties list, with settings in memory and a capture backend without audio.
#include "fake_capture.h"
#include "fakes.h"
#include "ltc_signal.h"
#include "main_dialog.h"
#include "pcm_block_conditioner.h"
#include "properties_list.h"
#include "settings_store.h"
#include "signal_panel.h"
#include "timecode_outputs_dialog.h"
#include "window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "timecode_view.h"
#include "waveform_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace orvane::test {
namespace {

// Answers the colour picker as a user would: a colour, or cancel (nullopt).
struct FakeColorPicker final : ColorPicker {
    std::optional<int> answer;
    std::vector<int> presets;  // the colour each opening was preset to
    std::optional<int> Pick(int current, QWidget*) override {
        presets.push_back(current);
        return answer;
    }
};

// Counts the paint events a widget receives.
struct PaintCounter final : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

struct WindowRig {
    FakeColorPicker picker;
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
        dialog = std::make_unique<COrvane3Dlg>(
            DialogServices{settings, capture, clock, fontFolders, &picker});
        dialog->OnInitDialog();
        dialog->show();
        // The placement is corrected once the platform reports the window's frame.
        for (int i = 0; i < 200 && dialog->Views().PlacementPending(); ++i) {
            QTest::qWait(10);
        }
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
// user bits, never the font system's serif fallback.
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
    ASSERT_EQ(list.rowCount(), 12);
    const char* const objects[12] = {"Bit10(Dropframe)",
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
                                     "Outputs"};
    const char* const values[12] = {"-",    "-",     "-",       "-",       "-", "-",
                                    "-fps", "-Bits", "Input 1", "48000Hz", "-", "-"};
    for (int row = 0; row < 12; ++row) {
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

// 16-bit samples through the capture path's conditioning into the decoding window, a quarter
// buffer at a time.
void FeedPcm(COrvane3Dlg& d, FakeCaptureBuffer& buffer, const std::vector<short>& samples) {
    buffer.ring.SetMaxWait(std::chrono::seconds(5));
    PcmBlockConditioner conditioning(48000, buffer.ring);
    const std::size_t quarter = buffer.ring.Size() / 4;
    for (std::size_t at = 0; at + quarter <= samples.size(); at += quarter) {
        const int before = static_cast<WaveformView*>(d.Control(kWaveformArea))->Refreshes();
        const std::int64_t sliced = d.Decoder().Slicer().SamplesSliced();
        conditioning.Push(reinterpret_cast<const std::uint8_t*>(samples.data() + at), quarter * 2);
        for (int i = 0; i < 400 && d.Decoder().Slicer().SamplesSliced() == sliced; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        (void)before;
    }
    // Each lap that ended refreshes the waveform from the decoder's thread, through the event
    // loop: under load the last refresh can still be queued when the slicer is done.
    auto* wave = static_cast<WaveformView*>(d.Control(kWaveformArea));
    const auto laps = static_cast<int>(samples.size() / buffer.ring.Size());
    for (int i = 0; i < 400 && wave->Refreshes() < laps; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The trace's rows in each column of the left half of the strip (the level's text sits in the
// top right corner): the lowest and highest row drawn in the trace colour, -1 where none is.
struct TraceRows {
    std::vector<int> top;
    std::vector<int> bottom;
    int Height() const {
        int lo = INT_MAX;
        int hi = -1;
        for (std::size_t x = 0; x < top.size(); ++x) {
            if (top[x] >= 0) {
                lo = std::min(lo, top[x]);
                hi = std::max(hi, bottom[x]);
            }
        }
        return hi < 0 ? 0 : hi - lo + 1;
    }
};
TraceRows DrawnTrace(const QImage& image, QColor trace) {
    TraceRows rows;
    for (int x = 2; x < image.width() / 2; ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 1; y < image.height() - 1; ++y) {
            if (image.pixelColor(x, y) == trace) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        rows.top.push_back(top);
        rows.bottom.push_back(bottom);
    }
    return rows;
}

// The strip draws the input, not the conditioned samples the decoder reads: the same LTC at -6
// and -26 dBFS draws traces about ten times apart in height (the conditioned samples are a full
// square wave for both), mains hum draws as a slow wave (conditioned, a full-height square
// wave), and the peak level is written in the corner.
TEST(WindowDrawing, WaveformShowsTheInputAndItsLevel) {
    struct Case {
        const char* name;
        std::vector<short> samples;
        const char* levelText;
    };
    PanelSignal loud;
    loud.peakDb = -6;
    loud.frames = 40;
    PanelSignal quiet = loud;
    quiet.peakDb = -26;
    // Hum at 48 Hz, six whole cycles a lap: every lap starts at the same phase, so the trace is
    // the same whichever lap was drawn last (at 50 Hz each lap starts a quarter cycle on, and a
    // strip from a lap whose refresh came late under load swung 5 rows instead of 8). Starting
    // a radian on, the strip's left half holds the wave's steep part (9 rows).
    std::vector<short> hum(48000);
    for (std::size_t i = 0; i < hum.size(); ++i) {
        hum[i] = static_cast<short>(std::lround(
            8231 * std::sin(2 * std::numbers::pi * 48 * static_cast<double>(i) / 48000 + 1.0)));
    }
    // The panel's signals end in half a second of silence; the last lap drawn is LTC.
    const auto withoutTail = [](std::vector<short> samples) {
        samples.resize(samples.size() - 24000);
        return samples;
    };
    // Overdriven into the converter's limits: flat tops and bottoms.
    std::vector<short> clipped = withoutTail(MakePanelSignal(loud, nullptr));
    for (short& s : clipped) {
        s = static_cast<short>(std::clamp(s * 8, -32768, 32767));
    }
    const Case cases[] = {
        {"-6 dBFS", withoutTail(MakePanelSignal(loud, nullptr)), "-6.0 dBFS"},
        {"clipped", clipped, "0.0 dBFS CLIP"},
        {"-26 dBFS", withoutTail(MakePanelSignal(quiet, nullptr)), "-26.0 dBFS"},
        {"hum", hum, "-12.0 dBFS"},
        // Four laps and a quarter: the conditioning holds back its last 112 samples, and four
        // laps of input alone left the fourth lap short of its end.
        {"silence", std::vector<short>(25500, 0), "no input"},
    };
    std::vector<int> heights;
    for (const Case& c : cases) {
        WindowRig rig;
        COrvane3Dlg& d = rig.Start();
        d.Dispatch(kCmdDecode);
        FeedPcm(d, *rig.capture.state.buffer, c.samples);
        auto* wave = static_cast<WaveformView*>(d.Control(kWaveformArea));
        ASSERT_GE(wave->Refreshes(), 4) << c.name;
        EXPECT_EQ(wave->LastLevel().Text(), c.levelText) << c.name;
        const QImage drawn = wave->Surface();
        const TraceRows rows = DrawnTrace(drawn, QColor(128, 128, 128));
        heights.push_back(rows.Height());
        if (std::string(c.name) == "hum") {
            // A slow wave: no column jumps more than two rows from the one before it, and it
            // moves (a third of a cycle is on screen).
            for (std::size_t x = 1; x < rows.top.size(); ++x) {
                ASSERT_LE(std::abs(rows.top[x] - rows.top[x - 1]), 2) << "column " << x;
            }
            EXPECT_GT(rows.Height(), 5);
        }
        // The level's text: in the trace colour, in the top right corner.
        int textPixels = 0;
        for (int y = 1; y < drawn.height() / 3; ++y) {
            for (int x = drawn.width() * 2 / 3; x < drawn.width() - 1; ++x) {
                textPixels += drawn.pixelColor(x, y) == QColor(128, 128, 128) ? 1 : 0;
            }
        }
        EXPECT_GT(textPixels, 30) << c.name;
        // The level's text on a plate of its own, which the trace never touches: a pixel of the
        // back colour all round it.
        const QColor plate = WaveformView::LevelPlate(QColor(128, 128, 128), Qt::white);
        QRect plateRect;
        for (int y = 1; y < drawn.height() - 1; ++y) {
            for (int x = 1; x < drawn.width() - 1; ++x) {
                if (drawn.pixelColor(x, y) == plate) {
                    plateRect |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(plateRect.isEmpty()) << c.name;
        EXPECT_GE(plateRect.top(), 2) << c.name;
        const QRect ring = plateRect.adjusted(-1, -1, 1, 1);
        for (int x = ring.left(); x <= ring.right(); ++x) {
            for (const int y : {ring.top(), ring.bottom()}) {
                ASSERT_EQ(drawn.pixelColor(x, y), QColor(Qt::white)) << c.name << " " << x;
            }
        }
        for (int y = ring.top(); y <= ring.bottom(); ++y) {
            ASSERT_EQ(drawn.pixelColor(ring.left(), y), QColor(Qt::white)) << c.name << " " << y;
        }
        if (std::string(c.name) == "clipped") {
            // The flat tops and bottoms are drawn inside the frame, not on it: a row near the
            // top and one near the bottom each hold long runs of the trace, not a picket fence
            // of edges.
            const auto rowPixels = [&](int y) {
                int n = 0;
                for (int x = 2; x < plateRect.left() - 2; ++x) {
                    n += drawn.pixelColor(x, y) == QColor(128, 128, 128) ? 1 : 0;
                }
                return n;
            };
            int top = 0;
            int bottom = 0;
            for (int y = 1; y < 6; ++y) {
                top = std::max(top, rowPixels(y));
                bottom = std::max(bottom, rowPixels(drawn.height() - 1 - y));
            }
            EXPECT_GT(top, plateRect.left() / 4) << "tops";
            EXPECT_GT(bottom, plateRect.left() / 4) << "bottoms";
        }
        if (std::string(c.name) == "silence") {
            // The trace flat at mid-height; the text whole, clear of the frame and the trace.
            EXPECT_EQ(rows.Height(), 1);
            QRect text;
            for (int y = 0; y < drawn.height() / 2 - 1; ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (drawn.pixelColor(x, y) == QColor(128, 128, 128)) {
                        text |= QRect(x, y, 1, 1);
                    }
                }
            }
            EXPECT_GE(text.top(), 2);
            EXPECT_LE(text.right(), drawn.width() - 3);
            QFont font("Liberation Sans");
            font.setPixelSize(12);
            EXPECT_GE(text.width(), QFontMetrics(font).horizontalAdvance("no input") * 8 / 10);
        }
        rig.Stop();
    }
    // -6 against -26 dBFS: 20 dB, ten times the height (a pixel of pen either way).
    EXPECT_GE(heights[0], 7 * heights[2]) << heights[0] << " against " << heights[2];
    EXPECT_LE(heights[0], 14 * heights[2]) << heights[0] << " against " << heights[2];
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

// Pixels of `image` inside `r` that differ from `background` by more than anti-aliasing noise.
int InkPixels(const QImage& image, const QRect& r, QColor background) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) +
                          std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            ink += d > 24 ? 1 : 0;
        }
    }
    return ink;
}

// Every text the timecode display can show, in every face, at widths from the smallest window
// to a wide screen: the drawn digits lie wholly inside the widget (no ink on its outermost rows
// and columns), and the drop-frame separator adds no height to the line.
TEST(WindowDrawing, TimecodeNeverClipped) {
    const char* const texts[] = {"23:59:59:29", "23:59:59;29", "88:88:88;88", "10:00:05:12",
                                 "no:si:gn:al", "no signal",   "00:00:00:00"};
    for (int face = 0; face < 4; ++face) {
        WindowRig rig;
        rig.settings.Set("Config", "font", face);
        COrvane3Dlg& d = rig.Start();
        auto* view = static_cast<TimecodeView*>(d.Control(kTimecodeDisplay));
        for (const int width : {220, 304, 347, 435, 700, 1000}) {
            d.resize(width, 400);
            QTest::qWait(5);
            ASSERT_EQ(d.Client()->width(), width);
            for (const char* text : texts) {
                view->setText(QString::fromLatin1(text));
                const QImage image = view->grab().toImage();
                const QRect all = image.rect();
                const QColor back = view->palette().color(QPalette::Base);
                const std::string where = "face " + std::to_string(face) + ", width " +
                                          std::to_string(width) + ", " + text;
                EXPECT_GT(InkPixels(image, all, back), 0) << where;
                EXPECT_EQ(InkPixels(image, {0, 0, all.width(), 1}, back), 0) << "top, " << where;
                EXPECT_EQ(InkPixels(image, {0, all.height() - 1, all.width(), 1}, back), 0)
                    << "bottom, " << where;
                EXPECT_EQ(InkPixels(image, {0, 0, 1, all.height()}, back), 0) << "left, " << where;
                EXPECT_EQ(InkPixels(image, {all.width() - 1, 0, 1, all.height()}, back), 0)
                    << "right, " << where;
                EXPECT_TRUE(QRectF(view->rect()).contains(view->Layout().box)) << where;
            }
            // The separator is drawn in the digits' own face, so DF and NDF lines have one height.
            view->setText("23:59:59:29");
            const TimecodeView::Drawing ndf = view->Layout();
            view->setText("23:59:59;29");
            const TimecodeView::Drawing df = view->Layout();
            if (face <= 1) {
                EXPECT_EQ(df.box.top(), ndf.box.top()) << width;
                EXPECT_EQ(df.box.bottom(), ndf.box.bottom()) << width;
                EXPECT_EQ(df.font.pixelSize(), ndf.font.pixelSize()) << width;
                EXPECT_GE(ndf.font.pixelSize(), view->font().pixelSize() - 3) << width;
            }
        }
    }
}

// In every view and at every size, each text of the panel is drawn whole or not at all: what
// the window shows of a text control is all of what the control draws (none of it beyond the
// window or under the status bar), and the control draws its text inside its own rectangle.
TEST(WindowDrawing, EveryPanelTextWholeOrNotDrawn) {
    struct View {
        const char* name;
        int command;  // 0: a resize of the normal view
        QSize size;
    };
    const View views[] = {
        {"Minimum", kCmdViewMinimum, {}},    {"Normal", kCmdViewNormal, {}},
        {"All Items", kCmdViewAllItems, {}}, {"220 x 80", 0, {220, 80}},
        {"260 x 110", 0, {260, 110}},        {"300 x 140", 0, {300, 140}},
        {"700 x 230", 0, {700, 230}},        {"1000 x 700", 0, {1000, 700}},
    };
    for (int face = 0; face < 4; ++face) {
        WindowRig rig;
        rig.settings.Set("Config", "font", face);
        COrvane3Dlg& d = rig.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        BoundTexts& texts = d.Decoder().Panel().Edit();
        texts = {"23:59:59;29", "87654321", "External", "29.97fps DF"};
        for (const View& v : views) {
            d.Dispatch(kCmdViewNormal);
            if (v.command != 0) {
                d.Dispatch(v.command);
            } else {
                d.resize(v.size);
            }
            QTest::qWait(20);
            d.Decoder().Panel().Push();
            const QImage window = d.Client()->grab().toImage();
            QRect visible = d.Client()->rect();
            const QWidget* status = d.findChild<QStatusBar*>();
            if (status != nullptr && status->isVisible()) {
                visible.setBottom(status->geometry().top() - 1);
            }
            const QColor panel(d.Colors().bkp & 0xFF, (d.Colors().bkp >> 8) & 0xFF,
                               (d.Colors().bkp >> 16) & 0xFF);
            int shown = 0;
            for (const LayoutControl c :
                 {kTimecodeDisplay, kUserBitsDisplay, kSourceLabel, kRateLabel}) {
                QWidget* w = d.Control(c);
                if (!w->isVisible()) {
                    continue;
                }
                ++shown;
                const std::string where = std::string(v.name) + ", face " + std::to_string(face) +
                                          ", " + w->objectName().toStdString();
                const QImage own = w->grab().toImage();
                const int ink = InkPixels(own, own.rect(), panel);
                EXPECT_GT(ink, 0) << where;
                const QRect r = own.rect();
                EXPECT_EQ(InkPixels(own, {0, 0, r.width(), 1}, panel), 0) << "top, " << where;
                EXPECT_EQ(InkPixels(own, {0, r.height() - 1, r.width(), 1}, panel), 0)
                    << "bottom, " << where;
                const QRect onWindow = w->geometry() & visible;
                EXPECT_EQ(InkPixels(window, onWindow, panel), ink) << "cut, " << where;
            }
            EXPECT_GE(shown, 1) << v.name;
        }
    }
}

TEST(WindowDrawing, DigitsUseTheLoadedFacesAndStyle) {
    for (const auto& [face, family] :
         {std::pair{0, "DSEG7 Classic"}, std::pair{1, "DSEG7 Modern"}}) {
        WindowRig rig;
        rig.settings.Set("Config", "font", face);
        COrvane3Dlg& d = rig.Start();
        for (LayoutControl c : {kTimecodeDisplay, kUserBitsDisplay}) {
            const QFontInfo used(d.Control(c)->font());
            EXPECT_EQ(used.family(), family);
            EXPECT_EQ(used.styleName(), "Bold Italic") << family;
        }
        const QFontInfo drawn(
            static_cast<TimecodeView*>(d.Control(kTimecodeDisplay))->Layout().font);
        EXPECT_EQ(drawn.styleName(), "Bold Italic");
    }
}

TEST(WindowDrawing, IconLabelsAndMenuItems) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    // The icon renders: an SVG needs Qt's SVG image plugin.
    const QImage icon = d.windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            opaque += qAlpha(icon.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, 100);

    // Each object label fits its column with the item's text margins, so none is elided.
    PropertiesList& list = *d.Properties();
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    const QFontMetrics fm(list.font());
    for (int row = 0; row < list.rowCount(); ++row) {
        const QString text = list.item(row, 0)->text();
        EXPECT_LE(fm.horizontalAdvance(text) + 2 * margin, list.columnWidth(0))
            << text.toStdString();
    }

    // One-of-N choices are radio items; jam sync and top-most are check items.
    for (const auto& [first, last] :
         {std::pair{kCmdDevice1, kCmdDevice5}, std::pair{kCmdRate96000, kCmdRate48000},
          std::pair{kCmdFontClassic, kCmdFontMeiryo}}) {
        for (int id = first; id <= last; ++id) {
            ASSERT_NE(d.Action(id)->actionGroup(), nullptr) << id;
            EXPECT_TRUE(d.Action(id)->actionGroup()->isExclusive()) << id;
            EXPECT_EQ(d.Action(id)->actionGroup(), d.Action(first)->actionGroup()) << id;
        }
    }
    for (int id : {kCmdJamSync, kCmdTopMost}) {
        EXPECT_TRUE(d.Action(id)->isCheckable());
        EXPECT_EQ(d.Action(id)->actionGroup(), nullptr);
    }
}

// The colour at the centre-left edge of a widget as drawn: its background.
QColor BackgroundOf(QWidget* w) {
    return w->grab().toImage().pixelColor(1, w->height() / 2);
}

TEST(PanelCommands, ColoursPickedConfirmedCancelledAndKept) {
    struct Case {
        int command;
        int PanelColors::*member;
        LayoutControl repainted;  // a control the command's screen update repaints
    };
    const Case cases[] = {
        {kCmdColorTimecode, &PanelColors::tc, kTimecodeDisplay},
        {kCmdColorUserBits, &PanelColors::ub, kUserBitsDisplay},
        {kCmdColorStatus, &PanelColors::st, kRateLabel},
        {kCmdColorWave, &PanelColors::wa, kWaveformArea},
        {kCmdBackMainPanel, &PanelColors::bkp, kPanelBackground},
        {kCmdBackWave, &PanelColors::bkw, kWaveformArea},
    };
    for (const Case& c : cases) {
        WindowRig rig;
        COrvane3Dlg& d = rig.Start();
        d.resize(435, 550);  // the labels show
        QTest::qWait(10);
        ASSERT_TRUE(d.Action(c.command)->isEnabled()) << c.command;
        PaintCounter paints(d.Control(c.repainted));
        const int before = d.Colors().*c.member;

        // Cancel: nothing changes, nothing is repainted.
        rig.picker.answer.reset();
        d.Action(c.command)->trigger();
        EXPECT_EQ(rig.picker.presets.back(), before) << c.command;
        EXPECT_EQ(d.Colors().*c.member, before);
        EXPECT_EQ(paints.paints, 0) << c.command;

        // Confirming the same colour still updates the screen.
        rig.picker.answer = before;
        d.Action(c.command)->trigger();
        EXPECT_GT(paints.paints, 0) << c.command;

        // A new colour is kept, and survives a restart.
        rig.picker.answer = 0x123456;
        d.Action(c.command)->trigger();
        EXPECT_EQ(d.Colors().*c.member, 0x123456);
        rig.Stop();
        WindowRig next;
        next.settings = rig.settings;
        EXPECT_EQ(next.Start().Colors().*c.member, 0x123456) << c.command;
    }
}

// A new panel colour is behind every panel text, not only in the panel rectangle.
TEST(PanelCommands, NewPanelColourBehindEveryText) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    d.resize(435, 550);
    QTest::qWait(10);
    rig.picker.answer = 0x00C0FF;  // (255, 192, 0)
    d.Action(kCmdBackMainPanel)->trigger();
    QTest::qWait(10);
    for (LayoutControl c :
         {kPanelBackground, kTimecodeDisplay, kUserBitsDisplay, kSourceLabel, kRateLabel}) {
        ASSERT_TRUE(d.Control(c)->isVisible()) << c;
        EXPECT_EQ(BackgroundOf(d.Control(c)), QColor(255, 192, 0)) << c;
    }
}

TEST(PanelCommands, FontCommandsSwitchFacesAndTheSameFaceIsANoOp) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    PaintCounter layouts(d.Control(kPanelBackground));  // every layout repaints the panel
    d.Action(kCmdFontClassic)->trigger();
    EXPECT_EQ(layouts.paints, 0);
    EXPECT_TRUE(d.Action(kCmdFontClassic)->isChecked());

    const char* const families[] = {"DSEG7 Classic", "DSEG7 Modern", "DejaVu Sans",
                                    "Liberation Sans"};
    for (int face : {1, 2, 3, 0}) {
        d.Action(kCmdFontClassic + face)->trigger();
        EXPECT_EQ(d.DisplayFont(), face);
        EXPECT_TRUE(d.Action(kCmdFontClassic + face)->isChecked());
        EXPECT_EQ(QFontInfo(d.Control(kTimecodeDisplay)->font()).family(), families[face]);
        // The menu keeps its labels.
        EXPECT_EQ(d.Action(kCmdFontClassic + 2)->text(), "M&S UI Gothic");
    }
    EXPECT_GT(layouts.paints, 0);
    d.Action(kCmdFontClassic + 3)->trigger();
    rig.Stop();
    WindowRig next;
    next.settings = rig.settings;
    EXPECT_EQ(next.Start().DisplayFont(), 3);
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint global) {
    const QPointF local = w->mapFromGlobal(global);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void SendAltKey(QWidget* w, Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::AltModifier);
    QApplication::sendEvent(w, &e);
}

// Offscreen windows have a 2-pixel frame whose change the platform reports a little late, so a
// corner may land a frame's width off after the caption comes or goes. (Under Xvfb without a
// window manager there is no frame, and the end-to-end test checks corners exactly.)
#define EXPECT_NEAR_POINT(a, b) \
    EXPECT_LE(((a) - (b)).manhattanLength(), 8) << (a).x() << "," << (a).y()

TEST(ViewModes, MinimumDragDoubleClickAndKeys) {
    WindowRig rig;
    COrvane3Dlg& d = rig.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.move(100, 80);
    d.Action(kCmdViewNormal + 2)->trigger();  // Minimum
    QTest::qWait(10);
    EXPECT_FALSE(d.TitleBar());
    EXPECT_FALSE(d.MenuBar()->isVisible());
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.frameGeometry().size(), QSize(220, 50));
    EXPECT_NEAR_POINT(d.frameGeometry().topLeft(), QPoint(100, 80));
    const QPoint before = d.frameGeometry().topLeft();
    d.resize(100, 20);
    EXPECT_EQ(d.size(), QSize(220, 50));  // cannot shrink

    // A drag anywhere moves the window, clamped a few pixels past the screen's edges.
    const QRect clamp = d.Views().ClampRectangle();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(clamp, QRect(QPoint(-6, -7), QPoint(screen.width() - 214, screen.height() - 44)));
    QWidget* grip = d.Control(kTimecodeDisplay);
    const QPoint start = grip->mapToGlobal(QPoint(5, 5));
    SendMouse(grip, QEvent::MouseButtonPress, start);
    EXPECT_TRUE(d.Views().Dragging());
    SendMouse(&d, QEvent::MouseMove, start + QPoint(30, 20));
    EXPECT_EQ(d.frameGeometry().topLeft(), before + QPoint(30, 20));
    SendMouse(&d, QEvent::MouseMove, start - QPoint(5000, 5000));
    EXPECT_EQ(d.frameGeometry().topLeft(), clamp.topLeft());
    SendMouse(&d, QEvent::MouseMove, start + QPoint(5000, 5000));
    EXPECT_EQ(d.frameGeometry().topLeft(), clamp.bottomRight());
    SendMouse(&d, QEvent::MouseMove, start + QPoint(10, 10));
    SendMouse(&d, QEvent::MouseButtonRelease, start + QPoint(10, 10));
    EXPECT_FALSE(d.Views().Dragging());
    const QPoint corner = d.frameGeometry().topLeft();
    EXPECT_EQ(corner, before + QPoint(10, 10));

    // A double click brings caption, menu and 320 x 360 back at the same corner.
    SendMouse(grip, QEvent::MouseButtonDblClick, grip->mapToGlobal(QPoint(5, 5)));
    QTest::qWait(10);
    EXPECT_TRUE(d.TitleBar());
    EXPECT_TRUE(d.MenuBar()->isVisible());
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(d.frameGeometry().size(), QSize(320, 360));
    EXPECT_NEAR_POINT(d.frameGeometry().topLeft(), corner);

    // With the caption shown, Alt+E is an ordinary key; caption-less, Alt+N restores and Alt+E
    // closes the program.
    SendAltKey(&d, Qt::Key_E);
    EXPECT_TRUE(d.isVisible());
    d.Action(kCmdViewNormal + 2)->trigger();
    SendAltKey(d.Control(kDecodeButton), Qt::Key_N);
    EXPECT_TRUE(d.TitleBar());
    EXPECT_EQ(d.frameGeometry().size(), QSize(320, 360));
    d.Action(kCmdViewNormal + 1)->trigger();  // All Items
    EXPECT_EQ(d.frameGeometry().size(), QSize(435, 550));
    EXPECT_NEAR_POINT(d.frameGeometry().topLeft(), corner);
    d.Action(kCmdViewNormal + 2)->trigger();
    SendAltKey(&d, Qt::Key_E);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // Closed caption-less, it starts caption-less.
    rig.Stop();
    EXPECT_EQ(rig.settings.Get("Config", "TitleBar"), 0);
    WindowRig next;
    next.settings = rig.settings;
    COrvane3Dlg& again = next.Start();
    EXPECT_FALSE(again.TitleBar());
    EXPECT_FALSE(again.MenuBar()->isVisible());
    EXPECT_TRUE(again.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(ViewModes, IconAndFullScreenKeepTheNormalSize) {
    for (const int command : {kCmdViewNormal + 3, kCmdViewNormal + 4}) {
        WindowRig rig;
        COrvane3Dlg& d = rig.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.Action(kCmdViewNormal)->trigger();
        const QSize normal = d.size();  // 320 x 360 with the frame
        d.Action(command)->trigger();
        QTest::qWait(20);
        EXPECT_TRUE(d.TitleBar());
        EXPECT_TRUE(d.windowState() &
                    (command == kCmdViewNormal + 3 ? Qt::WindowMinimized : Qt::WindowMaximized));
        EXPECT_EQ(d.normalGeometry().size(), normal) << command;
        rig.Stop();
        // Minimised comes back normal, maximised comes back maximised.
        EXPECT_EQ(rig.settings.Get("pos", "showCmd"), command == kCmdViewNormal + 3 ? 1 : 3);
        // The stored rectangle is the whole window's.
        EXPECT_EQ(rig.settings.Get("pos", "rcNormalPosition.right") -
                      rig.settings.Get("pos", "rcNormalPosition.left"),
                  320);
    }
}

TEST(ViewModes, TopMostAndMenuState) {
    WindowRig rig(2);
    rig.settings.Set("Config", "TopMost", 1);
    rig.settings.Set("Config", "font", 6);
    COrvane3Dlg& d = rig.Start();
    EXPECT_TRUE(d.TopMost());
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(d.Action(kCmdTopMost)->isChecked());
    for (int id = kCmdFontClassic; id <= kCmdFontMeiryo; ++id) {
        EXPECT_EQ(d.Action(id)->isChecked(), id == kCmdFontClassic)
            << "a face outside the four falls back to the first";
    }
    for (int id = kCmdViewNormal; id <= kCmdViewFullScreen; ++id) {
        EXPECT_TRUE(d.Action(id)->isEnabled());
        EXPECT_FALSE(d.Action(id)->isChecked());
    }
    d.Action(kCmdTopMost)->trigger();
    EXPECT_EQ(d.PaneText(0), "fTopMost");
    EXPECT_EQ(d.PaneText(1), "False");
    d.Action(kCmdTopMost)->trigger();
    d.Action(kCmdTopMost)->trigger();
    EXPECT_FALSE(d.TopMost());
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(d.Action(kCmdTopMost)->isChecked());
    EXPECT_EQ(d.PaneText(1), "False");
    EXPECT_TRUE(d.isVisible());
    rig.Stop();
    EXPECT_EQ(rig.settings.Get("Config", "TopMost"), 0);

    // No device: both capture popups greyed, the slots keep "&1." to "&5.".
    WindowRig none(0);
    COrvane3Dlg& e = none.Start();
    EXPECT_FALSE(e.Action(kCmdDevice1)->isEnabled());
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(e.Action(kCmdDevice1 + k)->text(), QString("&%1.").arg(k + 1));
    }
    const QList<QAction*> config = e.MenuBar()->actions().at(1)->menu()->actions();
    EXPECT_FALSE(config.at(0)->isEnabled());  // "&Audio Device"
    EXPECT_FALSE(config.at(1)->isEnabled());  // "&Sampling Rate"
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

// Puts QSettings' user files in `dir` and writes `text` as the settings file of
// `application`; its path, or empty when it could not be written.
QString WriteSettingsFile(const QTemporaryDir& dir, const char* application,
                          const QByteArray& text) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString file = dir.path() + "/Local AppWizard-Generated Applications/" +
                         QString::fromLatin1(application) + ".ini";
    QDir().mkpath(QFileInfo(file).path());
    QFile ini(file);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size()) {
        return {};
    }
    return file;
}

// The settings file as written, all of it; empty when it cannot be read.
QString ReadSettingsFile(const QString& file) {
    QFile written(file);
    return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
}

// A damaged settings file (a garbage section header, edges out of range or beyond the int range,
// text for numbers, an unknown show command, colour components out of range): the window opens
// at the Normal size with every control, in the default colours, and the file written at exit
// holds only the sections the program reads.
TEST(IniSettingsStore, DamagedFileGivesAWholeWindow) {
    QTemporaryDir dir;
    static const char kDamaged[] =
        "[Config\0\xff\xfe junk]\nfont=2\n[pos]\nrcNormalPosition.left=-99999\n"
        "rcNormalPosition.right=99999999999\nrcNormalPosition.top=abc\nshowCmd=42\n"
        "[tc]\nr=999\ng=-5\nb=x\n";
    const QString file =
        WriteSettingsFile(dir, "orvane-damaged", QByteArray(kDamaged, sizeof kDamaged - 1));
    ASSERT_FALSE(file.isEmpty());
    {
        IniSettingsStore store("Local AppWizard-Generated Applications", "orvane-damaged");
        FakeCaptureBackend capture;
        capture.state.devices.push_back({"id0", "Input 1"});
        FakeClock clock;
        COrvane3Dlg d(DialogServices{store, capture, clock, {ORVANE_DSEG_DIR}, nullptr});
        d.OnInitDialog();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (int i = 0; i < 200 && d.Views().PlacementPending(); ++i) {
            QTest::qWait(10);
        }
        EXPECT_EQ(d.frameGeometry().size(), QSize(320, 360));
        EXPECT_EQ(d.Colors().tc, PanelColors().tc);
        for (const LayoutControl c :
             {kTimecodeDisplay, kUserBitsDisplay, kWaveformArea, kDecodeButton, kStopButton}) {
            const QWidget* w = d.Control(c);
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_TRUE(d.Client()->rect().contains(w->geometry()))
                << w->objectName().toStdString();
        }
        EXPECT_LE(d.Control(kPanelBackground)->height(), d.Client()->height() / 2);
        EXPECT_TRUE(d.findChild<QStatusBar*>()->isVisible());
        // What the waveform area shows: its back colour across it.
        const QImage wave = d.Control(kWaveformArea)->grab().toImage();
        EXPECT_GT(wave.width(), 200);
        EXPECT_EQ(wave.pixelColor(wave.width() / 2, wave.height() / 2), QColor(255, 255, 255));
        d.OnDestroy();
    }
    const QString text = ReadSettingsFile(file);
    EXPECT_FALSE(text.contains("junk")) << text.toStdString();
    EXPECT_FALSE(text.contains("%")) << text.toStdString();
    EXPECT_TRUE(text.contains("rcNormalPosition.right=320")) << text.toStdString();
    EXPECT_TRUE(text.contains("showCmd=1")) << text.toStdString();
    EXPECT_TRUE(text.contains("[tc]\nb=255\ng=255\nr=128")) << text.toStdString();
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

TEST(IniSettingsStore, NamesMatchWithoutRegardToCase) {
    QTemporaryDir dir;
    const QString file =
        WriteSettingsFile(dir, "orvane-test", "[Config]\ninternal=5\nsampling=notanumber\n");
    ASSERT_FALSE(file.isEmpty());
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
    const QString text = ReadSettingsFile(file);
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

namespace orvane::test {
namespace {

// Runs `act` on the modal dialog as soon as it is up (checked every 10 ms).
void WhenModal(const std::function<void(QDialog&)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*modal);
        }
    });
    poll->start(10);
}

// Waits until the first status pane shows a text starting with `text`, at most `ms`.
bool PaneShows(COrvane3Dlg& d, const QString& text, int ms = 30000) {
    for (int waited = 0; waited < ms && !d.PaneText(0).startsWith(text); waited += 10) {
        QTest::qWait(10);
    }
    return d.PaneText(0).startsWith(text);
}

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
