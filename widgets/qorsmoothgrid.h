// A child window that shows a supplier's items as equal cells, m_rows x m_cols to a page, scrolls
// through them smoothly (eased slides, finger drags and flicks, a scrollbar), keeps one selected item
// that the keys move with an animated frame, and tells its parent about choices and scrolling.
//
// Layout: without SGS_HORIZONTAL items run along rows and the grid scrolls vertically; with it they
// run down columns and it scrolls horizontally. A "line" is a row, or a column in the horizontal
// layout; the line length is m_cols, or m_rows.
//
// Before the grid is painted or takes input it needs a supplier and a work region of at least one
// pixel per cell (setRowCol or setWorkRegion); the consistency checks stop the program otherwise.
#pragma once

#include "lumo/dynarray.h"
#include "lumo/wnd.h"
#include "widgets/gridsupplier.h"
#include "widgets/qorsmoothscrollbar.h"
#include "widgets/slideaxis.h"

#include <cstdint>

class DC;
class Region;

// Style bits of the grid, beside the window's own (WS_DISABLED, WS_TRANSPARENT).
enum SmoothGridStyle : unsigned {
    SGS_HORIZONTAL = 0x01000000,
    SGS_FOCUS_LEAVES_AT_ENDS = 0x02000000,  // the focus may also leave across the first and last line
    SGS_WRAP = 0x04000000,                  // moving past either end along the scrolling axis wraps
    SGS_TOUCH_SCROLLBAR = 0x10000000,
};

// Notification codes to the parent.
enum SmoothGridNotify : int {
    SGN_SELECTION_MOVED = 1,  // sent: the new index (keys), or 0 (touch)
    SGN_ITEM_CHOSEN = 2,      // sent: the selected index
    SGN_BEFORE_VIEW = 3,      // sent: a key moved the selection before the view
    SGN_AFTER_VIEW = 4,       // sent: a key moved the selection past the view
    SGN_SCROLLED_X = 1001,    // posted: the horizontal offset changed or settled
    SGN_SCROLLED_Y = 1002,    // posted: the vertical offset changed or settled
};

// True when `region` is exactly the one rectangle `rect`.
bool isRepaintAll(const Rect& rect, const Region& region);

class QorSmoothGrid : public WndBase {
public:
    QorSmoothGrid() = default;
    ~QorSmoothGrid() override;

    int onPaint() override;
    int onFocus(bool gained) override;
    int onKeydown(int key, int flags) override;
    // Returns 0 when the grid took a move for scrolling, else the default handler's result.
    int onMouseEvent(int x, int y, unsigned kind) override;
    int onTimer(int id) override;

    // Queued to the parent's onNotify.
    virtual int postNotifyMsg(int code, int param);
    virtual int updateScrollbar(DC& dc);
    // Drawn over the cells at the end of every paint; nothing here.
    virtual int customizedDraw(DC& dc);
    // An item was chosen: notifies the parent, or toggles it in multi-selection mode.
    virtual int onSelect(int index);

    // Lays out the scrollbar; the work region is the client area. The 20 ms scroll timer runs only
    // while the view slides toward its target.
    int create(WndBase* parent, const Rect& rect, unsigned style);
    // An owned supplier is deleted when it is replaced and with the grid.
    void setSupplier(GridSupplier* supplier, bool own);

    // Values below 1 count as 1. Resets the work region to the client area.
    void setRowCol(int rows, int cols);
    void getRowCol(int& rows, int& cols) const;
    // The cells fill `region` (client coordinates), trimmed to whole cells and centred in it.
    void setWorkRegion(const Rect& region);
    void updateGridSize();

    void indexToRowCol(int index, int& row, int& col) const;
    int indexFromRowCol(int row, int col) const;
    // The item under a client point; -1 outside the cells. Not checked against the item count.
    int point2Index(int x, int y) const;
    // The cell of an item, in client coordinates, as of the last view update.
    void getItemRect(int index, Rect& rect) const;
    void getVisibleRange(int& first, int& last) const;

    int getSelected() const { return m_selected; }
    // Selects the item and scrolls it to the middle of the page where the content allows. 0, or -1
    // when out of range; with no items, 0 resets the view.
    int setSelected(int index);
    // Brings the selection back into range after the item count changed.
    void refreshSelected();
    // As setSelected, but -1 for any index that is not an item.
    int setCurrentFocusIndex(int index);
    // While locked, taps and keys neither move the selection nor choose an item (the list still
    // scrolls under a finger); setSelected still moves it.
    void lockSelection(bool locked) { m_selectionLocked = locked; }
    bool selectionLocked() const { return m_selectionLocked; }
    // The item's cell is drawn anew when the loop next paints.
    void repaintItem(int index) { invalidateItem(index, nullptr); }
    // Recomputes the cells in view from the scroll offset.
    void updateItemPos();
    // Scrolls back to the start at once.
    void resetPos();

    // The scroll offsets move to the target (x, y), clamped to the content, at once or eased.
    void slideTo(int x, int y, bool immediate);
    // Scrolls the item's line to the top (left) of the page, as far as the content allows.
    void slideTo(int index, bool immediate, bool select);

    // Whether a key is to move the focus out of the grid. Needs at least one item.
    bool needMoveFocus(int key);
    // An inactive grid does not slide: its scroll timer stops, and starts again on activation when
    // the view still has somewhere to go.
    int onActivate(bool active);

    void setMutiselectionMode(bool on);
    bool inMultiselection(int index) const;
    // 0, or -1 when the index is not in the set.
    int delFromMultiselection(int index);
    void multiselectionOpOver();

    void setScrollBarWidth(int width);
    int getScrollBarWidth() const { return m_scrollBarWidth; }
    void setScrollBarColor(unsigned short track, unsigned short thumb);

    // The view as it stands, for those who look at it: the scroll offsets and where they ease to,
    // the cells' area and size, the touch scrollbar's geometry.
    Point scrollPos() const { return axis().point(m_pos, 0); }
    Point scrollTarget() const { return axis().point(m_target, 0); }
    const Rect& workRegion() const { return m_workRegion; }
    Size cellSize() const { return Size{m_itemWidth, m_itemHeight}; }
    const QorSmoothScrollBar& scrollBar() const { return m_scrollBar; }

protected:
    // Draws one cell, skipped when `clip` (screen coordinates) does not touch it. Returns 0.
    int doDrawItem(int index, DC& dc, const Region* clip);
    // Without a context: marks the cell for repainting; with one: draws it now.
    void invalidateItem(int index, DC* dc);
    // The way the selection frame travels from one item to the other, as a VK_ arrow code.
    int getMoveDirection(int from, int to) const;
    int drawMoveBox(DC& dc);
    void invalidateMoveBoxRect(int from, int to);
    // One 30 ms step of the selection frame.
    void moveSelectBox();

    int m_itemHeight = 0;
    int m_itemWidth = 0;
    int m_scrollBarWidth = 6;
    int m_rows = 1;
    int m_cols = 1;
    Rect m_workRegion;
    int m_selected = 0;
    int m_firstItem = 0;
    int m_lastItem = -1;
    int m_visibleCount = 0;
    // How much of the first line in view shows, along the axis.
    int m_firstLineVisible = 0;
    int m_pageWidth = 0;
    int m_contentWidth = 0;
    int m_pageHeight = 0;
    int m_contentHeight = 0;
    GridSupplier* m_supplier = nullptr;
    bool m_ownSupplier = true;
    // The scroll offset along the axis, and where it eases to; across the axis the view never moves.
    int m_pos = 0;
    int m_target = 0;
    bool m_dragging = false;
    bool m_barDragging = false;
    int m_scrollTimer = 0;
    int m_moveTimer = 0;
    bool m_moveBoxOn = false;
    int m_moveProgress = -1;
    int m_moveTo = 0;
    int m_moveFrom = 0;
    bool m_multiSelect = false;
    TDynArray<int> m_multiSelection;
    QorSmoothScrollBar m_scrollBar;
    unsigned short m_trackColor = 0x10A2;
    unsigned short m_thumbColor = 0x0969;

private:
    // Where the touch gesture in progress began: the point, the time and the scroll offset then.
    struct GestureStart {
        Point at;
        uint32_t time = 0;
        int pos = 0;
    };

    bool m_scrollPaused = false;  // onActivate(false)
    bool m_selectionLocked = false;
    // The scroll offset that the grid's pixels on the screen show.
    int m_shownPos = 0;
    GestureStart m_gesture;
    // The one place that reads the orientation: everything else slides along this axis.
    SlideAxis axis() const { return SlideAxis(isStyle(SGS_HORIZONTAL)); }
    // A line runs across the axis.
    int lineLength() const { return axis().across(m_cols, m_rows); }
    int itemsPerPage() const { return m_rows * m_cols; }
    // Pages for the touch scrollbar: one more than the full pages.
    int pageCount(int count) const { return (count + itemsPerPage()) / itemsPerPage(); }
    Size pageSize() const { return Size{m_pageWidth, m_pageHeight}; }
    Size contentSize() const { return Size{m_contentWidth, m_contentHeight}; }
    bool isSliding() const { return m_pos != m_target; }
    void keepSliding();
    void stopScrollTimer();
    int countItems() const;
    // Limits an offset along the axis to the content.
    int clampOffset(int pos) const;
    // Posts the offset along the axis.
    void postScrollPos();
    void jumpToTarget();
    // The offsets changed: what stays in view moves on the screen, the rest is repainted.
    void showScrollPos();
    // The part of the client area whose pixels move with the offset: its whole width across the
    // axis, the cells' span along it.
    Rect movingArea() const;
    // The scrollbar's place: the client area's far end across the axis, m_scrollBarWidth wide.
    Rect scrollBarStrip() const;
    void moveSelectionTo(int index);
    bool keyStep(int key, int& step) const;
    int wrapIndex(int index, int count) const;

    bool isBarGesture(int x, int y, unsigned kind) const;
    int onCellsMouseEvent(int x, int y, unsigned kind);
    void endCellsGesture(int x, int y);
    int onBarMouseEvent(int x, int y, unsigned kind);
    void drawPlainScrollBar(DC& dc);
    void drawTouchScrollBar(DC& dc);
};
