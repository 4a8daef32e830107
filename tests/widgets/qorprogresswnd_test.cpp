// The progress bar: its fill arithmetic, and what a bar shows on the screen.
#include "gui_harness.h"
#include "stdout_capture.h"

#include "lumo/dc.h"
#include "widgets/qorprogresswnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using testsupport::GuiHarness;

namespace {

constexpr Color kParentColor = 0x7baf;
constexpr Color kTrack = QorProgressWnd::kTrackColor;
constexpr Color kFill = QorProgressWnd::kFillColor;
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;  // as the screens' windows
constexpr unsigned kChildStyle = WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;  // as the update screen's bar

class Parent : public MainWndBase {
public:
    int onDrawBackground(DC& dc, const Rect& rect, WndBase*) override
    {
        dc.fillRect(rect, kParentColor);
        return 0;
    }
};

// A bar 700 x 24 at (20, 410), as the update screen has it: the track runs from y 415 to 428.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent->create(Rect(0, 0, 800, 480), kWindowStyle, 101);
        bar->create(parent, Rect(20, 410, 720, 434), kChildStyle);
        bar->setStep(10);
        gui.settle();
    }
    // How far the fill reaches along the middle of the track: the first x that is not fill.
    int fillEnd()
    {
        int x = 20;
        while (x < 720 && gui.pixel(x, 421) == kFill) ++x;
        return x;
    }

    GuiHarness<> gui;
    Parent* parent = new Parent;
    QorProgressWnd* bar = new QorProgressWnd;
};

}  // namespace

TEST(ProgressFill, LengthFollowsThePositionWithinTheRange)
{
    struct Case {
        int min, max, pos, width, expected;
    } cases[] = {
        {0, 100, 3, 300, 9},
        {0, 100, 4, 300, 12},
        {0, 100, 100, 300, 300},
        {0, 100, 45, 700, 315},
        {10, 20, 15, 100, 50},
        {0, 100, 150, 300, 0},   // outside the range: no fill
        {0, 100, -1, 300, 0},
        {50, 50, 50, 300, 0},    // an empty range never fills
        // Wide ranges: the product would overflow an int.
        {0, INT_MAX, INT_MAX, 700, 700},
        {0, 2000000000, 1000000000, 700, 350},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressFillLength(c.min, c.max, c.pos, c.width), c.expected)
            << c.min << ".." << c.max << " at " << c.pos << " over " << c.width;
}

TEST_F(ProgressTest, PaintsTheTrackAndAFillLongerThanTheStep)
{
    EXPECT_EQ(gui.pixel(20, 412), kParentColor);  // the band above the track is the parent's
    EXPECT_EQ(gui.pixel(20, 415), kTrack);
    EXPECT_EQ(gui.pixel(719, 428), kTrack);
    EXPECT_EQ(gui.pixel(20, 429), kParentColor);
    EXPECT_EQ(fillEnd(), 20);

    struct Case {
        int pos;
        int fillEnd;
    } cases[] = {{45, 20 + 315}, {1, 20}, {2, 20 + 14}, {100, 720}, {150, 20}, {-5, 20}};
    for (const Case& c : cases) {
        bar->setPos(c.pos);
        gui.settle();
        EXPECT_EQ(bar->getPos(), c.pos);
        EXPECT_EQ(fillEnd(), c.fillEnd) << c.pos;
        EXPECT_EQ(gui.pixel(719, 421), c.fillEnd == 720 ? kFill : kTrack) << c.pos;
    }
}

TEST_F(ProgressTest, IgnoresBadRangesAndSteps)
{
    bar->setRange(10, 20);
    for (auto [min, max] : {std::pair{5, 3}, std::pair{-1, 10}}) {
        bar->setRange(min, max);
        int gotMin = 0, gotMax = 0;
        bar->getRange(gotMin, gotMax);
        EXPECT_EQ(gotMin, 10);
        EXPECT_EQ(gotMax, 20);
    }
    // 1 of 0..100 is 7 pixels: drawn with a step of 6, not with 10; a step of 2 is refused.
    bar->setRange(0, 100);
    bar->setPos(1);
    bar->setStep(2);
    gui.settle();
    EXPECT_EQ(fillEnd(), 20);
    bar->setStep(6);
    bar->invalidateRect();
    gui.settle();
    EXPECT_EQ(fillEnd(), 27);
}

TEST_F(ProgressTest, ALowBarSaysSoAndStillPaints)
{
    auto* low = new QorProgressWnd;
    low->create(parent, Rect(20, 100, 720, 108), kChildStyle);
    testsupport::StdoutCapture captured;
    gui.settle();
    EXPECT_EQ(captured.finish(), "[QorProgressWnd] ClientRect heigh < 10\n");
    EXPECT_EQ(gui.pixel(20, 104), kParentColor);
}

TEST_F(ProgressTest, WithBothPicturesOnlyTheBackgroundShowsAndOwnedOnesAreDeleted)
{
    EXPECT_EQ(bar->setBarBmp(nullptr, true), -1);
    Bitmap kept(4, 4);
    EXPECT_EQ(bar->setBarBmp(new Bitmap(4, 4), true), 0);
    EXPECT_EQ(bar->setBarBmp(new Bitmap(4, 4), true), 0);  // the first goes
    EXPECT_EQ(bar->setStepBmp(&kept, false), 0);
    bar->setPos(50);
    gui.settle();
    EXPECT_EQ(gui.pixel(20, 421), kParentColor);
    EXPECT_EQ(gui.pixel(719, 421), kParentColor);
    bar->destroy();  // deletes the owned bar picture, leaves `kept`
    gui.settle();
}
