// The panel geometry with the worked sizes.
#include "panel_layout.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Fields not set here keep their LayoutInput defaults, and each test changes single options on its
// own copy. The ring capacity caps the waveform width on very wide clients.
LayoutInput Client(int w, int h) {
    LayoutInput in;
    in.clientWidth = w;
    in.clientHeight = h;
    in.captureRingCapacity = 12000;
    return in;
}

TEST(PanelLayout, WorkedSizes304x300) {
    const PanelLayout l = ComputePanelLayout(Client(304, 300));
    // An assertion rather than an expectation: the placements below are worth comparing only in a
    // valid layout.
    ASSERT_TRUE(l.valid);
    EXPECT_EQ(l[kCenterBox], (Placement{5, 0, 200, 0, false}));
    // The panel is 30 % of the client width, rounded down: 304 * 0.3 = 91.2 gives 91.
    EXPECT_EQ(l[kPanelBackground], (Placement{0, 0, 304, 91, true}));
    EXPECT_EQ(l.timecodeFontHeight, 39);
    EXPECT_EQ(l[kTimecodeDisplay], (Placement{1, 8, 302, 39, true}));
    // Starts at a quarter of the width and is one pixel short of half of it: 304 / 4 = 76, 304 / 2
    // - 1 = 151.
    EXPECT_EQ(l[kUserBitsDisplay], (Placement{76, 63, 151, 19, true}));
    EXPECT_EQ(l.labelPointTenths, 44);
    EXPECT_FALSE(l[kSourceLabel].shown);
    EXPECT_FALSE(l[kRateLabel].shown);
    // From here each row starts where the one above ends: 91 + 16 = 107, 107 + 66 = 173, 173 + 16
    // = 189.
    EXPECT_EQ(l[kWaveformBox], (Placement{5, 91, 200, 16, true}));
    EXPECT_EQ(l[kWaveformArea], (Placement{5, 107, 294, 66, true}));
    EXPECT_EQ(l[kPropertiesBox], (Placement{5, 173, 200, 16, true}));
    // The list ends 20 pixels above the client's bottom, leaving room for the status bar: 189 + 91
    // = 280.
    EXPECT_EQ(l[kPropertiesList], (Placement{5, 189, 211, 91, true}));
    EXPECT_EQ(l[kDecodeButton], (Placement{219, 189, 80, 25, true}));
    EXPECT_EQ(l[kStopButton], (Placement{219, 215, 80, 25, true}));
    EXPECT_TRUE(l.statusBarShown);
}

// The caption-less clock (220 x 50) holds the time whole; the user bits, at 45 to 59, it cannot.
// Taller, they come back.
TEST(PanelLayout, TextsTheClientCannotHoldWholeAreHidden) {
    const PanelLayout clock = ComputePanelLayout(Client(220, 50));
    EXPECT_EQ(clock[kTimecodeDisplay], (Placement{1, 5, 218, 28, true}));
    EXPECT_EQ(clock[kUserBitsDisplay], (Placement{55, 45, 109, 14, false}));
    // 45 + 14 = 59, so a height of 59 just holds the user bits and 58 cuts off their last row.
    EXPECT_TRUE(ComputePanelLayout(Client(220, 59))[kUserBitsDisplay].shown);
    EXPECT_FALSE(ComputePanelLayout(Client(220, 58))[kUserBitsDisplay].shown);
}

TEST(PanelLayout, LabelsAppearFromPanelHeight104) {
    // 30 % of 346 is 103.8, a panel of 103; one more pixel of width gives 104.1 and so 104.
    const PanelLayout narrow = ComputePanelLayout(Client(346, 400));
    EXPECT_EQ(narrow.labelPointTenths, 48);
    EXPECT_FALSE(narrow[kSourceLabel].shown);
    const PanelLayout wide = ComputePanelLayout(Client(347, 400));
    EXPECT_EQ(wide[kPanelBackground].height, 104);
    EXPECT_EQ(wide.labelPointTenths, 52);
    EXPECT_TRUE(wide[kSourceLabel].shown);
    const Placement& ub = wide[kUserBitsDisplay];
    EXPECT_EQ(wide[kSourceLabel], (Placement{ub.x + ub.width, ub.y, ub.width / 3, 13, true}));
    EXPECT_EQ(wide[kRateLabel], (Placement{ub.x + ub.width, ub.y + 13, ub.width / 3, 13, true}));
    EXPECT_EQ(ComputePanelLayout(Client(2000, 900)).labelPointTenths, 120);  // capped
}

TEST(PanelLayout, OrdinaryFacesSitAtThePanelTop) {
    struct Case {
        int width;
        int font;
        int y;
    };
    // D = 30 % of the panel minus half the font: 0 at 304, 1 at 300 and 1000 for factor 18.
    for (const Case c : {Case{304, 2, 1}, Case{300, 3, 1}, Case{1000, 2, 1}, Case{304, 0, 8}}) {
        LayoutInput in = Client(c.width, 600);
        in.displayFont = c.font;
        // Fonts 2 and 3 give y = 1 at each width tried, while font 0 keeps the 8 of the worked
        // sizes.
        EXPECT_EQ(ComputePanelLayout(in)[kTimecodeDisplay].y, c.y) << c.width << " " << c.font;
    }
}

TEST(PanelLayout, CenterOptionOnlyWhenMaximised) {
    LayoutInput in = Client(1000, 800);
    in.centerOption = true;
    EXPECT_EQ(ComputePanelLayout(in)[kPanelBackground].y, 0);  // not maximised
    in.maximized = true;
    const PanelLayout centred = ComputePanelLayout(in);
    EXPECT_TRUE(centred[kCenterBox].shown);
    EXPECT_EQ(centred[kPanelBackground].y, (800 - 300 - 60) / 2);
    in.centerOption = false;
    EXPECT_EQ(ComputePanelLayout(in)[kPanelBackground].y, 16);
    // A client no taller than P + 58: the panel starts above the client area.
    in.centerOption = true;
    // (358 - 300 - 60) / 2 = -1. At 359 the same integer division would truncate to 0, so this is
    // the tallest client with a negative start.
    in.clientHeight = 300 + 58;
    const PanelLayout above = ComputePanelLayout(in);
    EXPECT_LT(above[kPanelBackground].y, 0);
    EXPECT_TRUE(above[kCenterBox].shown);
}

TEST(PanelLayout, WaveformOptionAndShortWindows) {
    LayoutInput in = Client(304, 300);
    in.waveformOption = false;
    const PanelLayout off = ComputePanelLayout(in);
    EXPECT_FALSE(off[kWaveformArea].shown);
    // The properties box takes the waveform area's place at 107; the 16 pixels of the waveform
    // box's row still count.
    EXPECT_EQ(off[kPropertiesBox].y, 91 + 16);
    EXPECT_EQ(off[kPropertiesList].height, 300 - 107 - 36);  // the freed 66 pixels

    // Just below Y2 + 36 every control under the panel is hidden; the status bar goes once the
    // panel bottom reaches H - 20.
    const PanelLayout low = ComputePanelLayout(Client(304, 91 + 36));
    for (LayoutControl c : {kWaveformBox, kWaveformArea, kPropertiesBox, kPropertiesList,
                            kDecodeButton, kStopButton}) {
        EXPECT_FALSE(low[c].shown) << c;
    }
    EXPECT_TRUE(low.statusBarShown);
    // 111 - 20 = 91 is exactly the panel bottom, so the bar goes; at 112 it starts one pixel below
    // the panel.
    EXPECT_FALSE(ComputePanelLayout(Client(304, 111)).statusBarShown);
    EXPECT_TRUE(ComputePanelLayout(Client(304, 112)).statusBarShown);

    // The waveform is never wider than one ring of samples.
    LayoutInput huge = Client(20000, 8000);
    // Margins of 5 on both sides would allow 19990; the ring capacity from Client is smaller and
    // wins.
    EXPECT_EQ(ComputePanelLayout(huge)[kWaveformArea].width, 12000);
}

TEST(PanelLayout, ZeroSizedClientLeavesEverything) {
    // One zero dimension is enough to make the layout invalid, whichever it is.
    EXPECT_FALSE(ComputePanelLayout(Client(0, 300)).valid);
    EXPECT_FALSE(ComputePanelLayout(Client(304, 0)).valid);
}

}  // namespace
}  // namespace orvane
