// The LCD test's picture: five bands (the last taking the remainder), the exit button in the middle,
// closing on the button, on the 10 s timer, or when the quick test destroys window 103.
#include "gui_harness.h"
#include "widget_pixels.h"

#include "common/appids.h"
#include "lumo/msgloop.h"
#include "testfun/lcd.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::colourBounds;
using testsupport::colourCount;
using testsupport::GuiHarness;
using testsupport::keepSnapshot;

namespace {

constexpr Color kButtonFace = 0xDEDB;

struct LcdRun {
    explicit LcdRun(const std::string& display) : gui(display) {}

    void start()
    {
        ASSERT_EQ(item.execute(nullptr), TEST_ASK);
        EXPECT_EQ(item.getResult(), TEST_ASK);
        gui.settle();
        ASSERT_TRUE(open());
    }
    bool open() { return gui.app().getWndById(WND_ID_PICTURE) != nullptr; }
    bool timersPending() { return gui.rt().msgLoop().msUntilNextTimer() >= 0; }

    TestLCD item{"lcd"};
    GuiHarness<> gui;
};

}  // namespace

TEST(LcdPicture, FiveBandsTheLastTakingTheRemainder)
{
    struct Case {
        int height;
        int band;  // bands 1 to 4; the fifth has the rest
    } cases[] = {{480, 96}, {481, 96}, {484, 96}, {600, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LcdRun run("headless:800x" + std::to_string(c.height));
        run.start();
        const Bitmap& frame = run.gui.frame();
        if (c.height != 600) keepSnapshot(frame, "lcd-bands-800x" + std::to_string(c.height));
        for (int i = 0; i < ImageWnd::kBands; ++i) {
            const int top = i * c.band;
            const int bottom = i == ImageWnd::kBands - 1 ? c.height : top + c.band;
            // Left of the button every band runs its whole height; the button hides part of the middle.
            EXPECT_EQ(colourBounds(frame, Rect(0, 0, 800, c.height), ImageWnd::kBandColors[i]),
                      Rect(0, top, 800, bottom))
                << "band " << i + 1;
            EXPECT_EQ(colourCount(frame, Rect(0, top, 290, bottom), ImageWnd::kBandColors[i]), 290 * (bottom - top));
        }
    }
}

TEST(LcdPicture, TheExitButtonSitsInTheMiddleAndClosesAtOnce)
{
    LcdRun run("headless:800x480");
    run.start();
    const Bitmap& frame = run.gui.frame();
    // 200 x 80 in the middle, black text on the button's face.
    const Rect button(300, 200, 500, 280);
    EXPECT_EQ(colourBounds(frame, frame.rect(), kButtonFace), Rect(301, 201, 499, 279));
    EXPECT_GT(colourCount(frame, button, 0x0000), 20);
    EXPECT_EQ(colourBounds(frame, Rect(280, 180, 520, 300), 0x0000), colourBounds(frame, button, 0x0000));

    run.gui.tap(400, 240);
    EXPECT_FALSE(run.open());
    EXPECT_FALSE(run.timersPending());
    run.gui.advance(ImageWnd::kCloseMs * 2);
    EXPECT_FALSE(run.open());
    EXPECT_EQ(run.item.getResult(), TEST_ASK);
}

TEST(LcdPicture, ClosesByItselfAfterTenSeconds)
{
    LcdRun run("headless:800x480");
    run.start();
    run.gui.advance(ImageWnd::kCloseMs - 1);
    EXPECT_TRUE(run.open());
    run.gui.advance(1);
    EXPECT_FALSE(run.open());
    EXPECT_FALSE(run.timersPending());
}

TEST(LcdPicture, TheQuickTestsAnswerClosesWindow103)
{
    LcdRun run("headless:800x480");
    run.start();
    // What the run control does when the operator answers.
    run.gui.app().getWndById(WND_ID_PICTURE)->destroy();
    run.gui.settle();
    EXPECT_FALSE(run.open());
    EXPECT_FALSE(run.timersPending());
    run.gui.advance(ImageWnd::kCloseMs);
    EXPECT_FALSE(run.open());
}
