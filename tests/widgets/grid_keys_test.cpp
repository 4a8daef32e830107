// Keyboard navigation, focus leaving the grid, wrap-around and the selection operations.
#include "grid_fixture.h"

#include "lumo/button.h"
#include "lumo/keys.h"

#include <gtest/gtest.h>

using namespace gridtest;

using Notice = Host::Notice;

TEST_F(GridTest, KeysPastTheViewSelectAndSlideAPage)
{
    makeGrid(12);
    gui.tap(cellX(), cellY(4));  // the last item in view
    host->notices.clear();

    gui.key(VK_Down);
    EXPECT_EQ(grid->getSelected(), 5);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_AFTER_VIEW, 0}}));
    EXPECT_EQ(grid->scrollTarget().y, 200);
    EXPECT_EQ(grid->scrollPos().y, 0);
    settleSlide();
    EXPECT_EQ(grid->scrollPos().y, 200);
    EXPECT_EQ(gui.pixel(cellX(), cellY(5, 200)), kSelectedColor);

    host->notices.clear();
    gui.key(VK_Up);
    EXPECT_EQ(grid->getSelected(), 4);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_BEFORE_VIEW, 0}}));
    EXPECT_EQ(grid->scrollTarget().y, 0);
}

TEST_F(GridTest, FocusLeavesAcrossTheFirstLineAndSideways)
{
    Button* before = new Button;
    before->create(host, Rect(0, 0, 50, 30), WS_VISIBLE | WS_FOCUSABLE);
    makeGrid(12);
    grid->setSelected(1);
    gui.settle();

    gui.key(VK_Up);
    EXPECT_EQ(grid->getSelected(), 0);
    EXPECT_TRUE(grid->isStatus(WST_FOCUS));
    gui.key(VK_Up);  // on item 0: out of the grid
    EXPECT_TRUE(before->isStatus(WST_FOCUS));
    EXPECT_FALSE(grid->isStatus(WST_FOCUS));
    grid->setFocus();
    grid->setSelected(6);
    gui.settle();
    gui.key(VK_Left);  // one column: sideways always leaves
    EXPECT_TRUE(before->isStatus(WST_FOCUS));

    // Down on the last item does nothing at all.
    grid->setFocus();
    grid->setSelected(11);
    gui.settle();
    host->notices.clear();
    gui.key(VK_Down);
    EXPECT_TRUE(grid->isStatus(WST_FOCUS));
    EXPECT_EQ(grid->getSelected(), 11);
    EXPECT_TRUE(host->gridNotices().empty());
}

TEST_F(GridTest, WrapAroundWithSevenItemsInThreeColumns)
{
    const struct {
        int from, key, to;
    } cases[] = {
        {5, VK_Down, 2}, {4, VK_Down, 1}, {6, VK_Down, 0}, {1, VK_Up, 4}, {2, VK_Up, 5}, {0, VK_Up, 6},
    };
    makeGrid(7, kWindowsStyle | SGS_WRAP, 5, 3);
    for (const auto& c : cases) {
        ASSERT_EQ(grid->setSelected(c.from), 0);
        gui.settle();
        gui.key(c.key);
        EXPECT_EQ(grid->getSelected(), c.to) << c.from << " key " << c.key;
    }
    // Along a row the keys still move by one inside the row.
    grid->setSelected(4);
    gui.settle();
    gui.key(VK_Right);
    EXPECT_EQ(grid->getSelected(), 5);
}

TEST_F(GridTest, KeysWaitWhileASlideRuns)
{
    makeGrid(12);
    grid->slideTo(7, false, false);
    gui.key(VK_Down);
    gui.key(VK_Select);
    EXPECT_EQ(grid->getSelected(), 0);
    EXPECT_TRUE(host->gridNotices().empty());

    settleSlide();
    gui.key(VK_Down);  // item 1 lies before the view at 280
    EXPECT_EQ(grid->getSelected(), 1);
    EXPECT_EQ(host->gridNotices().back(), (Notice{SGN_BEFORE_VIEW, 0}));
}

TEST_F(GridTest, SelectKeyChoosesTheSelectedItem)
{
    makeGrid(12);
    grid->setSelected(3);
    gui.settle();
    host->notices.clear();
    gui.key(VK_Select);
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_ITEM_CHOSEN, 3}}));

    // Without items every key goes to the default handling: Select is a click, nothing is chosen.
    dropGrid();
    makeGrid(0);
    host->notices.clear();
    gui.key(VK_Select);
    gui.key(VK_Down);
    EXPECT_TRUE(host->gridNotices().empty());
    EXPECT_EQ(host->params(NOTIFY_CLICKED).size(), 1u);
}

TEST_F(GridTest, SetSelectedCentresTheItemWhereTheContentAllows)
{
    makeGrid(12);
    const struct {
        int index, result, selected, posY;
    } cases[] = {
        {9, 0, 9, 280},  // towards the end: the last page
        {4, 0, 4, 80},   // item 2 on top, item 4 in the middle
        {1, 0, 1, 0},
        {-1, -1, 1, 0},
        {12, -1, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid->setSelected(c.index), c.result) << c.index;
        EXPECT_EQ(grid->getSelected(), c.selected) << c.index;
        EXPECT_EQ(grid->scrollPos().y, c.posY) << c.index;
        EXPECT_EQ(grid->scrollTarget().y, c.posY) << c.index;
    }
    EXPECT_EQ(grid->setCurrentFocusIndex(12), -1);
    EXPECT_EQ(grid->setCurrentFocusIndex(6), 0);
    EXPECT_EQ(grid->getSelected(), 6);
    gui.settle();
    EXPECT_EQ(host->gridNotices().back(), (Notice{SGN_SCROLLED_Y, 160}));

    // After the items became fewer the selection comes back into range.
    grid->setSelected(11);
    supplier->count = 6;
    grid->refreshSelected();
    EXPECT_EQ(grid->getSelected(), 5);
    EXPECT_EQ(grid->scrollPos().y, 40);
}

TEST_F(GridTest, EmptyGridSelectionResetsTheView)
{
    makeGrid(0);
    EXPECT_EQ(grid->setSelected(1), -1);
    EXPECT_EQ(grid->setCurrentFocusIndex(0), -1);
    host->notices.clear();
    EXPECT_EQ(grid->setSelected(0), 0);
    gui.settle();
    EXPECT_EQ(host->gridNotices(), (std::vector<Notice>{{SGN_SCROLLED_Y, 0}}));
    EXPECT_EQ(grid->getSelected(), 0);
}
