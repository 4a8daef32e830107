// The grid's layout, its view of the items at a scroll offset, and what a paint draws.
#include "grid_fixture.h"

#include "lumo/button.h"
#include "lumo/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace gridtest;

TEST_F(GridTest, WorkRegionHoldsWholeCellsCentredInTheGivenArea)
{
    struct Case {
        int rows, cols;
        Rect given;  // an empty one: setRowCol alone, the client area
        Rect region;
        int cellWidth, cellHeight;
    };
    const Case cases[] = {
        {5, 1, Rect(10, 5, 310, 208), Rect(10, 6, 310, 206), 300, 40},
        // 2 pixels too wide and 2 too high: trimmed and centred.
        {3, 4, Rect(0, 0, 302, 125), Rect(1, 1, 301, 124), 75, 41},
        // Rows and columns below 1 count as 1.
        {0, -3, Rect(), Rect(0, 0, kWidth, kHeight), kWidth, kHeight},
    };
    makeGrid(12);
    for (const Case& c : cases) {
        grid->setRowCol(c.rows, c.cols);
        if (!c.given.isEmpty()) grid->setWorkRegion(c.given);
        int rows, cols;
        grid->getRowCol(rows, cols);
        EXPECT_EQ(rows, std::max(c.rows, 1));
        EXPECT_EQ(cols, std::max(c.cols, 1));
        EXPECT_EQ(grid->workRegion(), c.region) << c.rows << "x" << c.cols;
        EXPECT_EQ(grid->cellSize().cx, c.cellWidth);
        EXPECT_EQ(grid->cellSize().cy, c.cellHeight);
    }
}

TEST_F(GridTest, ViewFollowsTheOffsetWithPartlyScrolledRows)
{
    makeGrid(12);
    // Twelve rows of 40 on a page of 200: the view goes down to 480 - 200.
    grid->slideTo(0, 1000, true);
    EXPECT_EQ(grid->scrollPos().y, 280);
    grid->slideTo(0, 0, true);

    // At 0 the view holds items 0 to 4; the selected item is drawn last.
    EXPECT_EQ(repaint().size(), 5u);
    EXPECT_EQ(supplier->drawnIndexes(), (std::vector<int>{1, 2, 3, 4, 0}));
    int first, last;
    grid->getVisibleRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);

    // At 20 a sixth row shows partly; item 0 starts 20 pixels above the work region.
    grid->slideTo(0, 20, true);
    repaint();
    EXPECT_EQ(supplier->drawnIndexes(), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    grid->getVisibleRange(first, last);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(supplier->cell(0)->rect, Rect(10, 6 - 20, 310, 6 + 20));
    EXPECT_EQ(supplier->cell(5)->rect, Rect(10, 186, 310, 226));

    // Further down the first item in view changes with the offset.
    grid->slideTo(0, 130, true);
    repaint();
    grid->getVisibleRange(first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 8);
    EXPECT_EQ(supplier->cell(3)->rect.top, 6 + 3 * 40 - 130);
}

TEST_F(GridTest, FewerItemsPullTheViewBackInsideTheContent)
{
    const struct {
        int rows, cols, before, offset, after, pulledTo;
    } cases[] = {
        {5, 1, 12, 280, 6, 40},  // the last page of six items
        {5, 1, 12, 280, 2, 0},
        {5, 2, 30, 390, 10, 0},  // a partly scrolled row far past the new end
        {5, 2, 30, 390, 14, 80},
    };
    for (const auto& c : cases) {
        if (grid) dropGrid();
        makeGrid(c.before, kWindowsStyle, c.rows, c.cols);
        grid->slideTo(0, c.offset, false);  // eases there
        settleSlide();
        ASSERT_EQ(grid->scrollPos().y, c.offset);
        supplier->count = c.after;
        repaint();  // all the owner does after the count changed
        EXPECT_EQ(grid->scrollPos().y, c.pulledTo) << c.before << " -> " << c.after;
        EXPECT_EQ(grid->scrollTarget().y, c.pulledTo);
        int first, last;
        grid->getVisibleRange(first, last);
        EXPECT_EQ(first, c.pulledTo / 40 * c.cols);
    }
}

TEST_F(GridTest, PaintShowsCellsSelectionAndTheParentBehindOnScreen)
{
    makeGrid(12);
    grid->setSelected(2);
    gui.settle();
    EXPECT_EQ(gui.pixel(cellX(), cellY(1)), RecordingSupplier::colorOf(1, 0));
    EXPECT_EQ(gui.pixel(cellX(), cellY(2)), kSelectedColor);
    // Transparent: the margins show the parent's background.
    EXPECT_EQ(gui.pixel(kLeft + 5, kTop + 2), kParentColor);
    // The default scrollbar is 6 wide; the content is longer than the page, so it is drawn.
    EXPECT_NE(gui.pixel(kLeft + kWidth - 3, kTop + 100), kParentColor);

    // Without the transparent style the background is black.
    dropGrid();
    makeGrid(12, kWindowsStyle & ~WS_TRANSPARENT);
    EXPECT_EQ(gui.pixel(kLeft + 5, kTop + 2), 0);
}

// A supplier that paints each of its items whole says so: a transparent grid then draws no
// background under the items, but still under the empty slots past them, left for it to fill.
TEST_F(GridTest, OpaqueItemsGetNoBackgroundButEmptySlotsDo)
{
    class OpaqueSupplier : public RecordingSupplier {
    public:
        using RecordingSupplier::RecordingSupplier;
        int drawItem(DC& dc, const Rect& rect, int index, unsigned state) override
        {
            if (!(state & GIS_EMPTY)) return RecordingSupplier::drawItem(dc, rect, index, state);
            calls.push_back(DrawCall{rect, index, state});
            return 0;
        }
        bool drawsOpaqueItems() const override { return true; }
    };
    makeGridWith(new OpaqueSupplier(3));

    host->backgrounds.clear();
    repaint();
    for (int i = 0; i < 5; ++i) {
        const Rect cell = supplier->cell(i)->rect;
        const bool drawn = std::find(host->backgrounds.begin(), host->backgrounds.end(), cell) != host->backgrounds.end();
        EXPECT_EQ(drawn, i >= 3) << "slot " << i;
    }
    EXPECT_EQ(gui.pixel(cellX(), cellY(1)), RecordingSupplier::colorOf(1, 0));
    EXPECT_EQ(gui.pixel(cellX(), cellY(3)), kParentColor);
    EXPECT_EQ(gui.pixel(cellX(), cellY(4)), kParentColor);
}

TEST_F(GridTest, StateBitsTellFocusEmptyCellsAndSelection)
{
    makeGrid(3);
    const std::vector<DrawCall>& calls = repaint();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(supplier->cell(0)->state, GIS_SELECTED);
    EXPECT_EQ(supplier->cell(1)->state, 0u);
    EXPECT_EQ(supplier->cell(3)->state, GIS_EMPTY);
    EXPECT_EQ(supplier->cell(4)->state, GIS_EMPTY);

    Button* other = new Button;
    other->create(host, Rect(0, 0, 50, 30), WS_VISIBLE | WS_FOCUSABLE);
    other->setFocus();
    repaint();
    for (const DrawCall& call : supplier->calls) EXPECT_TRUE(call.state & GIS_NO_FOCUS) << call.index;
}

TEST_F(GridTest, EmptyGridPaintsOnePageOfEmptyCells)
{
    makeGrid(0);
    repaint();
    EXPECT_EQ(supplier->drawnIndexes(), (std::vector<int>{1, 2, 3, 4, 0}));
    for (const DrawCall& call : supplier->calls) EXPECT_TRUE(call.state & GIS_EMPTY) << call.index;
    EXPECT_EQ(gui.pixel(cellX(), cellY(3)), kEmptyColor);
    // Nothing to scroll: no scrollbar.
    EXPECT_EQ(gui.pixel(kLeft + kWidth - 3, kTop + 100), kParentColor);
}

TEST_F(GridTest, PartialRepaintDrawsOnlyTheCellsItTouchesAndTheSelection)
{
    makeGrid(12);
    supplier->calls.clear();
    Rect cell;
    grid->getItemRect(3, cell);
    grid->invalidateRect(&cell);
    gui.settle();
    EXPECT_EQ(supplier->drawnIndexes(), (std::vector<int>{3, 0}));

    EXPECT_TRUE(isRepaintAll(Rect(0, 0, 10, 10), Region(Rect(0, 0, 10, 10))));
    EXPECT_FALSE(isRepaintAll(Rect(0, 0, 10, 10), Region(Rect(0, 0, 10, 5))));
    Region split(Rect(0, 0, 10, 5));
    split.add(Rect(0, 5, 10, 10));
    EXPECT_FALSE(isRepaintAll(Rect(0, 0, 10, 10), split));
}

TEST_F(GridTest, IndexArithmeticOfBothLayouts)
{
    makeGrid(12, kWindowsStyle, 3, 4);
    int row, col;
    grid->indexToRowCol(9, row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(grid->indexFromRowCol(2, 1), 9);

    dropGrid();
    makeGrid(12, kWindowsStyle | SGS_HORIZONTAL, 3, 4);
    grid->indexToRowCol(7, row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(grid->indexFromRowCol(1, 2), 7);
    // Items run down the columns: item 4 is the second column's second cell.
    repaint();
    const Rect& work = grid->workRegion();
    EXPECT_EQ(supplier->cell(4)->rect.left, work.left + grid->cellSize().cx);
    EXPECT_EQ(supplier->cell(4)->rect.top, work.top + grid->cellSize().cy);
}

TEST_F(GridTest, PointsMapToTheCellDrawnThereAndMarginsToNoItem)
{
    makeGrid(12, kWindowsStyle, 5, 2);
    grid->slideTo(0, 30, true);
    repaint();
    for (const DrawCall& call : supplier->calls) {
        const Rect& r = call.rect;
        for (int y : {std::max(r.top, 6), r.bottom - 1}) {
            if (y >= 206) continue;  // the part below the work region
            EXPECT_EQ(grid->point2Index(r.left, y), call.index);
            EXPECT_EQ(grid->point2Index(r.right - 1, y), call.index);
        }
    }
    // Beside the cells (the margins and the scrollbar strip) there is no item.
    EXPECT_EQ(grid->point2Index(315, 100), -1);
    EXPECT_EQ(grid->point2Index(5, 100), -1);
    EXPECT_EQ(grid->point2Index(100, 210), -1);
}

TEST_F(GridTest, AnOwnedSupplierGoesWhenReplacedAndWithTheGrid)
{
    makeGrid(1);
    int deletions = 0;
    auto* first = new RecordingSupplier(1, &deletions);
    grid->setSupplier(first, true);
    EXPECT_EQ(deletions, 0);
    grid->setSupplier(first, false);  // the same one: only the ownership changes
    EXPECT_EQ(deletions, 0);
    auto* second = new RecordingSupplier(1, &deletions);
    grid->setSupplier(second, true);
    EXPECT_EQ(deletions, 0);  // the first was no longer owned
    delete first;
    EXPECT_EQ(deletions, 1);
    grid->setSupplier(new RecordingSupplier(1, &deletions), true);
    EXPECT_EQ(deletions, 2);
    dropGrid();
    EXPECT_EQ(deletions, 3);
}

// An idle grid must not wake the loop 50 times a second: its scroll timer runs only while the view
// slides, and not while the grid is inactive.
TEST_F(GridTest, ScrollTimerRunsOnlyWhileTheViewSlidesAndTheGridIsActive)
{
    MsgLoop& loop = gui.app().msgLoop();
    auto visibleFirst = [this] {
        int first = 0, last = 0;
        grid->getVisibleRange(first, last);
        return first;
    };
    makeGrid(12);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);

    grid->slideTo(7, false, false);
    EXPECT_EQ(loop.msUntilNextTimer(), 20);
    gui.advance(200);
    EXPECT_EQ(visibleFirst(), 7);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);

    grid->onActivate(false);
    grid->slideTo(0, false, false);
    gui.advance(200);
    EXPECT_EQ(visibleFirst(), 7);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
    grid->onActivate(true);
    gui.advance(200);
    EXPECT_EQ(visibleFirst(), 0);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);

    // A flick slides on after the finger has gone, then the grid sleeps again.
    gui.press(cellX(), cellY(4));
    gui.clock().advance(100);
    gui.release(cellX(), cellY(1));
    EXPECT_EQ(loop.msUntilNextTimer(), 20);
    gui.advance(1000);
    EXPECT_EQ(visibleFirst(), 7);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
}

// Programming errors that the consistency checks stop.
TEST_F(GridTest, ChecksStopMisuseWithTheirTexts)
{
    struct Case {
        const char* what;
        std::function<void()> misuse;
        const char* report;
    };
    auto bare = [this](const Rect& rect) {
        auto* g = new QorSmoothGrid;
        g->create(host, rect, kWindowsStyle);
        return g;
    };
    const Case cases[] = {
        {"layout before a supplier", [&] { bare(Rect(0, 0, 100, 100))->setRowCol(5, 1); },
         "qorsmoothgrid: countItems: check \"m_supplier != nullptr\""},
        {"paint before a layout",
         [&] {
             bare(Rect(0, 0, 100, 100))->setSupplier(new RecordingSupplier(3), true);
             gui.settle();
         },
         "qorsmoothgrid: updateItemPos: check \"m_itemHeight > 0\""},
        {"more columns than pixels",
         [&] {
             auto* g = bare(Rect(0, 0, 3, 100));
             g->setSupplier(new RecordingSupplier(3), true);
             g->setRowCol(1, 4);
             gui.settle();
         },
         "check \"m_itemWidth > 0\""},
        {"a negative work region",
         [&] {
             makeGrid(3);
             grid->setWorkRegion(Rect(10, 50, 300, 10));
             grid->invalidateRect();
             gui.settle();
         },
         "check \"m_itemHeight > 0\""},
        {"a touch before a layout",
         [&] {
             bare(Rect(0, 300, 100, 400))->setSupplier(new RecordingSupplier(3), true);
             gui.tap(50, 350);
         },
         "qorsmoothgrid: point2Index: check \"m_itemHeight > 0\""},
        {"focus question without items",
         [&] {
             makeGrid(0);
             grid->needMoveFocus(VK_Up);
         },
         "qorsmoothgrid: needMoveFocus: check \"itemCount > 0\""},
        {"no pages", [] { QorSmoothScrollBar().setBarLen(0, false); }, "qorsmoothgrid: setBarLen: check \"count\""},
        {"no scroll range", [] { QorSmoothScrollBar().getPos(5, 0, 2, false); },
         "qorsmoothgrid: getPos: check \"length\""},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.misuse(), c.report) << c.what;
}

TEST_F(GridTest, MultiSelectionMarksToggledItems)
{
    makeGrid(12);
    grid->setMutiselectionMode(true);
    grid->onSelect(3);
    grid->onSelect(1);
    grid->onSelect(3);
    grid->onSelect(3);
    EXPECT_TRUE(grid->inMultiselection(1));
    EXPECT_TRUE(grid->inMultiselection(3));
    EXPECT_FALSE(grid->inMultiselection(2));
    EXPECT_TRUE(host->params(SGN_ITEM_CHOSEN).empty());
    // Toggling repaints the cell, which now carries the mark.
    supplier->calls.clear();
    gui.settle();
    ASSERT_NE(supplier->cell(1), nullptr);
    EXPECT_TRUE(supplier->cell(1)->state & GIS_MULTI_SELECTED);
    EXPECT_TRUE(supplier->cell(3)->state & GIS_MULTI_SELECTED);

    EXPECT_EQ(grid->delFromMultiselection(1), 0);
    EXPECT_EQ(grid->delFromMultiselection(1), -1);
    grid->setMutiselectionMode(false);
    EXPECT_FALSE(grid->inMultiselection(3));
    for (const DrawCall& call : repaint()) EXPECT_FALSE(call.state & GIS_MULTI_SELECTED) << call.index;
}
