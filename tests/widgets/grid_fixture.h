// A smooth grid inside a top-level window on the headless screen, driven as a user drives it: points
// through the pointer device, keys through the runtime, time through the harness clock.
#pragma once

#include "gui_harness.h"
#include "mirror_display.h"
#include "recording_window.h"

#include "lumo/dc.h"
#include "widgets/qorsmoothgrid.h"
#include "widgets/unreadstylebits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gridtest {

constexpr Color kParentColor = 0x7baf;
constexpr Color kSelectedColor = 0xdedb;
constexpr Color kFrameColor = 0xf81f;
constexpr Color kEmptyColor = 0x0010;
// The style both windows give their grids.
constexpr unsigned kWindowsStyle =
    SGS_FOCUS_LEAVES_AT_ENDS | kListUnreadBit27 | kListUnreadBit19 | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kWindowsStyle == 0x0A080046);

struct DrawCall {
    Rect rect;
    int index;
    unsigned state;
};

// Records every drawItem call and paints each cell in a colour that tells its kind.
class RecordingSupplier : public GridSupplier {
public:
    explicit RecordingSupplier(int count, int* deletions = nullptr) : count(count), m_deletions(deletions) {}
    ~RecordingSupplier() override
    {
        if (m_deletions) ++*m_deletions;
    }
    int getItemCount() override { return count; }
    int drawItem(DC& dc, const Rect& rect, int index, unsigned state) override
    {
        calls.push_back(DrawCall{rect, index, state});
        dc.fillRect(rect, colorOf(index, state));
        return 0;
    }
    static Color colorOf(int index, unsigned state)
    {
        if (state & GIS_MOVE_BOX) return kFrameColor;
        if (state & GIS_EMPTY) return kEmptyColor;
        if (state & GIS_SELECTED) return kSelectedColor;
        return static_cast<Color>(0x0800 + index);
    }
    std::vector<int> drawnIndexes() const
    {
        std::vector<int> indexes;
        for (const DrawCall& call : calls) indexes.push_back(call.index);
        return indexes;
    }
    // The last call that drew `index` as a cell (not as the moving frame); null when none did.
    const DrawCall* cell(int index) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->index == index && !(it->state & GIS_MOVE_BOX)) return &*it;
        return nullptr;
    }
    const DrawCall* frame() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->state & GIS_MOVE_BOX) return &*it;
        return nullptr;
    }
    bool anySelected() const
    {
        for (const DrawCall& call : calls)
            if (call.state & GIS_SELECTED) return true;
        return false;
    }

    int count;
    std::vector<DrawCall> calls;

private:
    int* m_deletions;
};

// The parent: records what the grid tells it and the areas whose background it drew, on a plain
// background.
class Host : public testsupport::RecordingWindow {
public:
    Host() : RecordingWindow(kParentColor) {}
    // The codes the grid itself sends (the default handlers' clicks left out).
    std::vector<Notice> gridNotices() const
    {
        std::vector<Notice> found;
        for (const Notice& n : notices)
            if (n.code != NOTIFY_CLICKED) found.push_back(n);
        return found;
    }
};

// The worked example's grid: 320 x 220 at (100, 50) on the screen; a work region of 300 x 203 at
// (10, 5) that becomes (10, 6, 310, 206), five rows of 300 x 40 cells.
class GridTest : public ::testing::Test {
protected:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 50;
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 220;

    // The host and its grids are the layer's from create() on: the runtime deletes them.
    void SetUp() override { host->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101); }

    // A grid of `count` items, laid out the way the windows lay out theirs, focused and painted.
    void makeGrid(int count, unsigned style = kWindowsStyle, int rows = 5, int cols = 1)
    {
        makeGridWith(new RecordingSupplier(count), style, rows, cols);
    }
    // The same with a supplier of the test's own, which the grid owns; `screenWide`: the grid
    // spans the screen's width from its left edge, the work region in the same place of its client.
    void makeGridWith(RecordingSupplier* own, unsigned style = kWindowsStyle, int rows = 5, int cols = 1,
                      bool screenWide = false)
    {
        grid = new QorSmoothGrid;
        supplier = own;
        const Rect place = screenWide ? Rect(0, kTop, 800, kTop + kHeight) : Rect(kLeft, kTop, kLeft + kWidth, kTop + kHeight);
        ASSERT_EQ(grid->create(host, place, style), 0);
        grid->setSupplier(supplier, true);
        grid->setRowCol(rows, cols);
        grid->setWorkRegion(Rect(10, 5, 310, 208));
        grid->setFocus();
        gui.settle();
    }

    // Destroys the grid (the layer deletes it, its owned supplier with it) to make another.
    void dropGrid()
    {
        grid->destroy();
        gui.settle();
        grid = nullptr;
        supplier = nullptr;
    }

    // Screen point in the middle of item i's cell, for a one-column grid scrolled to `posY`.
    static int cellX() { return kLeft + 160; }
    static int cellY(int i, int posY = 0) { return kTop + 6 + 40 * i + 20 - posY; }

    // Lets the scroll animation run until it settles (or a second has passed).
    void settleSlide()
    {
        for (int t = 0; t < 1000 && (grid->scrollPos().y != grid->scrollTarget().y || grid->scrollPos().x != grid->scrollTarget().x); t += 20)
            gui.advance(20);
    }
    // Repaints everything and returns the supplier's calls of that paint.
    const std::vector<DrawCall>& repaint()
    {
        supplier->calls.clear();
        grid->invalidateRect();
        gui.settle();
        return supplier->calls;
    }

    // The screen as the display shows it: what every paint and scroll flushed.
    testsupport::MirrorDisplay* display = new testsupport::MirrorDisplay(800, 480);  // the screen's
    testsupport::GuiHarness<> gui{std::unique_ptr<DisplayBackend>(display)};
    Host* host = new Host;
    QorSmoothGrid* grid = nullptr;
    RecordingSupplier* supplier = nullptr;
};

}  // namespace gridtest
