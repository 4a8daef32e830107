// The LCD test inside the quick test: the question comes up over the picture, and the operator's
// answer closes the picture (window 103), also when the picture has already closed itself.
#include "quicktest_fixture.h"

#include "testfun/lcd.h"

using LcdInQuickTest = quicktest::QuickTestFixture;

namespace {
constexpr Color kRedBand = 0xF800;
}

TEST_F(LcdInQuickTest, TheAnswerClosesThePicture)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        work.write("config.ini", "[autorun]\nrunall=1\n");
        open([](TestList& list) { list.add(new TestLCD(quicktest::gbk("LCD屏").c_str())); });
        advance(50);
        ASSERT_NE(gui.app().getWndById(WND_ID_PICTURE), nullptr);
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(gui.pixel(10, 10), kRedBand);

        answer(yes);
        EXPECT_EQ(gui.app().getWndById(WND_ID_PICTURE), nullptr);
        EXPECT_NE(gui.pixel(10, 10), kRedBand);
        EXPECT_EQ(result(0), yes ? RESULT_PASS : RESULT_FAIL);
        while (QuickTestBox* verdict = box()) verdict->destroy();
        wnd->destroy();
        gui.settle();
    }
}

TEST_F(LcdInQuickTest, AnAnswerAfterThePictureClosedItselfStillCounts)
{
    work.write("config.ini", "[autorun]\nrunall=1\n");
    open([](TestList& list) { list.add(new TestLCD(quicktest::gbk("LCD屏").c_str())); });
    advance(50);
    advance(ImageWnd::kCloseMs);
    EXPECT_EQ(gui.app().getWndById(WND_ID_PICTURE), nullptr);
    ASSERT_NE(box(), nullptr);
    answer(true);
    EXPECT_EQ(result(0), RESULT_PASS);
}
