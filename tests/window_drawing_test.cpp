// What the window draws: the waveform and its level, every panel text whole or not at all, the
// faces loaded, the icon and the menus.
#include "window_rig.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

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

}  // namespace
}  // namespace orvane::test
