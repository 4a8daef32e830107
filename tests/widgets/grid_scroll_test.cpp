// A scrolling grid moves the pixels that stay in view and paints only what the move uncovers: after
// every tick, drag step, jump and key the display must show exactly what a full repaint at that
// offset shows.
#include "grid_fixture.h"
#include "pixels.h"

#include "lumo/desktop.h"
#include "lumo/keys.h"
#include "lumo/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace gridtest;
using testsupport::firstDifference;

namespace {

// Cells with structure along both axes: a plain cell gives a move off by some pixels away only at
// its edges.
class PatternSupplier : public RecordingSupplier {
public:
    using RecordingSupplier::RecordingSupplier;
    int drawItem(DC& dc, const Rect& rect, int index, unsigned state) override
    {
        RecordingSupplier::drawItem(dc, rect, index, state);
        if (index == marked) dc.fillRect(rect, 0x07e0);
        dc.setPenColor(0xffe0);
        dc.drawLine(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
        dc.setTextColor(0xffff);
        dc.drawText(rect, ("item " + std::to_string(index)).c_str(), DT_CENTER | DT_VCENTER);
        return 0;
    }

    int marked = -1;  // drawn green
};

// A window over part of the screen, painted in one colour.
class Cover : public MainWndBase {
public:
    int onPaint() override
    {
        PaintDC dc(this);
        Rect client;
        getClientRect(client);
        dc.fillRect(client, 0x001f);
        return 0;
    }
};

bool samePos(Point a, Point b) { return a.x == b.x && a.y == b.y; }

class GridScrollTest : public GridTest {
protected:
    void makePatternGrid(int count, unsigned style, int rows, int cols, bool screenWide = false)
    {
        makeGridWith(new PatternSupplier(count), style, rows, cols, screenWide);
        grid->setScrollBarWidth(8);
        gui.settle();
    }

    // The display as it stands, with the offset it shows.
    void record()
    {
        m_frames.emplace_back(grid->scrollPos(), display->shown());
    }
    void tickUntilSettled()
    {
        for (int t = 0; t < 2000 && !samePos(grid->scrollPos(), grid->scrollTarget()); t += 20) {
            gui.advance(20);
            record();
        }
    }
    // Every screen recorded since the last call against a full repaint at its offset; the view is
    // left at the last one.
    void expectEveryFrameAsRepainted()
    {
        ASSERT_GT(m_frames.size(), 5u);
        for (const auto& [pos, frame] : m_frames) {
            grid->slideTo(pos.x, pos.y, true);
            host->invalidateRect();
            gui.settle();
            ASSERT_TRUE(samePos(grid->scrollPos(), pos));
            EXPECT_EQ(firstDifference(frame, display->shown()), "") << "at offset " << pos.x << ", " << pos.y;
        }
        m_frames.clear();
    }
    // The display against a full repaint of the grid as it stands now, selection included.
    void expectShownAsRepainted(const std::string& after)
    {
        const Bitmap shown = display->shown();
        host->invalidateRect();
        gui.settle();
        EXPECT_EQ(firstDifference(shown, display->shown()), "") << "after " << after;
    }

    std::vector<std::pair<Point, Bitmap>> m_frames;
};

TEST_F(GridScrollTest, SlidesAndDragsShowWhatAFullRepaintShows)
{
    struct Case {
        const char* name;
        unsigned style;
        int rows, cols;
        bool screenWide;  // its rows are moved as the frame's whole rows
    };
    for (const Case& c : {Case{"vertical", kWindowsStyle, 5, 1, false}, Case{"vertical, two columns", kWindowsStyle, 5, 2, false},
                          Case{"horizontal", kWindowsStyle | SGS_HORIZONTAL, 2, 3, false},
                          Case{"opaque", kWindowsStyle & ~WS_TRANSPARENT, 5, 1, false},
                          Case{"as wide as the screen", kWindowsStyle, 5, 1, true},
                          Case{"horizontal, as wide as the screen", kWindowsStyle | SGS_HORIZONTAL, 2, 3, true}}) {
        SCOPED_TRACE(c.name);
        makePatternGrid(40, c.style, c.rows, c.cols, c.screenWide);
        const bool horizontal = c.style & SGS_HORIZONTAL;
        grid->slideTo(39, false, false);
        tickUntilSettled();
        grid->slideTo(3, false, false);
        tickUntilSettled();
        expectEveryFrameAsRepainted();
        // A finger drags the list in uneven steps, then flicks it. (The press selects an item: the
        // frames to compare start after it.)
        gui.press(cellX(), cellY(2));
        for (int step : {7, 19, 3, 40, 1, 25}) {
            gui.drag(cellX() - (horizontal ? step : 0), cellY(2) - (horizontal ? 0 : step));
            record();
        }
        gui.advance(30);
        gui.release(cellX() - (horizontal ? 60 : 0), cellY(2) - (horizontal ? 0 : 60));
        tickUntilSettled();
        expectEveryFrameAsRepainted();
        dropGrid();
    }
}

TEST_F(GridScrollTest, JumpsAndKeysThatMoveTheSelectionShowWhatAFullRepaintShows)
{
    struct Case {
        const char* name;
        unsigned style;
        int rows, cols;
    };
    for (const Case& c : {Case{"vertical", kWindowsStyle, 5, 1}, Case{"horizontal", kWindowsStyle | SGS_HORIZONTAL, 2, 3},
                          Case{"opaque", kWindowsStyle & ~WS_TRANSPARENT, 5, 1}}) {
        SCOPED_TRACE(c.name);
        makePatternGrid(40, c.style, c.rows, c.cols);
        // A list that follows its newest line: one line on at a time, then back, then further.
        for (int index : {1, 2, 6, 7, 8, 9, 10, 11, 9, 3, 30, 39, 0}) {
            grid->slideTo(index, true, true);
            gui.settle();
            expectShownAsRepainted("a jump to " + std::to_string(index));
        }
        for (int index : {20, 21, 17, 39}) {
            ASSERT_EQ(grid->setSelected(index), 0);
            gui.settle();
            expectShownAsRepainted("selecting " + std::to_string(index));
        }
        // Keys walk the selection off the view and back, at the start of the list and near its end,
        // where the slide stops short of a page and the cell that had the selection stays in view.
        const bool horizontal = c.style & SGS_HORIZONTAL;
        for (int start : {0, 28}) {
            ASSERT_EQ(grid->setSelected(start), 0);
            gui.settle();
            for (int key : {VK_Down, VK_Down, VK_Down, VK_Down, VK_Down, VK_Down, VK_Down, VK_Down, VK_Up, VK_Up, VK_Up,
                            VK_Up, VK_Up, VK_Up, VK_Up, VK_Up}) {
                gui.key(horizontal ? (key == VK_Down ? VK_Right : VK_Left) : key);
                tickUntilSettled();
                gui.advance(300);  // the selection frame's steps
                expectShownAsRepainted("a key, at " + std::to_string(grid->getSelected()));
            }
        }
        m_frames.clear();
        dropGrid();
    }
}

TEST_F(GridScrollTest, AWindowOverTheGridIsNotScrolledAway)
{
    makePatternGrid(40, kWindowsStyle, 5, 1);
    Cover* cover = new Cover;  // the layer's from create() on
    cover->create(Rect(kLeft + 100, kTop + 60, kLeft + 180, kTop + 120), WS_VISIBLE | WS_TOPMOST, 0);
    gui.settle();
    grid->slideTo(39, false, false);
    tickUntilSettled();
    EXPECT_EQ(gui.pixel(kLeft + 140, kTop + 90), 0x001f);
    expectEveryFrameAsRepainted();
}

TEST_F(GridScrollTest, ACellInvalidatedBetweenTickAndPaintIsRepaintedWhereItNowIs)
{
    makePatternGrid(40, kWindowsStyle, 5, 1);
    grid->slideTo(20, false, false);
    gui.advance(20);
    record();
    // A tick moves the list; before anything is painted an item changes and its cell is invalidated.
    gui.clock().advance(20);
    ASSERT_EQ(GuiRT::instance()->msgLoop().fireDueTimers(), 1);
    int first, last;
    grid->getVisibleRange(first, last);
    static_cast<PatternSupplier*>(supplier)->marked = first + 2;
    Rect cell;
    grid->getItemRect(first + 2, cell);
    grid->invalidateRect(&cell);
    gui.settle();
    record();
    tickUntilSettled();
    expectEveryFrameAsRepainted();
}

}  // namespace
