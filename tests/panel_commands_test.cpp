// The Panel menu's commands: colours picked, confirmed, cancelled and kept; the faces.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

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

}  // namespace
}  // namespace orvane::test
