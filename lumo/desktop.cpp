/*
 * Manages the windows of one screen: their stacking, the active window and the focus, the routing
 * of keys and pointer events, repainting, and delayed deletion. The top-level list runs from
 * bottom to top, so input searches it backwards and painting goes forwards. Changes gather in an
 * invalid region that paint() takes over and hands down each window tree. Windows queued for
 * deletion stay alive until deletePending() runs.
 */
#include "lumo/desktop.h"

#include "lumo/screen.h"
#include "lumo/wnd.h"

#include <algorithm>

namespace {
Desktop* s_current = nullptr;
}

Desktop::Desktop(Screen& screen, MsgLoop& loop) : m_screen(screen), m_loop(loop) { s_current = this; }

Desktop::~Desktop()
{
    deleteAll();
    if (s_current == this) s_current = nullptr;
}

Desktop* Desktop::current() { return s_current; }

void Desktop::deleteByLayer(WndBase* wnd)
{
    // Set before the delete, as the window's destructor is the last code that can read it.
    wnd->m_deletedByLayer = true;
    delete wnd;
}

void Desktop::deleteAll()
{
    // Queued windows go first: one that is also in the top-level list would otherwise be deleted
    // by the loop below and then again from the queue.
    deletePending();
    while (!m_topLevels.empty()) deleteByLayer(m_topLevels.back());  // each removes itself
    std::vector<WndBase*> kept;
    // Swapped out, so that destructors which call keepUntilEnd() do not change the list being
    // walked.
    kept.swap(m_keptUntilEnd);
    for (WndBase* wnd : kept) deleteByLayer(wnd);
    deletePending();  // what the last destructors destroyed
}

void Desktop::addTopLevel(WndBase* wnd)
{
    // Topmost windows stay above the others; a new window goes on top of its kind.
    auto position = m_topLevels.end();
    if (!wnd->isStyle(WS_TOPMOST))
        position = std::find_if(m_topLevels.begin(), m_topLevels.end(), [](WndBase* w) { return w->isStyle(WS_TOPMOST); });
    // With A and B below a topmost T, a new ordinary window goes in before T and a new topmost one
    // after it.
    m_topLevels.insert(position, wnd);
    updateActive();
}

void Desktop::removeTopLevel(WndBase* wnd)
{
    m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), wnd), m_topLevels.end());
    updateActive();
}

// Showing and hiding lead to the same search, so the flag is not needed.
void Desktop::windowShown(WndBase* wnd, bool)
{
    if (wnd->isTopLevel()) updateActive();
}

void Desktop::updateActive()
{
    WndBase* active = nullptr;
    for (auto it = m_topLevels.rbegin(); it != m_topLevels.rend() && !active; ++it)
        if ((*it)->isVisible()) active = *it;
    if (active == m_active) return;
    WndBase* previous = m_active;
    // Stored before the callbacks, so that one which leads back here compares with the new window.
    m_active = active;
    if (auto* main = dynamic_cast<MainWndBase*>(previous)) main->onActivate(false);
    if (auto* main = dynamic_cast<MainWndBase*>(active)) main->onActivate(true);
}

WndBase* Desktop::findById(int id) const
{
    // Searched from the top down: of two windows with the same id in different trees, the upper
    // tree's is found.
    for (auto it = m_topLevels.rbegin(); it != m_topLevels.rend(); ++it)
        for (WndBase* wnd : (*it)->subtree())
            if (wnd->m_id == id) return wnd;
    return nullptr;
}

// Compares addresses without following wnd, so a pointer to a window that may be gone can be asked
// about.
bool Desktop::contains(const WndBase* wnd) const
{
    for (WndBase* top : m_topLevels)
        for (WndBase* w : top->subtree())
            if (w == wnd) return true;
    return false;
}

void Desktop::setFocus(WndBase* wnd)
{
    // Each top-level window remembers its own focus, so the root of the tree holds it. wnd must
    // not be null.
    WndBase* top = wnd;
    while (top->m_parent) top = top->m_parent;
    WndBase* previous = top->m_focus;
    if (previous == wnd) return;
    top->m_focus = wnd;
    if (previous) {
        previous->m_status &= ~WST_FOCUS;
        previous->onFocus(false);
    }
    wnd->m_status |= WST_FOCUS;
    wnd->onFocus(true);
}

WndBase* Desktop::keyTarget() const
{
    if (!m_active || !(m_active->isStyle(WS_KEYBOARD) || m_active->isStyle(WS_TOPMOST))) return nullptr;
    WndBase* focus = m_active->m_focus;
    // A hidden focus window gets no keys; they go to the active window instead.
    return focus && focus->isVisible() ? focus : m_active;
}

WndBase* Desktop::hit(WndBase* wnd, int x, int y) const
{
    if (!wnd->visibleScreenRect().ptInRect(x, y)) return nullptr;
    // Later children lie above earlier ones, so the last is tried first.
    for (auto it = wnd->m_children.rbegin(); it != wnd->m_children.rend(); ++it)
        if (WndBase* inner = hit(*it, x, y)) return inner;
    return wnd;
}

WndBase* Desktop::pointerTarget(int x, int y, unsigned kind)
{
    WndBase* target = m_capture;
    if (!target || kind == MOUSE_PRESS) {
        target = nullptr;
        for (auto it = m_topLevels.rbegin(); it != m_topLevels.rend() && !target; ++it) target = hit(*it, x, y);
        // A touch driver in raw mode (the calibration) reports points beyond the screen: they are
        // the active window's, which has the pointer.
        if (!target && !m_screen.rect().ptInRect(x, y)) target = m_active;
    }
    // From the press until the release, events go to the window pressed, even outside its
    // rectangle. The release clears the capture but still reaches that window through target. A
    // press swallowed by preprocessMouseEvent() below leaves the capture set.
    if (kind == MOUSE_PRESS) m_capture = target;
    if (kind == MOUSE_RELEASE) m_capture = nullptr;
    if (!target) return nullptr;

    WndBase* top = target;
    while (top->m_parent) top = top->m_parent;
    if (auto* main = dynamic_cast<MainWndBase*>(top))
        if (main->preprocessMouseEvent(x, y, kind)) return nullptr;
    return target;
}

void Desktop::invalidate(const Rect& screenRect) { m_invalid.add(screenRect.intersect(m_screen.rect())); }

void Desktop::paint()
{
    if (m_invalid.isEmpty()) return;
    Region invalid;
    // Emptied before painting, so that what a window invalidates while it paints is kept for the
    // next call.
    std::swap(invalid, m_invalid);
    std::vector<WndBase*> stack = m_topLevels;
    for (size_t i = 0; i < stack.size(); ++i) {
        // Each window gets the invalid region less the windows above it. Transparent ones are not
        // taken out, since what lies under them still has to be painted.
        Region region = invalid;
        for (size_t above = i + 1; above < stack.size(); ++above)
            if (!stack[above]->isStyle(WS_TRANSPARENT)) region.subtract(stack[above]->visibleScreenRect());
        paintTree(stack[i], region);
    }
}

bool Desktop::isOverlapped(const WndBase* wnd, const Rect& area) const
{
    for (const WndBase* child : wnd->m_children)
        if (child->visibleScreenRect().intersects(area)) return true;
    const WndBase* w = wnd;
    // At each level up, the siblings after this window or its ancestor lie above it and could
    // cover the area. The loop ends with w at the root, whose place among the top-level windows is
    // checked next.
    for (; w->m_parent; w = w->m_parent) {
        const auto& siblings = w->m_parent->m_children;
        for (auto it = std::find(siblings.begin(), siblings.end(), w) + 1; it < siblings.end(); ++it)
            if ((*it)->visibleScreenRect().intersects(area)) return true;
    }
    auto top = std::find(m_topLevels.begin(), m_topLevels.end(), w);
    if (top == m_topLevels.end()) return true;  // not on the desktop: nothing of it is on the screen
    for (++top; top != m_topLevels.end(); ++top)
        if ((*top)->visibleScreenRect().intersects(area)) return true;
    return false;
}

void Desktop::scroll(const WndBase* wnd, const Rect& screenArea, int dx, int dy)
{
    const Rect area = screenArea.intersect(m_screen.rect());
    if (area.isEmpty() || (dx == 0 && dy == 0)) return;
    // For an area of rows 0 to 100 moved by dy -20, kept is rows 0 to 80 and rows 80 to 100 are
    // uncovered. A strip waiting at rows 50 to 60 is repainted at 30 to 40.
    Rect kept = area;
    kept.offset(dx, dy);
    kept = kept.intersect(area);
    // Pixels that are all to be repainted anyway are not worth moving.
    if (kept.isEmpty() || m_invalid.contains(area) == Region::Fully || isOverlapped(wnd, area)) {
        invalidate(area);
        return;
    }
    m_screen.moveArea(area, dx, dy);
    // What was waiting to be repainted in the area is now where its pixels went.
    Region moved = m_invalid;
    moved.intersect(area);
    moved.offset(dx, dy);
    moved.intersect(kept);
    // The old positions go before the moved ones are added; the other way round, this would remove
    // them too.
    m_invalid.subtract(area);
    m_invalid.add(moved);
    Region uncovered(area);
    uncovered.subtract(kept);
    m_invalid.add(uncovered);
}

void Desktop::paintTree(WndBase* wnd, const Region& invalid)
{
    Rect visible = wnd->visibleScreenRect();
    if (visible.isEmpty()) return;
    Region region = invalid;
    region.intersect(visible);
    if (region.isEmpty()) return;

    // Not under the children that paint all of their rectangle.
    Region own = region;
    for (const WndBase* child : wnd->m_children)
        if (child->m_paintsAll) own.subtract(child->visibleScreenRect());
    if (!own.isEmpty()) {
        m_painting = wnd;
        // Points at a local region, so it holds just for the onPaint() call and is cleared right
        // after.
        m_paintingRegion = &own;
        wnd->onPaint();
        m_painting = nullptr;
        m_paintingRegion = nullptr;
    }

    std::vector<WndBase*> children = wnd->m_children;
    // Children get region, not own: the parts taken out of own are the very ones they have to
    // paint.
    for (WndBase* child : children) paintTree(child, region);
}

void Desktop::forget(WndBase* wnd)
{
    if (m_capture == wnd) m_capture = nullptr;
    if (m_painting == wnd) m_painting = nullptr;
    // The window must still be linked to its parent here, or the walk would stop at it and the
    // root would keep its focus pointer.
    WndBase* top = wnd;
    while (top->m_parent) top = top->m_parent;
    if (top->m_focus == wnd) top->m_focus = nullptr;
    wnd->m_status &= ~WST_FOCUS;
    if (m_active == wnd) {
        // Emptied first, so that updateActive() has no previous window and does not call
        // onActivate(false) on the one going away.
        m_active = nullptr;
        updateActive();
    }
}

void Desktop::deleteLater(WndBase* wnd)
{
    // A window asked for twice is queued once, as a second entry would delete it again.
    if (std::find(m_pendingDelete.begin(), m_pendingDelete.end(), wnd) == m_pendingDelete.end())
        m_pendingDelete.push_back(wnd);
}

void Desktop::keepUntilEnd(WndBase* wnd)
{
    if (std::find(m_keptUntilEnd.begin(), m_keptUntilEnd.end(), wnd) == m_keptUntilEnd.end())
        m_keptUntilEnd.push_back(wnd);
}

void Desktop::deletePending()
{
    while (!m_pendingDelete.empty()) {
        std::vector<WndBase*> batch;
        // Destructors may queue more windows; these land in the emptied list and are taken by the
        // next round.
        batch.swap(m_pendingDelete);
        for (WndBase* wnd : batch) deleteByLayer(wnd);
    }
}
