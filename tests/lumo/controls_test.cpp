// Labels, buttons and the multi-line edit box in its log use.
#include "gui_harness.h"

#include "lumo/button.h"
#include "lumo/dc.h"
#include "lumo/edit.h"
#include "lumo/font.h"
#include "lumo/label.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::GuiHarness;

namespace {

class Panel : public MainWndBase {
public:
    int onDrawBackground(DC& dc, const Rect& rect, WndBase*) override
    {
        // One flat colour, so a pixel of 0x7baf inside a control means that the parent shows
        // through.
        dc.fillRect(rect, 0x7baf);
        return 0;
    }
};

// Rows of a window's area that hold pixels of the given colour.
int rowsWith(const Bitmap& frame, const Rect& area, Color color)
{
    int rows = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.pixel(x, y) == color) {
                // A row counts once, at its first matching pixel, so the result measures the
                // height of the text and not its ink.
                ++rows;
                break;
            }
    return rows;
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { panel->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_TRANSPARENT | WS_KEYBOARD, 101); }
    GuiHarness<> gui;
    Panel* panel = new Panel;
};

}  // namespace

TEST_F(ControlsTest, LabelsFillOrShowTheParentAndWrapWithTheirStyle)
{
    Label* filled = new Label;
    filled->create(panel, Rect(0, 0, 200, 40), WS_VISIBLE | WS_TRANSPARENT);
    // Setting a back colour makes the label fill its area although it was created with
    // WS_TRANSPARENT; the next label sets none and shows the panel.
    filled->setBackColor(0x5d5d);
    filled->setTextColor(0xffff);
    filled->setText(" 请先插入鼠标和网线", false);
    Label* see = new Label;
    see->create(panel, Rect(0, 50, 200, 90), WS_VISIBLE | WS_TRANSPARENT);
    see->setText("x", false);
    Label* wrapped = new Label;
    wrapped->create(panel, Rect(0, 100, 100, 300), WS_VISIBLE | WS_TRANSPARENT | Label::LS_WRAP);
    wrapped->setTextColor(0);
    wrapped->setText("测试测试测试测试测试测试测试测试", false);
    gui.settle();
    EXPECT_EQ(gui.pixel(1, 1), 0x5d5d);
    EXPECT_GT(rowsWith(gui.frame(), Rect(0, 0, 200, 40), 0xffff), 10);
    // The point lies inside the second label but far right of its one letter, so it must have the
    // panel's colour.
    EXPECT_EQ(gui.pixel(190, 60), 0x7baf);
    // Five characters to a line: two lines of text, a line height apart.
    EXPECT_GT(rowsWith(gui.frame(), Rect(0, 100, 100, 300), 0), Font::defaultFont()->lineHeight());
}

TEST_F(ControlsTest, ButtonsShowThePressedLookWhileThePointerIsDown)
{
    Button* button = new Button;
    button->create(panel, Rect(100, 100, 220, 140), WS_VISIBLE | WS_FOCUSABLE);
    button->setText("关机", false);
    gui.settle();
    // Sampled 5 pixels in from the corner, away from the caption. The test asks only that this
    // pixel changes on the press and comes back on the release, not which colours are used.
    Color face = gui.pixel(105, 105);
    gui.press(150, 120);
    EXPECT_NE(gui.pixel(105, 105), face);
    gui.release(150, 120);
    EXPECT_EQ(gui.pixel(105, 105), face);
}

TEST_F(ControlsTest, EditAppendsAtTheCaretWrapsAndScrollsByLines)
{
    Edit* edit = new Edit;
    edit->create(panel, Rect(320, 70, 800, 380), WS_VISIBLE | WS_FOCUSABLE);
    edit->setScrollBarWidth(20);
    int first, last;
    edit->visibleLines(first, last);
    const int rows = last - first;
    // `last` is one past the last visible line. The box is 310 pixels high, 8 of them are not
    // available to text, and only whole lines count: a line height of 20 would give 302 / 20 = 15
    // rows.
    EXPECT_EQ(rows, (310 - 8) / Font::defaultFont()->lineHeight());

    for (int i = 0; i < 30; ++i) edit->replaceText(("line " + std::to_string(i) + "\n").c_str());
    // The break after the last line opens no 31st line.
    EXPECT_EQ(edit->lineCount(), 30);
    EXPECT_EQ(edit->getText().substr(0, 14), "line 0\nline 1\n");

    // What a log does: keep the newest line at the bottom.
    edit->setTopLine(edit->lineCount() - rows);
    edit->visibleLines(first, last);
    EXPECT_EQ(last, 30);
    // Out-of-range positions are clamped: 1000 becomes the last position that still fills the box,
    // 30 - rows, and -4 becomes 0.
    edit->setTopLine(1000);
    EXPECT_EQ(edit->getTopLine(), 30 - rows);
    edit->setTopLine(-4);
    EXPECT_EQ(edit->getTopLine(), 0);

    // A line longer than the box wraps; text without a final line break still counts.
    std::string longLine(200, 'w');
    edit->replaceText(longLine.c_str());
    EXPECT_GT(edit->lineCount(), 31);
    edit->replaceText(" more");
    int wrappedCount = edit->lineCount();
    edit->replaceText("\n");
    // The break only ends the line that " more" was added to, so the count stays.
    EXPECT_EQ(edit->lineCount(), wrappedCount);

    edit->setText("");
    // Empty text has no lines at all, not one empty line.
    EXPECT_EQ(edit->lineCount(), 0);
    edit->setText("测试\n内部");
    EXPECT_EQ(edit->lineCount(), 2);
    gui.settle();
}

TEST_F(ControlsTest, DraggingTheEditScrollsIt)
{
    Edit* edit = new Edit;
    edit->create(panel, Rect(0, 0, 400, 200), WS_VISIBLE | WS_FOCUSABLE);
    // More rows than the 200-pixel box can show, or there would be nothing to scroll.
    for (int i = 0; i < 40; ++i) edit->replaceText("row\n");
    gui.settle();
    int lineHeight = Font::defaultFont()->lineHeight();
    gui.press(100, 150);
    gui.drag(100, 150 - 3 * lineHeight);
    EXPECT_EQ(edit->getTopLine(), 3);
    // This goes one line below the starting point, which would mean top line -1; the edit stops at
    // 0.
    gui.drag(100, 150 + lineHeight);
    gui.release(100, 150 + lineHeight);
    EXPECT_EQ(edit->getTopLine(), 0);
}
