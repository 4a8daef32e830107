#include "widgets/qorsmoothgrid.h"

#include "lumo/dc.h"
#include "lumo/keys.h"
#include "lumo/region.h"
#include "platform/check.h"
#include "widgets/millisec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

static const char s_checkSource[] = "qorsmoothgrid";

namespace {

constexpr int kScrollTickMs = 20;
constexpr int kFrameTickMs = 30;
constexpr int kFrameStartPercent = 25;
// A release this close to the press, in pixels and milliseconds, is a tap.
constexpr int kTapSlop = 9;
constexpr int kTapMaxMs = 299;

// 0 when the content fits the page, else limited to 0 .. content - page.
int clampToAxis(int value, int content, int page)
{
    if (content < page) return 0;
    return std::clamp(value, 0, content - page);
}

// Moves `pos` halfway to `target`; true when it is close enough to snap onto it.
bool easeToward(int& pos, int target)
{
    if (pos == target) return false;
    // From 0 to 100 the steps are 50, 75, 87, 93, 96 and 98, and the last one snaps to 100.
    // Without the snap a distance of 1 would halve to 0 and the slide would never end. True comes
    // back only on arrival, so the caller notifies once.
    pos += (target - pos) / 2;
    if (target - pos > -3 && target - pos < 3) {
        pos = target;
        return true;
    }
    return false;
}

// The arrow keys that step back and on in one direction.
struct Arrows {
    int back;
    int on;
};
// From line to line, and from cell to cell within a line.
Arrows alongArrows(const SlideAxis& axis) { return {axis.along(VK_Left, VK_Up), axis.along(VK_Right, VK_Down)}; }
Arrows acrossArrows(const SlideAxis& axis) { return {axis.across(VK_Left, VK_Up), axis.across(VK_Right, VK_Down)}; }

}  // namespace

bool isRepaintAll(const Rect& rect, const Region& region)
{
    // One rectangle equal to the window means that every cell needs painting, and onPaint can do
    // without the test of each cell against the region.
    return region.rects().size() == 1 && region.boundRect() == rect;
}

QorSmoothGrid::~QorSmoothGrid()
{
    if (m_ownSupplier) delete m_supplier;
}

int QorSmoothGrid::create(WndBase* parent, const Rect& rect, unsigned style)
{
    int result = WndBase::create(parent, rect, style);
    getClientRect(m_workRegion);
    if (result != 0) return result;
    // onPaint covers the client area: the background around the cells, and the cells.
    setPaintsAll(true);
    m_scrollBar.setGeometry(m_workRegion, m_scrollBarWidth, axis().horizontal());
    return 0;
}

void QorSmoothGrid::setSupplier(GridSupplier* supplier, bool own)
{
    // Passing the current supplier again changes only who owns it; deleting it here would leave
    // the grid with a dangling pointer.
    if (supplier != m_supplier) {
        if (m_ownSupplier) delete m_supplier;
        m_supplier = supplier;
    }
    m_ownSupplier = own;
}

int QorSmoothGrid::countItems() const
{
    KIOSKER_CHECK(m_supplier != nullptr);
    return m_supplier->getItemCount();
}

// ---- Layout and index arithmetic

void QorSmoothGrid::setRowCol(int rows, int cols)
{
    // At least one row and column, because setWorkRegion and updateGridSize divide by both.
    m_rows = std::max(rows, 1);
    m_cols = std::max(cols, 1);
    Rect client;
    getClientRect(client);
    // This starts again from the whole client area, so a work region of the caller's own has to be
    // set after the rows and columns.
    setWorkRegion(client);
}

void QorSmoothGrid::getRowCol(int& rows, int& cols) const
{
    rows = m_rows;
    cols = m_cols;
}

void QorSmoothGrid::setWorkRegion(const Rect& region)
{
    m_workRegion = region;
    // The work region becomes a whole number of cells, and the pixels left over are split between
    // both sides: 104 pixels in 5 columns give 100, moved in by 2.
    m_workRegion.right -= region.width() % m_cols;
    m_workRegion.bottom -= region.height() % m_rows;
    m_workRegion.offset((region.width() - m_workRegion.width()) / 2, (region.height() - m_workRegion.height()) / 2);
    updateGridSize();
}

void QorSmoothGrid::updateGridSize()
{
    const int count = countItems();
    m_itemWidth = m_workRegion.width() / m_cols;
    m_itemHeight = m_workRegion.height() / m_rows;
    m_pageHeight = m_workRegion.height();
    m_pageWidth = m_workRegion.width();
    // Lines are rounded up, so 7 items in 3 columns make 3 lines. Both sizes are computed whatever
    // the direction, and the drag handling compares both with the page.
    m_contentHeight = m_itemHeight * ((count + m_cols - 1) / m_cols);
    m_contentWidth = m_itemWidth * ((count + m_rows - 1) / m_rows);
}

void QorSmoothGrid::indexToRowCol(int index, int& row, int& col) const
{
    const Point cell = axis().point(index / lineLength(), index % lineLength());
    col = cell.x;
    row = cell.y;
}

int QorSmoothGrid::indexFromRowCol(int row, int col) const
{
    return axis().along(col, row) * lineLength() + axis().across(col, row);
}

int QorSmoothGrid::point2Index(int x, int y) const
{
    KIOSKER_CHECK(m_itemHeight > 0);
    KIOSKER_CHECK(m_itemWidth > 0);
    // Beside the cells (margins, scrollbar) there is no item: an unbounded column there would name
    // an item of the next line.
    if (!m_workRegion.ptInRect(x, y)) return -1;
    const SlideAxis a = axis();
    const int dx = x - m_workRegion.left;
    const int dy = y - m_workRegion.top;
    const int line = (a.along(dx, dy) + m_pos) / a.along(cellSize());
    const int place = a.across(dx, dy) / a.across(cellSize());
    return line * lineLength() + place;
}

void QorSmoothGrid::getItemRect(int index, Rect& rect) const
{
    const SlideAxis a = axis();
    const int k = index - m_firstItem;
    const int cell = a.along(cellSize());
    const Point origin = a.point(a.start(m_workRegion) + m_firstLineVisible - cell + (k / lineLength()) * cell,
                                 a.acrossStart(m_workRegion) + (k % lineLength()) * a.across(cellSize()));
    rect = Rect(origin.x, origin.y, origin.x + m_itemWidth, origin.y + m_itemHeight);
}

void QorSmoothGrid::getVisibleRange(int& first, int& last) const
{
    first = m_firstItem;
    last = m_lastItem;
}

void QorSmoothGrid::updateItemPos()
{
    KIOSKER_CHECK(m_rows > 0);
    KIOSKER_CHECK(m_cols > 0);
    KIOSKER_CHECK(m_itemHeight > 0);
    KIOSKER_CHECK(m_itemWidth > 0);
    KIOSKER_CHECK(m_pageHeight > 0);
    KIOSKER_CHECK(m_pageWidth > 0);
    updateGridSize();
    // The items may have become fewer since the offsets were set: bring the view back inside the
    // content before looking at it.
    m_pos = clampOffset(m_pos);
    m_target = clampOffset(m_target);

    const int line = lineLength();
    const int cell = axis().along(cellSize());
    const int page = axis().along(pageSize());
    m_firstItem = line * (m_pos / cell);
    m_firstLineVisible = cell - m_pos % cell;
    m_visibleCount = line * ((page + cell - 1) / cell) + (m_pos % cell != 0 ? line : 0);
    m_lastItem = m_firstItem + m_visibleCount - 1;
    // The slots the view may show: whole lines, at least one page.
    const int count = std::max((countItems() + line - 1) / line * line, itemsPerPage());
    KIOSKER_CHECK((m_firstItem >= 0 && m_firstItem < count) || (m_firstItem == 0 && count == 0));
    KIOSKER_CHECK(m_lastItem >= 0);
}

// ---- Painting

int QorSmoothGrid::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);

    if (isStyle(WS_TRANSPARENT)) {
        // The cells cover the work region and each draws the background behind itself (or paints
        // itself whole): drawn there too it would be drawn twice.
        Region around(client);
        around.subtract(m_workRegion);
        for (const Rect& part : around.rects()) redrawBackground(dc, part, nullptr);
    } else {
        dc.fillRect(client, 0);
    }
    updateItemPos();
    m_shownPos = m_pos;

    // The paint region is in screen coordinates.
    Rect clientOnScreen = client;
    clientToScreen(clientOnScreen);
    const Region& painted = dc.region();
    const Region* clip = isRepaintAll(clientOnScreen, painted) ? nullptr : &painted;
    for (int i = m_firstItem; i <= m_lastItem; ++i)
        if (i != m_selected) doDrawItem(i, dc, clip);
    updateScrollbar(dc);
    // Last, so that its frame may lie over its neighbours and the scrollbar.
    doDrawItem(m_selected, dc, nullptr);
    if (m_moveBoxOn) drawMoveBox(dc);
    customizedDraw(dc);
    return 0;
}

int QorSmoothGrid::doDrawItem(int index, DC& dc, const Region* clip)
{
    unsigned state = 0;
    // While the frame moves, its drawing stands for the selection, so the target cell is not yet
    // shown as selected.
    if (index == m_selected && m_moveTimer == 0) state |= GIS_SELECTED;
    if (!isStatus(WST_FOCUS)) state |= GIS_NO_FOCUS;
    if (index < 0 || index >= countItems()) state |= GIS_EMPTY;
    if (inMultiselection(index)) state |= GIS_MULTI_SELECTED;

    Rect rect;
    getItemRect(index, rect);
    if (clip) {
        Rect onScreen = rect;
        clientToScreen(onScreen);
        // The clip is in screen coordinates, hence the converted copy; the supplier still gets the
        // rectangle in client coordinates.
        if (clip->contains(onScreen) == Region::None) return 0;
    }
    const bool opaque = m_supplier->drawsOpaqueItems() && !(state & GIS_EMPTY);
    if (isStyle(WS_TRANSPARENT) && !opaque) redrawBackground(dc, rect, nullptr);
    m_supplier->drawItem(dc, rect, index, state);
    return 0;
}

void QorSmoothGrid::invalidateItem(int index, DC* dc)
{
    // Without a DC the cell waits for the next paint; with one it is drawn at once, and
    // customizedDraw follows so that its drawing stays on top.
    if (!dc) {
        Rect rect;
        getItemRect(index, rect);
        invalidateRect(&rect);
        return;
    }
    doDrawItem(index, *dc, nullptr);
    customizedDraw(*dc);
}

int QorSmoothGrid::customizedDraw(DC&) { return 0; }

int QorSmoothGrid::onFocus(bool gained)
{
    int result = WndBase::onFocus(gained);
    invalidateRect();  // every cell's state carries the focus
    return result;
}

int QorSmoothGrid::onActivate(bool active)
{
    // Set before keepSliding, which refuses to start a timer while it is true. The target is kept
    // while the grid is inactive, so an interrupted slide goes on when it becomes active again.
    m_scrollPaused = !active;
    if (active)
        keepSliding();
    else
        stopScrollTimer();
    return 0;
}

// The scroll timer runs only while the view has somewhere to slide to: an idle grid must not wake
// the loop 50 times a second.
void QorSmoothGrid::keepSliding()
{
    // This may be called after any change of target or state: a running timer is kept, so there is
    // never a second one whose id would be lost.
    if (m_scrollTimer == 0 && isSliding() && !m_dragging && !m_scrollPaused) m_scrollTimer = setTimer(kScrollTickMs);
}

void QorSmoothGrid::stopScrollTimer()
{
    if (m_scrollTimer == 0) return;
    killTimer(m_scrollTimer);
    m_scrollTimer = 0;
}

int QorSmoothGrid::postNotifyMsg(int code, int param) { return WndBase::postNotifyMsg(code, param); }

// ---- Scrolling

int QorSmoothGrid::clampOffset(int pos) const
{
    return clampToAxis(pos, axis().along(contentSize()), axis().along(pageSize()));
}

Rect QorSmoothGrid::scrollBarStrip() const
{
    Rect strip;
    getClientRect(strip);
    axis().acrossStart(strip) = axis().acrossEnd(strip) - m_scrollBarWidth;
    return strip;
}

Rect QorSmoothGrid::movingArea() const
{
    Rect client;
    getClientRect(client);
    const Rect cells = m_workRegion.intersect(client);
    Rect area = client;
    axis().start(area) = axis().start(cells);
    axis().end(area) = axis().end(cells);
    return area;
}

// Every change of the offset comes here: a scroll tick, a drag step, a jump (a new log line slides
// the list by one row). Across the whole width of the client area the picture only moves with the
// offset along the cells' span: each cell, its background included, is drawn at its content
// position minus the offset, and beside the cells across the axis lies background, the same all
// along the axis (as behind the cells). So those pixels are moved and only the part that the move
// uncovers is painted, with the scrollbar's strip, whose thumb moves, and the margins before and
// after the cells along the axis, into which only the cells in view reach. The view follows the
// offset at once, so that cells invalidated before the next paint are found where their pixels now
// are.
void QorSmoothGrid::showScrollPos()
{
    updateItemPos();
    const Point shift = axis().point(m_shownPos - m_pos, 0);
    m_shownPos = m_pos;
    const Rect moving = movingArea();
    if (shift.x != 0 || shift.y != 0) scrollWindow(shift.x, shift.y, moving);
    Rect client;
    getClientRect(client);
    Region changing(client);
    changing.subtract(moving);
    if (m_scrollBarWidth > 0) changing.add(scrollBarStrip());
    for (const Rect& part : changing.rects()) invalidateRect(&part);
}

void QorSmoothGrid::postScrollPos() { postNotifyMsg(axis().along(SGN_SCROLLED_X, SGN_SCROLLED_Y), m_pos); }

void QorSmoothGrid::jumpToTarget()
{
    m_pos = m_target;
    // A jump posts both offsets, the horizontal one first; the one across the axis is always 0.
    const Point pos = scrollPos();
    postNotifyMsg(SGN_SCROLLED_X, pos.x);
    postNotifyMsg(SGN_SCROLLED_Y, pos.y);
    // As a tick: what stays in view moves (a new log line moves the list by one row), and a jump
    // beyond the page shows the view anew.
    showScrollPos();
}

void QorSmoothGrid::slideTo(int x, int y, bool immediate)
{
    m_target = clampOffset(axis().along(x, y));
    if (immediate) jumpToTarget();
    keepSliding();
}

void QorSmoothGrid::slideTo(int index, bool immediate, bool select)
{
    if (index < 0 || index >= countItems()) return;
    updateGridSize();
    m_target = clampOffset((index / lineLength()) * axis().along(cellSize()));
    if (select) moveSelectionTo(index);
    if (immediate) jumpToTarget();
    keepSliding();
}

int QorSmoothGrid::onTimer(int id)
{
    if (id == m_moveTimer) {
        moveSelectBox();
        return 0;
    }
    // A finger on the grid owns the offsets; the release starts the timer again when it flicks.
    if (m_dragging || !isSliding()) {
        stopScrollTimer();
        return 0;
    }
    if (easeToward(m_pos, m_target)) postScrollPos();
    showScrollPos();
    if (!isSliding()) stopScrollTimer();
    return 0;
}

// ---- The selection frame

void QorSmoothGrid::moveSelectBox()
{
    // From 25 the progress goes to 62, 81 and 90 on successive ticks, and the fourth tick ends the
    // move. The invalidation below also runs on that tick: it removes the frame and lets the
    // target cell be drawn as selected.
    if (m_moveProgress <= 0 || m_moveProgress > 89) {
        m_moveBoxOn = false;
        m_moveProgress = -1;
        killTimer(m_moveTimer);
        m_moveTimer = 0;
    } else {
        m_moveBoxOn = true;
        m_moveProgress += (100 - m_moveProgress) / 2;
    }
    invalidateMoveBoxRect(m_moveFrom, m_moveTo);
}

int QorSmoothGrid::getMoveDirection(int from, int to) const
{
    const bool acrossLines = std::abs(from - to) % lineLength() == 0;
    const Arrows arrows = acrossLines ? alongArrows(axis()) : acrossArrows(axis());
    return from < to ? arrows.on : arrows.back;
}

int QorSmoothGrid::drawMoveBox(DC& dc)
{
    Rect rect;
    getItemRect(m_moveFrom, rect);
    // The frame starts at the old cell and covers the progress in percent of one cell: at 62, a
    // cell 100 wide puts it 62 pixels along.
    const int dx = m_moveProgress * rect.width() / 100;
    const int dy = m_moveProgress * rect.height() / 100;
    switch (getMoveDirection(m_moveFrom, m_moveTo)) {
    case VK_Right:
        rect.offset(dx, 0);
        break;
    case VK_Left:
        rect.offset(-dx, 0);
        break;
    case VK_Up:
        rect.offset(0, -dy);
        break;
    default:
        rect.offset(0, dy);
        break;
    }
    m_supplier->drawItem(dc, rect, 0, GIS_MOVE_BOX);
    return 0;
}

void QorSmoothGrid::invalidateMoveBoxRect(int from, int to)
{
    Rect area, other;
    getItemRect(from, area);
    getItemRect(to, other);
    area |= other;
    // A negative shrink grows the area by one cell on each side, which leaves room for a frame
    // drawn beyond its cell; the client area then limits it.
    area.shrink(-m_itemWidth, -m_itemHeight);
    Rect client;
    getClientRect(client);
    area = area.intersect(client);
    invalidateRect(&area);
}

// ---- Touch

bool QorSmoothGrid::isBarGesture(int x, int y, unsigned kind) const
{
    if (!isStyle(SGS_TOUCH_SCROLLBAR)) return false;
    // A gesture stays where it began: a finger drifting across the strip's edge neither drops a
    // thumb drag nor ends a cell drag without its flick.
    if (kind != MOUSE_PRESS && (m_dragging || m_barDragging)) return m_barDragging;
    return m_scrollBar.touchRect().ptInRect(x, y);
}

int QorSmoothGrid::onMouseEvent(int x, int y, unsigned kind)
{
    if (isStyle(WS_DISABLED)) return WndBase::onMouseEvent(x, y, kind);
    if (isBarGesture(x, y, kind)) return onBarMouseEvent(x, y, kind);
    return onCellsMouseEvent(x, y, kind);
}

void QorSmoothGrid::moveSelectionTo(int index)
{
    const int previous = m_selected;
    m_selected = index;
    // Both cells need painting, the old one to lose its selected look and the new one to gain it.
    invalidateItem(previous, nullptr);
    invalidateItem(index, nullptr);
}

int QorSmoothGrid::onCellsMouseEvent(int x, int y, unsigned kind)
{
    switch (kind) {
    case MOUSE_PRESS: {
        m_gesture = GestureStart{Point{x, y}, millisec_tick(), m_pos};
        m_dragging = true;
        const int index = point2Index(x, y);
        if (!m_selectionLocked && index >= 0 && index < countItems()) {
            moveSelectionTo(index);
            sendNotifyMsg(SGN_SELECTION_MOVED, 0);
        }
        break;
    }
    case MOUSE_MOVE:
        if (m_dragging && m_pageWidth <= m_contentWidth && m_pageHeight <= m_contentHeight) {
            m_pos = clampOffset(m_gesture.pos - axis().along(x - m_gesture.at.x, y - m_gesture.at.y));
            postScrollPos();
            showScrollPos();
            return 0;
        }
        break;
    case MOUSE_RELEASE:
        if (m_dragging) endCellsGesture(x, y);
        break;
    default:
        break;
    }
    return WndBase::onMouseEvent(x, y, kind);
}

void QorSmoothGrid::endCellsGesture(int x, int y)
{
    m_dragging = false;
    m_barDragging = false;
    const int dx = x - m_gesture.at.x;
    const int dy = y - m_gesture.at.y;
    // The tick wraps; the difference of two ticks does not.
    const int dt = static_cast<int32_t>(millisec_tick() - m_gesture.time);
    if (std::abs(dx) <= kTapSlop && std::abs(dy) <= kTapSlop && dt <= kTapMaxMs) {
        const int index = point2Index(x, y);
        if (!m_selectionLocked && index >= 0 && index < countItems()) {
            moveSelectionTo(index);
            updateWindow();
            onSelect(m_selected);
        }
    } else if (dt > 0) {
        // Keep going for a second at the gesture's average speed; the scroll timer eases there.
        m_target = clampOffset(m_pos - axis().along(dx, dy) * 1000 / dt);
    }
    keepSliding();
}

int QorSmoothGrid::onBarMouseEvent(int x, int y, unsigned kind)
{
    const SlideAxis a = axis();
    const int count = countItems();
    const int pages = pageCount(count);
    switch (kind) {
    case MOUSE_PRESS: {
        m_barDragging = true;
        const int page = m_scrollBar.pt2Index(x, y, pages, false, a.horizontal());
        const int first = std::min(page * itemsPerPage(), count - 1);
        if (first >= 0) {
            if (!m_selectionLocked) m_selected = first;
            m_target = m_pos = clampOffset(page * a.along(pageSize()));
            invalidateRect();
            sendNotifyMsg(SGN_SELECTION_MOVED, 0);
        }
        break;
    }
    case MOUSE_MOVE: {
        const int range = a.along(contentSize()) - a.along(pageSize());
        if (m_barDragging && m_pageWidth <= m_contentWidth && m_pageHeight <= m_contentHeight && range > 0) {
            m_target = m_pos = clampOffset(m_scrollBar.getPos(a.along(x, y), range, pages, a.horizontal()));
            postScrollPos();
            showScrollPos();
            return 0;
        }
        break;
    }
    case MOUSE_RELEASE:
        m_dragging = false;
        m_barDragging = false;
        break;
    default:
        break;
    }
    return WndBase::onMouseEvent(x, y, kind);
}

// ---- The scrollbar

void QorSmoothGrid::setScrollBarWidth(int width)
{
    m_scrollBarWidth = width;
    Rect client;
    getClientRect(client);
    m_scrollBar.setGeometry(client, width, axis().horizontal());
}

void QorSmoothGrid::setScrollBarColor(unsigned short track, unsigned short thumb)
{
    m_trackColor = track;
    m_thumbColor = thumb;
}

int QorSmoothGrid::updateScrollbar(DC& dc)
{
    if (m_scrollBarWidth <= 0) return 0;
    if (isStyle(SGS_TOUCH_SCROLLBAR))
        drawTouchScrollBar(dc);
    else
        drawPlainScrollBar(dc);
    return 0;
}

void QorSmoothGrid::drawPlainScrollBar(DC& dc)
{
    const SlideAxis a = axis();
    const int page = a.along(pageSize());
    const int content = a.along(contentSize());
    if (page >= content) return;
    const Rect strip = scrollBarStrip();
    const int span = a.length(strip);
    dc.fillRect(strip, m_trackColor);

    const int thumbLength = span * page / content;
    // 64 bits: the offset of a long list times the track overflows an int.
    const int shift = static_cast<int>(static_cast<int64_t>(m_pos) * (span - thumbLength) / (content - page));
    Rect thumb = strip;
    a.end(thumb) = a.start(thumb) + thumbLength;
    a.offset(thumb, shift);
    dc.fillRect(thumb, m_thumbColor);
}

void QorSmoothGrid::drawTouchScrollBar(DC& dc)
{
    const SlideAxis a = axis();
    const int page = a.along(pageSize());
    const int content = a.along(contentSize());
    if (content <= page) return;
    const Rect thumb = m_scrollBar.getBarRect(m_pos, content - page, pageCount(countItems()), a.horizontal(), true);
    const Rect& track = m_scrollBar.barRect();
    if (a.length(thumb) >= a.length(track)) return;
    dc.fillRect(track, m_thumbColor);
    dc.fillRect(thumb, m_trackColor);
}

// ---- Keys

bool QorSmoothGrid::needMoveFocus(int key)
{
    const int itemCount = countItems();
    KIOSKER_CHECK(itemCount > 0);
    const int line = lineLength();
    const int s = m_selected;
    const Arrows inLine = acrossArrows(axis());
    const Arrows lines = alongArrows(axis());
    if (key == inLine.back && s % line == 0) return true;
    if (key == inLine.on && (s % line == line - 1 || s >= itemCount - 1)) return true;
    if (isStyle(SGS_FOCUS_LEAVES_AT_ENDS) && !isStyle(SGS_WRAP)) {
        if (key == lines.back && s < line) return true;
        if (key == lines.on && s >= itemCount - itemCount % line) return true;
    }
    return false;
}

bool QorSmoothGrid::keyStep(int key, int& step) const
{
    const Arrows lines = alongArrows(axis());
    const Arrows inLine = acrossArrows(axis());
    if (key == lines.on)
        step = lineLength();
    else if (key == lines.back)
        step = -lineLength();
    else if (key == inLine.on)
        step = 1;
    else if (key == inLine.back)
        step = -1;
    else
        return false;
    return true;
}

int QorSmoothGrid::wrapIndex(int index, int count) const
{
    const int line = lineLength();
    // The span counts the last line as full, so wrapping keeps the column. With 7 items in 3
    // columns it is 9: up from item 1 gives -2, then 7, which is past the end, so 4; down from
    // item 4 gives 7, then -2, so 1.
    const int span = (count + line - 1) / line * line;
    if (index < 0) {
        index += span;
        if (index >= count) index -= line;
    } else {
        index -= span;
        if (index < 0) index += line;
    }
    return index;
}

int QorSmoothGrid::onKeydown(int key, int flags)
{
    if (isStyle(WS_DISABLED)) return WndBase::onKeydown(key, flags);
    const int count = countItems();
    if (count == 0) return WndBase::onKeydown(key, flags);
    if (isSliding()) return 0;
    if (needMoveFocus(key)) return WndBase::onKeydown(key, flags);
    int step;
    if (m_selectionLocked && (key == VK_Select || keyStep(key, step))) return 0;
    if (key == VK_Select) {
        if (m_selected >= 0 && m_selected < count) onSelect(m_selected);
        return 0;
    }
    if (!keyStep(key, step)) return WndBase::onKeydown(key, flags);

    const int target = m_selected + step;
    if (target < 0 || target >= count) {
        if (isStyle(SGS_WRAP)) setSelected(wrapIndex(target, count));
        return 0;
    }
    if (target < m_firstItem || target > m_lastItem) {
        // The cell that loses the selection may stay in view while the list slides.
        moveSelectionTo(target);
        sendNotifyMsg(target < m_firstItem ? SGN_BEFORE_VIEW : SGN_AFTER_VIEW, 0);
        slideTo(target / itemsPerPage() * itemsPerPage(), false, false);
        return 0;
    }
    if (m_moveTimer == 0) m_moveTimer = setTimer(kFrameTickMs);
    m_moveFrom = m_selected;
    m_moveTo = target;
    m_moveProgress = kFrameStartPercent;
    m_selected = target;
    sendNotifyMsg(SGN_SELECTION_MOVED, target);
    return 0;
}

// ---- Selection

int QorSmoothGrid::setSelected(int index)
{
    const int count = countItems();
    if (index == 0 && count == 0) {
        m_selected = 0;
        m_firstItem = 0;
        resetPos();
        return 0;
    }
    if (index < 0 || index >= count) return -1;
    moveSelectionTo(index);
    slideTo(std::max(0, index - itemsPerPage() / 2), true, false);
    return 0;
}

void QorSmoothGrid::refreshSelected()
{
    const int count = countItems();
    // A selection past a shortened list falls back to its last item: 8 becomes 4 when 5 items are
    // left.
    if (m_selected >= count) setSelected(count - 1);
    if (m_selected < 0) setSelected(0);
}

int QorSmoothGrid::setCurrentFocusIndex(int index)
{
    // Unlike setSelected, this refuses index 0 on an empty grid.
    if (index < 0 || index >= countItems()) return -1;
    setSelected(index);
    return 0;
}

void QorSmoothGrid::resetPos()
{
    m_pos = m_target = 0;
    updateItemPos();
    postScrollPos();
    invalidateRect();
}

int QorSmoothGrid::onSelect(int index)
{
    if (!m_multiSelect) {
        // Single selection reports m_selected and not `index`; the callers in this class pass the
        // same value for both.
        if (m_selected >= 0 && m_selected < countItems()) sendNotifyMsg(SGN_ITEM_CHOSEN, m_selected);
        return 0;
    }
    // Choosing an item again takes it out. This relies on erase returning 0 on success: any other
    // value would put the item straight back.
    if (delFromMultiselection(index) != 0) m_multiSelection.push_back(index);
    // The cell's look carries its membership.
    invalidateItem(index, nullptr);
    return 0;
}

void QorSmoothGrid::setMutiselectionMode(bool on)
{
    m_multiSelect = on;
    // Leaving the mode empties the set. Nothing is invalidated, so marks already on the screen
    // stay until their cells are next painted.
    if (!on) multiselectionOpOver();
}

bool QorSmoothGrid::inMultiselection(int index) const
{
    // A linear search that runs for each cell drawn, so its cost grows with the set.
    for (int i = 0; i < m_multiSelection.size(); ++i)
        if (m_multiSelection[i] == index) return true;
    return false;
}

int QorSmoothGrid::delFromMultiselection(int index)
{
    // Stopping at the first match is enough, since onSelect adds an index only after this has
    // failed to find it.
    for (int i = 0; i < m_multiSelection.size(); ++i)
        if (m_multiSelection[i] == index) return m_multiSelection.erase(i);
    return -1;
}

void QorSmoothGrid::multiselectionOpOver() { m_multiSelection.clear(); }
