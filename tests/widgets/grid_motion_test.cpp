// Slides and their easing, touch selection, drags and flicks, the scrollbars and the selection frame.
#include "grid_fixture.h"

#include "lumo/keys.h"

#include <gtest/gtest.h>

#include <random>

using namespace gridtest;

using Notice = Host::Notice;

// Each tick covers half of what is left, rounded down, until the rest is small enough to close in
// one step. From 262 the 18 left give 9, from 271 the 9 left give 4, from 275 the 5 left give 2,
// and at 277 the last 3 go at once.
TEST_F(GridTest, SlideToAnItemEasesThereAndPostsOnceWhenItSnaps)
{
    makeGrid(12);
    // Neither index is one of the twelve items (0 to 11), so both calls leave the target alone.
    // The bool as second argument picks the overload that takes an item; an int there would make
    // the call an x, y offset.
    grid->slideTo(-1, false, false);
    grid->slideTo(12, false, false);
    EXPECT_EQ(grid->scrollTarget().y, 0);

    grid->slideTo(7, false, false);
    EXPECT_EQ(grid->scrollTarget().y, 280);  // 7 x 40, which is also the last page
    EXPECT_EQ(grid->scrollPos().y, 0);
    EXPECT_EQ(grid->getSelected(), 0);
    std::vector<int> steps;
    // Eight ticks reach the target; the other two show that the view then rests there and posts
    // nothing more.
    for (int tick = 0; tick < 10; ++tick) {
        gui.advance(20);
        steps.push_back(grid->scrollPos().y);
    }
    EXPECT_EQ(steps, (std::vector<int>{140, 210, 245, 262, 271, 275, 277, 280, 280, 280}));
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SCROLLED_Y, 280}}));
    int first, last;
    grid->getVisibleRange(first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 11);
}

// An immediate slide posts both axes, x first, even though x did not change, while the eased slide
// posts just the axis it moved. The exact list also shows that selecting through this call sends
// no SGN_SELECTION_MOVED.
TEST_F(GridTest, ImmediateSlideSelectsAndPostsBothOffsets)
{
    makeGrid(12);
    grid->slideTo(7, true, true);
    EXPECT_EQ(grid->scrollPos().y, 280);
    EXPECT_EQ(grid->scrollTarget().y, 280);
    EXPECT_EQ(grid->getSelected(), 7);
    gui.settle();
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SCROLLED_X, 0}, {SGN_SCROLLED_Y, 280}}));
    EXPECT_EQ(gui.pixel(cellX(), cellY(7, 280)), kSelectedColor);
}

// Four rows of 40 make 160 on a page of 200, so the largest offset is 0 and both kinds of slide
// are clamped to it.
TEST_F(GridTest, ContentShorterThanThePageNeverScrolls)
{
    makeGrid(4);
    grid->slideTo(3, false, false);
    EXPECT_EQ(grid->scrollTarget().y, 0);
    grid->slideTo(0, 500, true);
    EXPECT_EQ(grid->scrollPos().y, 0);

    // The finger goes up three rows within 50 ms, which on a longer list would scroll and then
    // flick. Here neither the drag nor the release may move the offset or the target.
    gui.press(cellX(), cellY(3));
    gui.advance(50);
    gui.drag(cellX(), cellY(0));
    EXPECT_EQ(grid->scrollPos().y, 0);
    gui.release(cellX(), cellY(0));
    EXPECT_EQ(grid->scrollTarget().y, 0);
}

TEST_F(GridTest, TapSelectsAndChoosesTheItem)
{
    makeGrid(12);
    gui.press(cellX(), cellY(3));
    gui.advance(150);
    // Five pixels of drift and 150 ms of holding still count as a tap. The selection is reported
    // before the choice, so a handler of SGN_ITEM_CHOSEN already finds the new item selected.
    gui.release(cellX() + 5, cellY(3));
    EXPECT_EQ(grid->getSelected(), 3);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SELECTION_MOVED, 0}, {SGN_ITEM_CHOSEN, 3}}));
    EXPECT_EQ(gui.pixel(cellX(), cellY(3)), kSelectedColor);
    // Item 0 must be repainted too, or the old selection would stay on the screen beside the new
    // one.
    EXPECT_EQ(gui.pixel(cellX(), cellY(0)), RecordingSupplier::colorOf(0, 0));

    // In multi-selection mode a tap toggles the item instead of choosing it.
    host->notices.clear();
    grid->setMutiselectionMode(true);
    gui.tap(cellX(), cellY(4));
    EXPECT_TRUE(grid->inMultiselection(4));
    EXPECT_TRUE(host->params(SGN_ITEM_CHOSEN).empty());
}

// The grid inside an auto-delete window that closes itself on the choice, as a message box would:
// the choice is sent while the tap is handled, and the click that the tap also makes must not reach
// the box, which is gone by then.
TEST_F(GridTest, AChoiceThatClosesTheParentIsTheLastThingTheParentHears)
{
    // Static because the member functions of a local class cannot use automatic variables of the
    // enclosing function, and because the list must outlive the box. It is cleared in case the
    // test runs twice in one process.
    static std::vector<int> s_heard;
    s_heard.clear();
    struct ClosingBox : MainWndBase {
        // The -1 marks the box's end in the same list as the notices, so one comparison proves
        // both that it was deleted and that nothing reached it afterwards.
        ~ClosingBox() override { s_heard.push_back(-1); }
        int onNotify(WndBase*, int code, int) override
        {
            s_heard.push_back(code);
            if (code == SGN_ITEM_CHOSEN) destroy();
            return 0;
        }
    };
    ClosingBox* box = new ClosingBox;
    box->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD | WS_TOPMOST, 0);
    box->setAutoDelete(true);
    QorSmoothGrid* list = new QorSmoothGrid;
    list->create(box, Rect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), kWindowsStyle);
    // The supplier comes before the layout, since setRowCol counts the items and checks that there
    // is a supplier. The true hands it to the grid, which deletes it when the box takes the grid
    // down.
    list->setSupplier(new RecordingSupplier(12), true);
    list->setRowCol(5, 1);
    list->setWorkRegion(Rect(10, 5, 310, 208));
    gui.settle();

    gui.tap(cellX(), cellY(2));
    // Box and list are gone after the tap, so the checks below use only s_heard and the
    // application. The extra second gives a leftover timer or message the time to show itself.
    gui.advance(1000);
    EXPECT_EQ(s_heard, (std::vector<int>{SGN_SELECTION_MOVED, SGN_ITEM_CHOSEN, -1}));
    EXPECT_EQ(gui.app().queuedMessages(), 0u);
    EXPECT_EQ(gui.app().msgLoop().msUntilNextTimer(), -1);
}

TEST_F(GridTest, FlickCarriesTheViewOnAtItsSpeedForASecond)
{
    makeGrid(12);
    gui.press(cellX(), cellY(4));
    gui.advance(50);
    gui.drag(cellX(), cellY(4) - 50);
    EXPECT_EQ(grid->scrollPos().y, 50);
    gui.advance(50);
    gui.drag(cellX(), cellY(4) - 100);
    // The finger owns the offset: it follows, the target waits, the timer keeps still.
    EXPECT_EQ(grid->scrollPos().y, 100);
    EXPECT_EQ(grid->scrollTarget().y, 0);
    // A drag posts its offset at each step, unlike an eased slide, which posts once at the end.
    EXPECT_EQ(host->params(SGN_SCROLLED_Y), (std::vector<int>{50, 100}));
    gui.release(cellX(), cellY(4) - 100);
    // 100 pixels in 100 ms: 1000 more, clamped to the end.
    EXPECT_EQ(grid->scrollTarget().y, 280);
    EXPECT_TRUE(host->params(SGN_ITEM_CHOSEN).empty());
    settleSlide();
    EXPECT_EQ(grid->scrollPos().y, 280);
}

// Each grid keeps its own gesture: points handed to two grids in turn, as a window that passes its
// pointer events on to its lists would, drag and flick each by its own finger's travel and time.
TEST_F(GridTest, InterleavedGesturesOnTwoGridsStayApart)
{
    makeGrid(37);
    auto* other = new QorSmoothGrid;
    ASSERT_EQ(other->create(host, Rect(450, kTop, 450 + kWidth, kTop + kHeight), kWindowsStyle), 0);
    other->setSupplier(new RecordingSupplier(37), true);
    other->setRowCol(5, 1);
    other->setWorkRegion(Rect(10, 5, 310, 208));
    gui.settle();

    // Client coordinates, each grid its own.
    grid->onMouseEvent(160, 100, MOUSE_PRESS);
    gui.advance(50);
    other->onMouseEvent(160, 180, MOUSE_PRESS);
    gui.advance(50);
    grid->onMouseEvent(160, 60, MOUSE_MOVE);
    other->onMouseEvent(160, 100, MOUSE_MOVE);
    EXPECT_EQ(grid->scrollPos().y, 40);
    EXPECT_EQ(other->scrollPos().y, 80);
    grid->onMouseEvent(160, 60, MOUSE_RELEASE);
    gui.advance(50);
    other->onMouseEvent(160, 100, MOUSE_RELEASE);
    // 40 pixels in 100 ms carry 400 more; 80 pixels in 100 ms, 800 more.
    EXPECT_EQ(grid->scrollTarget().y, 440);
    EXPECT_EQ(other->scrollTarget().y, 880);
}

// At offset 40 the view has room to move both ways, so a release wrongly taken for a flick would
// show in either direction.
TEST_F(GridTest, LongPressIsNeitherTapNorFlick)
{
    makeGrid(12);
    grid->slideTo(0, 40, true);
    gui.press(cellX(), cellY(3, 40));
    gui.advance(400);
    gui.release(cellX(), cellY(3, 40));
    EXPECT_EQ(grid->getSelected(), 3);  // the press selected it
    EXPECT_EQ(host->params(SGN_SELECTION_MOVED), std::vector<int>{0});
    EXPECT_TRUE(host->params(SGN_ITEM_CHOSEN).empty());
    EXPECT_EQ(grid->scrollTarget().y, 40);
    EXPECT_EQ(grid->scrollPos().y, 40);
}

TEST_F(GridTest, TouchesBesideTheItemsSelectNothing)
{
    // Four items on a page of five leave slot 4 empty. The work region spans 10 to 310 across and
    // 6 to 206 down, so the other three points lie outside it.
    makeGrid(4);
    grid->setScrollBarWidth(10);
    const struct {
        const char* where;
        int x, y;
    } cases[] = {
        {"an empty cell", cellX(), cellY(4)},
        {"the scrollbar beside item 2", kLeft + 315, cellY(2)},
        {"the left margin beside item 1", kLeft + 4, cellY(1)},
        {"the bottom margin", cellX(), kTop + 210},
    };
    for (const auto& c : cases) {
        host->notices.clear();
        gui.tap(c.x, c.y);
        EXPECT_EQ(grid->getSelected(), 0) << c.where;
        EXPECT_TRUE(host->gridNotices().empty()) << c.where;
    }
}

TEST_F(GridTest, DisabledGridLeavesEventsToTheDefaultHandlers)
{
    makeGrid(12, kWindowsStyle | WS_DISABLED);
    gui.tap(cellX(), cellY(3));
    gui.key(VK_Down);
    EXPECT_EQ(grid->getSelected(), 0);
    EXPECT_TRUE(host->gridNotices().empty());
    // The disabled grid reports nothing of its own, but the default handling still turns the tap
    // into one click for the parent.
    EXPECT_EQ(host->params(NOTIFY_CLICKED).size(), 1u);
}

TEST_F(GridTest, KeyMoveInsideTheViewAnimatesTheFrame)
{
    makeGrid(12);
    grid->setSelected(1);
    gui.settle();
    host->notices.clear();
    gui.key(VK_Down);
    EXPECT_EQ(grid->getSelected(), 2);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SELECTION_MOVED, 2}}));

    const Rect from(10, 46, 310, 86);  // item 1's cell
    // The frame covers half of the remaining percentage at each step, rounded down: 62, then 19
    // more, then 9 more. On a row of 40 that moves it 24, 32 and 36 pixels below item 1's cell.
    for (int percent : {62, 81, 90}) {
        supplier->calls.clear();
        gui.advance(30);
        ASSERT_NE(supplier->frame(), nullptr) << percent;
        Rect expected = from;
        expected.offset(0, percent * 40 / 100);
        EXPECT_EQ(supplier->frame()->rect, expected) << percent;
        EXPECT_EQ(supplier->frame()->index, 0);
        // No cell may be drawn as selected while the frame is under way, or the selection would
        // show in two places.
        EXPECT_FALSE(supplier->anySelected()) << percent;
        EXPECT_EQ(gui.pixel(cellX(), kTop + expected.top + 20), kFrameColor);
    }
    supplier->calls.clear();
    gui.advance(30);
    EXPECT_EQ(supplier->frame(), nullptr);
    ASSERT_NE(supplier->cell(2), nullptr);
    EXPECT_EQ(supplier->cell(2)->state, GIS_SELECTED);
    EXPECT_EQ(gui.app().msgLoop().msUntilNextTimer(), -1);  // the frame's timer is gone
    EXPECT_EQ(gui.pixel(cellX(), cellY(2)), kSelectedColor);
}

TEST_F(GridTest, PlainScrollbarShowsThePageAndTheOffset)
{
    const Color track = 0x1234, thumb = 0x4321;
    const int barX = kLeft + 315;
    makeGrid(12);
    grid->setScrollBarWidth(10);
    grid->setScrollBarColor(track, thumb);
    EXPECT_EQ(grid->getScrollBarWidth(), 10);
    repaint();
    // The thumb is 220 x 200 / 480 = 91 long and travels 129 pixels over the 280 of the offset.
    EXPECT_EQ(gui.pixel(barX, kTop + 90), thumb);
    EXPECT_EQ(gui.pixel(barX, kTop + 91), track);
    grid->slideTo(0, 280, true);
    gui.settle();
    EXPECT_EQ(gui.pixel(barX, kTop + 128), track);
    EXPECT_EQ(gui.pixel(barX, kTop + 129), thumb);
    EXPECT_EQ(gui.pixel(barX, kTop + 219), thumb);

    dropGrid();
    makeGrid(5);  // exactly one page: no bar
    grid->setScrollBarWidth(10);
    repaint();
    EXPECT_EQ(gui.pixel(barX, kTop + 50), kParentColor);
}

TEST_F(GridTest, TouchScrollbarJumpsToPagesAndFollowsTheFinger)
{
    const Color track = 0x1234, thumb = 0x4321;
    makeGrid(12, kWindowsStyle | SGS_TOUCH_SCROLLBAR);
    grid->setScrollBarWidth(10);
    grid->setScrollBarColor(track, thumb);
    EXPECT_EQ(grid->scrollBar().barRect(), Rect(310, 0, 320, 220));
    // The strip that takes touches reaches 6 pixels further left than the drawn bar, which is why
    // the press at 306 below counts although the bar starts at 310.
    EXPECT_EQ(grid->scrollBar().touchRect(), Rect(304, 0, 320, 220));
    repaint();
    // Three pages: a thumb of 73 in the track colour on a bar in the thumb colour.
    EXPECT_EQ(gui.pixel(kLeft + 315, kTop + 72), track);
    EXPECT_EQ(gui.pixel(kLeft + 315, kTop + 73), thumb);

    // A press low on the strip jumps to the third page, as far as the content goes.
    gui.press(kLeft + 306, kTop + 200);
    // Each page has 73 pixels of the bar, so 200 falls on the third page, whose first item is 2 x
    // 5 = 10. Its own offset of 400 is clamped to 280.
    EXPECT_EQ(grid->getSelected(), 10);
    EXPECT_EQ(grid->scrollPos().y, 280);
    EXPECT_EQ(grid->scrollTarget().y, 280);
    EXPECT_EQ(host->params(SGN_SELECTION_MOVED), std::vector<int>{0});
    gui.drag(kLeft + 312, kTop);
    EXPECT_EQ(grid->scrollPos().y, 0);
    gui.drag(kLeft + 312, kTop + 73);
    EXPECT_EQ(grid->scrollPos().y, 73 * 280 / (220 - 73));
    // A finger drifting off the strip keeps the thumb.
    gui.drag(kLeft + 100, kTop + 147);
    EXPECT_EQ(grid->scrollPos().y, 280);
    // On the bar the target moves along with the offset, so the release starts no slide.
    EXPECT_EQ(grid->scrollTarget().y, 280);
    EXPECT_EQ(gui.pixel(kLeft + 315, kTop + 147), track);
    gui.release(kLeft + 100, kTop + 147);
    // The jump made by the press is not among the posts, only the three drag steps are.
    EXPECT_EQ(host->params(SGN_SCROLLED_Y), (std::vector<int>{0, 139, 280}));

    // The cells still scroll by touch.
    gui.press(cellX(), cellY(8, 280));
    gui.advance(100);
    gui.drag(cellX(), cellY(8, 280) + 100);
    EXPECT_EQ(grid->scrollPos().y, 180);
    gui.release(cellX(), cellY(8, 280) + 100);
    EXPECT_EQ(grid->scrollTarget().y, 0);
}

TEST_F(GridTest, HorizontalGridScrollsAlongX)
{
    // Two rows of three columns: cells of 100 x 101, ten items in five columns.
    makeGrid(10, kWindowsStyle | SGS_HORIZONTAL, 2, 3);
    EXPECT_EQ(grid->workRegion(), Rect(10, 5, 310, 207));
    grid->slideTo(7, true, true);
    EXPECT_EQ(grid->scrollPos().x, 200);
    EXPECT_EQ(grid->scrollPos().y, 0);
    gui.settle();
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SCROLLED_X, 200}, {SGN_SCROLLED_Y, 0}}));
    int first, last;
    grid->getVisibleRange(first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 9);
    Rect cell;
    grid->getItemRect(4, cell);
    EXPECT_EQ(cell, Rect(10, 5, 110, 106));
    EXPECT_EQ(gui.pixel(kLeft + 60, kTop + 50), RecordingSupplier::colorOf(4, 0));
    EXPECT_EQ(grid->point2Index(60, 150), 5);
    // The bar lies along the bottom edge.
    EXPECT_NE(gui.pixel(kLeft + 20, kTop + 217), kParentColor);

    // A finger moves the view sideways.
    gui.press(kLeft + 60, kTop + 50);
    gui.advance(100);
    gui.drag(kLeft + 110, kTop + 50);
    EXPECT_EQ(grid->scrollPos().x, 150);
    gui.release(kLeft + 110, kTop + 50);
    EXPECT_EQ(grid->scrollTarget().x, 0);  // 50 pixels in 100 ms: 500 back, clamped
    settleSlide();

    // Down moves along a column, Right to the next column.
    grid->setSelected(4);
    gui.settle();
    host->notices.clear();
    gui.key(VK_Down);
    EXPECT_EQ(grid->getSelected(), 5);
    gui.key(VK_Right);
    EXPECT_EQ(grid->getSelected(), 7);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SELECTION_MOVED, 5}, {SGN_AFTER_VIEW, 0}}));
    EXPECT_EQ(grid->scrollTarget().x, 200);
}

// Whatever the user does, the view stays inside the content.
TEST_F(GridTest, NoInputSequenceScrollsOutsideTheContent)
{
    // The fixed seed makes a failing sequence repeat in the same build.
    std::mt19937 random(20240501);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int keys[] = {VK_Up, VK_Down, VK_Left, VK_Right, VK_Select};
    for (unsigned style : {kWindowsStyle, kWindowsStyle | SGS_TOUCH_SCROLLBAR | SGS_WRAP}) {
        // The counts cover an empty grid, less than a page, exactly a page and two longer lists.
        for (int count : {0, 4, 5, 12, 37}) {
            if (grid) dropGrid();
            makeGrid(count, style);
            grid->setScrollBarWidth(10);
            const int maxOffset = std::max(0, count * 40 - 200);
            for (int step = 0; step < 300; ++step) {
                // Points reach beyond the grid on all sides, and presses, drags and releases come
                // in any order, so a drag may have no press before it.
                const int x = pick(kLeft - 50, kLeft + kWidth + 50);
                const int y = pick(kTop - 100, kTop + kHeight + 100);
                switch (pick(0, 7)) {
                case 0: gui.press(x, y); break;
                case 1: gui.drag(x, y); break;
                case 2: gui.release(x, y); break;
                case 3: gui.advance(pick(1, 120)); break;
                case 4: gui.key(keys[pick(0, 4)]); break;
                // The comparisons with 1 yield bools, which keeps this call on the item overload;
                // the range goes past both ends of the list.
                case 5: grid->slideTo(pick(-2, count + 2), pick(0, 1) == 1, pick(0, 1) == 1); break;
                case 6: grid->slideTo(0, pick(-1000, 1000), pick(0, 1) == 1); break;
                default: grid->setSelected(pick(-1, count)); break;
                }
                ASSERT_TRUE(grid->scrollPos().y >= 0 && grid->scrollPos().y <= maxOffset) << count << " step " << step;
                ASSERT_TRUE(grid->scrollTarget().y >= 0 && grid->scrollTarget().y <= maxOffset) << count << " step " << step;
                ASSERT_EQ(grid->scrollPos().x, 0);
                ASSERT_EQ(grid->scrollTarget().x, 0);
            }
            // A press may still be held after the last step and must not carry over to the next
            // grid.
            gui.release(0, 0);
        }
    }
}
