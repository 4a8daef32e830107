// The flat button: its face and caption, the pressed and disabled looks, the focus notification and
// the bitmap it holds.
#include "gui_harness.h"
#include "recording_window.h"
#include "widget_pixels.h"

#include "lumo/keys.h"
#include "widgets/qorbutton.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::GuiHarness;
using testsupport::RecordingWindow;

namespace {

constexpr Color kParentColor = 0x7baf;
constexpr Color kFace = 0x5d5d;
constexpr Color kCaption = 0xffff;
const Rect kPowerOff(650, 420, 770, 460);

// The power-off button of the quick test: 120 x 40 at (650, 420), white caption "关机".
class QorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101);
        button = make(kPowerOff, WS_VISIBLE | WS_FOCUSABLE);
        gui.settle();
    }
    QorButton* make(const Rect& rect, unsigned style)
    {
        auto* b = new QorButton;
        b->create(parent, rect, style);
        b->setColor(kFace, 0x971f);
        b->setTextColor(kCaption, 0);
        b->setText("关机", false);
        b->setAlignFlag(0x22);
        return b;
    }
    Rect caption(const Rect& area, Color color = kCaption) { return testsupport::colourBounds(gui.frame(), area, color); }

    GuiHarness<> gui;
    RecordingWindow* parent = new RecordingWindow(kParentColor);
    QorButton* button = nullptr;
};

}  // namespace

TEST_F(QorButtonTest, FillsItsRectangleAndCentresTheCaptionAboveTheMiddle)
{
    EXPECT_EQ(gui.pixel(650, 420), kFace);
    EXPECT_EQ(gui.pixel(769, 459), kFace);
    EXPECT_EQ(gui.pixel(649, 420), kParentColor);
    Rect text = caption(kPowerOff);
    ASSERT_FALSE(text.isEmpty());
    // The caption area is (652, 422, 768, 453): centred in it, a little above the button's middle.
    EXPECT_NEAR((text.left + text.right) / 2, 710, 2);
    EXPECT_LT((text.top + text.bottom) / 2, 440);
    EXPECT_GE(text.top, 422);
    EXPECT_LE(text.bottom, 453);

    button->setText(nullptr, true);  // an empty caption: a plain face
    gui.settle();
    EXPECT_STREQ(button->getText(), "");
    EXPECT_TRUE(caption(kPowerOff).isEmpty());
    EXPECT_EQ(testsupport::colourBounds(gui.frame(), kPowerOff, kFace), kPowerOff);
}

TEST_F(QorButtonTest, APressedCaptionShiftsTwoPixelsForTheFaceSlotsOnly)
{
    Rect still = caption(kPowerOff);
    struct Case {
        int slot;
        int shift;
    } cases[] = {{BMP_SLOT_FACE, 2}, {BMP_SLOT_FACE_ALT, 2}, {0, 0}, {3, 0}};
    for (const Case& c : cases) {
        button->setBmp(nullptr, static_cast<BmpSlotType>(c.slot), false);
        gui.press(700, 440);
        Rect pressed = caption(kPowerOff);
        EXPECT_EQ(pressed.left, still.left + c.shift) << c.slot;
        EXPECT_EQ(pressed.top, still.top + c.shift) << c.slot;
        gui.release(700, 440);
        EXPECT_EQ(caption(kPowerOff), still) << c.slot;
    }
}

TEST_F(QorButtonTest, ADisabledButtonDrawsItsCaptionGrey)
{
    Rect area(470, 420, 590, 460);
    make(area, WS_VISIBLE | WS_FOCUSABLE | WS_DISABLED);
    gui.settle();
    EXPECT_TRUE(caption(area).isEmpty());
    Rect grey = caption(area, QorButton::kDisabledTextColor);
    grey.offset(kPowerOff.left - area.left, 0);
    Rect white = caption(kPowerOff);
    // The same caption, in grey (a grey so near the face colour may win one more edge pixel).
    EXPECT_NEAR(grey.left, white.left, 1);
    EXPECT_NEAR(grey.right, white.right, 1);
    EXPECT_NEAR(grey.top, white.top, 1);
    EXPECT_NEAR(grey.bottom, white.bottom, 1);
    EXPECT_EQ(gui.pixel(470, 420), kFace);
}

TEST_F(QorButtonTest, GainingAndLosingTheFocusNotifiesTheParent)
{
    QorButton* next = make(Rect(470, 420, 590, 460), WS_VISIBLE | WS_FOCUSABLE);
    button->setFocus();
    gui.settle();
    next->setFocus();
    gui.settle();
    EXPECT_EQ(parent->notices, (std::vector<RecordingWindow::Notice>{{128, 1}, {128, 0}, {128, 1}}));
    // The focus does not change the look.
    EXPECT_EQ(caption(Rect(470, 420, 590, 460)).width(), caption(kPowerOff).width());

    parent->notices.clear();
    gui.key(VK_Select);  // the layer turns VK_Select on the focused button into a click
    EXPECT_EQ(parent->notices, (std::vector<RecordingWindow::Notice>{{32, 0}}));
}

TEST_F(QorButtonTest, TheCaptionCanBeSetFromItselfAndColoursApply)
{
    button->setText(button->getText(), true);
    gui.settle();
    EXPECT_STREQ(button->getText(), "关机");
    Rect before = caption(kPowerOff);
    button->setColor(0x971f, 0);
    button->setTextColor(0xf800, 0);
    button->invalidateRect();
    gui.settle();
    EXPECT_EQ(gui.pixel(651, 421), 0x971f);
    EXPECT_EQ(caption(kPowerOff, 0xf800), before);
}

// Under the sanitizers a bitmap freed twice, freed while held or never freed fails this test.
TEST_F(QorButtonTest, AnOwnedBitmapIsDeletedOnceWhenReplacedOrWithTheButton)
{
    Bitmap kept(4, 4);
    auto* owned = new Bitmap(4, 4);
    button->setBmp(owned, BMP_SLOT_FACE, true);
    button->setBmp(owned, BMP_SLOT_FACE, true);  // the same bitmap again: kept, not freed
    EXPECT_EQ(button->getBmp(), owned);
    EXPECT_EQ(button->getBmp()->width(), 4);
    button->setBmp(&kept, BMP_SLOT_FACE, false);  // frees the owned one
    button->setBmp(&kept, BMP_SLOT_FACE, false);
    EXPECT_EQ(button->getBmp(), &kept);
    button->setBmp(new Bitmap(2, 2), BMP_SLOT_FACE, true);  // `kept` is not the button's to free
    button->destroy();  // frees the owned one with the button
    gui.settle();
    EXPECT_EQ(kept.width(), 4);
}
