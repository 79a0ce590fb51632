// The View menu's modes: the caption-less clock dragged and double-clicked, Icon and Full Screen,
// TopMost.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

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

}  // namespace
}  // namespace orvane::test
