// The INI settings store: a damaged file still gives a whole window; names match without regard
// to case.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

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
