#include "lumo/wnd.h"

#include "lumo/desktop.h"
#include "lumo/keys.h"
#include "lumo/screen.h"
#include "lumo/sysconf.h"
#include "platform/check.h"

#include <algorithm>
#include <cstdlib>

static const char s_checkSource[] = "wnd";

namespace {

Desktop* desktop() { return Desktop::current(); }

bool isGone(const WndBase* wnd) { return wnd && wnd->isDestroyed(); }

const WndBase* notifySender(const LUMOMessage& msg)
{
    return msg.id == MSG_NOTIFY ? reinterpret_cast<const WndBase*>(msg.data) : nullptr;
}

}  // namespace

int queueMessage(const LUMOMessage& msg)
{
    Desktop* d = desktop();
    if (!d || isGone(msg.target) || isGone(notifySender(msg))) {
        std::free(msg.text);
        return -1;
    }
    d->loop().post(msg);
    return 0;
}

PaintDC::PaintDC(WndBase* wnd)
{
    Desktop& d = *desktop();
    Screen& screen = d.screen();
    const Region* painting = d.paintRegion(wnd);
    Region clip = painting ? *painting : Region(wnd->visibleScreenRect());
    // A paint draws all of its region: the region is marked changed once here, not again by every
    // fill and glyph.
    setup(&screen.frame(), Point{}, wnd->screenOrigin(), std::move(clip), screen, false, wnd->getFont());
    for (const Rect& part : region().rects()) screen.markChanged(part);
}

WndDC::WndDC(WndBase* wnd)
{
    Screen& screen = desktop()->screen();
    if (wnd)
        setup(&screen.frame(), Point{}, wnd->screenOrigin(), Region(wnd->visibleScreenRect()), screen, true,
              wnd->getFont());
    else
        setup(&screen.frame(), Point{}, Point{}, Region(screen.rect()), screen, true, nullptr);
}

WndBase::WndBase() : m_backColor(SysConf::getColor(SysConf::WINDOW)) {}

WndBase::~WndBase()
{
    // A window that was never created passes this check, since the layer does not own it yet.
    KIOSKER_CHECK(!m_created || m_deletedByLayer);
    if (m_created && !m_destroyed) {
        // Deleted while still on the screen (the runtime ends): taken off it first.
        Rect area = visibleScreenRect();
        for (WndBase* wnd : subtree()) wnd->m_destroyed = true;
        detach();
        if (Desktop* d = desktop()) d->invalidate(area);
    }
    // Again right before the deletion: nothing that names these windows may outlive them.
    forgetSubtree();
    std::vector<WndBase*> children;
    children.swap(m_children);
    for (WndBase* child : children) {
        child->m_parent = nullptr;
        // Marked destroyed, the child skips the detaching and invalidating in its own destructor,
        // and m_deletedByLayer lets it pass the check there. Its own children follow in the same
        // way.
        child->m_destroyed = true;
        child->m_deletedByLayer = true;
        delete child;
    }
}

int WndBase::create(WndBase* parent, const Rect& rect, unsigned style)
{
    if (m_created) return -1;
    // Set before the window joins its parent or the desktop, because isVisible and setFocus take a
    // window without it for one that does not exist.
    m_created = true;
    m_parent = parent;
    m_rect = rect;
    m_style = style;
    if (parent)
        parent->m_children.push_back(this);
    else
        desktop()->addTopLevel(this);
    if (isVisible()) invalidateRect();
    return 0;
}

int MainWndBase::create(const Rect& rect, unsigned style, int id)
{
    // Set first, because onActivate can already run inside WndBase::create and may ask for the id.
    m_id = id;
    return WndBase::create(nullptr, rect, style);
}

void WndBase::destroy()
{
    if (!m_created || m_destroyed) return;
    // Read before the flags are set: a destroyed window is not visible, so its area would come out
    // empty and nothing would be repainted.
    Rect area = visibleScreenRect();
    // Every window of the subtree hears of it before anything is taken apart.
    std::vector<WndBase*> windows = subtree();
    for (WndBase* wnd : windows) wnd->m_destroyed = true;
    // The tree is still linked here, so a handler can reach its parent and children, while the
    // flags set above already stop notifications among these windows.
    for (WndBase* wnd : windows) wnd->onDestroy();

    forgetSubtree();
    // Read before detach clears m_parent; afterwards a child would look like a top-level window
    // and be kept until the end.
    bool topLevel = !m_parent;
    detach();
    Desktop* d = desktop();
    d->invalidate(area);
    // Neither way deletes at once, because destroy may have been called from a handler of this
    // very window.
    if (topLevel && !m_autoDelete)
        d->keepUntilEnd(this);
    else
        d->deleteLater(this);
}

void WndBase::forgetSubtree()
{
    Desktop* d = desktop();
    if (!d) return;
    for (WndBase* wnd : subtree()) {
        d->loop().killTimers(wnd);
        d->loop().dropMessages(
            [wnd](const LUMOMessage& msg) { return msg.target == wnd || notifySender(msg) == wnd; });
        d->forget(wnd);
    }
}

// The vector serves as its own queue: size() is read anew on each turn, so children added at the
// end are visited later. A window with children A and B, where A has a child C, gives window, A,
// B, C. The result holds at least this window.
std::vector<WndBase*> WndBase::subtree()
{
    std::vector<WndBase*> windows{this};
    for (size_t i = 0; i < windows.size(); ++i)
        windows.insert(windows.end(), windows[i]->m_children.begin(), windows[i]->m_children.end());
    return windows;
}

void WndBase::detach()
{
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        // The order of the remaining siblings is kept; it is both their stacking order and the
        // order in which the arrow keys visit them.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_parent = nullptr;
    } else if (Desktop* d = desktop()) {
        d->removeTopLevel(this);
    }
}

bool WndBase::isVisible() const
{
    for (const WndBase* w = this; w; w = w->m_parent)
        if (!(w->m_style & WS_VISIBLE) || !w->m_created || w->m_destroyed) return false;
    return true;
}

Point WndBase::screenOrigin() const
{
    Point origin{m_rect.left, m_rect.top};
    for (const WndBase* p = m_parent; p; p = p->m_parent) {
        origin.x += p->m_rect.left;
        origin.y += p->m_rect.top;
    }
    return origin;
}

// Clips through the parents by recursion. A child 50 wide at left 90 in a top-level window that
// spans x 10 to 110 covers 100 to 150 on the screen, of which 100 to 110 is visible.
Rect WndBase::visibleScreenRect() const
{
    if (!isVisible()) return Rect();
    Point origin = screenOrigin();
    Rect visible(origin.x, origin.y, origin.x + m_rect.width(), origin.y + m_rect.height());
    if (m_parent) visible = visible.intersect(m_parent->visibleScreenRect());
    return visible;
}

void WndBase::showWindow(bool show)
{
    // Asking for the state that the window already has does nothing, so onShow hears of real
    // changes only.
    if (!m_created || m_destroyed || show == static_cast<bool>(m_style & WS_VISIBLE)) return;
    // invalidateRect marks nothing for a hidden window, so the area is marked before the visible
    // bit goes and, when showing, after it is set.
    if (!show) invalidateRect();
    m_style = show ? m_style | WS_VISIBLE : m_style & ~WS_VISIBLE;
    if (show) invalidateRect();
    onShow(show);
    desktop()->windowShown(this, show);
}

void WndBase::moveWindow(const Rect& rect)
{
    // Marked twice: the place the window leaves, then, with the new rectangle stored, the place it
    // takes.
    invalidateRect();
    m_rect = rect;
    invalidateRect();
    onMove(rect);
}

void WndBase::updateWindow()
{
    Desktop& d = *desktop();
    d.paint();
    d.screen().flush();
}

void WndBase::invalidateRect(const Rect* rect)
{
    Rect visible = visibleScreenRect();
    if (visible.isEmpty()) return;
    if (rect) {
        Rect part = *rect;
        clientToScreen(part);
        // Cuts the part to what is visible, so a caller may pass a rectangle that reaches beyond
        // the window.
        visible = visible.intersect(part);
    }
    desktop()->invalidate(visible);
}

void WndBase::scrollWindow(int dx, int dy, const Rect& rect)
{
    Rect area = rect;
    clientToScreen(area);
    area = area.intersect(visibleScreenRect());
    if (!area.isEmpty()) desktop()->scroll(this, area, dx, dy);
}

int WndBase::setTimer(int ms) { return m_destroyed ? 0 : desktop()->loop().addTimer(ms, this); }

int WndBase::killTimer(int id) { return desktop()->loop().killTimer(this, id); }

int WndBase::sendNotifyMsg(int code, int param)
{
    // The parent's handler runs inside this call, and its result is returned.
    if (!m_parent || m_destroyed || m_parent->m_destroyed) return -1;
    return m_parent->onNotify(this, code, param);
}

int WndBase::postNotifyMsg(int code, int param)
{
    if (!m_parent) return -1;
    // queueMessage refuses it when this window or the parent is destroyed.
    LUMOMessage msg;
    msg.target = m_parent;
    msg.id = MSG_NOTIFY;
    msg.param1 = code;
    msg.param2 = param;
    msg.data = reinterpret_cast<intptr_t>(this);
    return queueMessage(msg);
}

int WndBase::postMsg(int id, int param1, int param2)
{
    LUMOMessage msg;
    msg.target = this;
    msg.id = id;
    msg.param1 = param1;
    msg.param2 = param2;
    return queueMessage(msg);
}

int WndBase::redrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    WndBase* owner = m_parent ? m_parent : this;
    return owner->onDrawBackground(dc, rect, wnd ? wnd : this);
}

void WndBase::getClientRect(Rect& rect) const { rect = Rect(0, 0, m_rect.width(), m_rect.height()); }

void WndBase::wndToClient(Rect& rect) const { rect.offset(-m_rect.left, -m_rect.top); }

void WndBase::clientToScreen(Rect& rect) const
{
    Point origin = screenOrigin();
    rect.offset(origin.x, origin.y);
}

void WndBase::setFont(Font* font)
{
    m_font = font;
    onFontChanged();
    invalidateRect();
}

// The nearest font up the parent chain counts, so a window whose font is set to null goes back to
// the inherited one.
Font* WndBase::getFont() const
{
    for (const WndBase* w = this; w; w = w->m_parent)
        if (w->m_font) return w->m_font;
    return Font::defaultFont();
}

void WndBase::setFocus()
{
    if (m_created && !m_destroyed) desktop()->setFocus(this);
}

bool WndBase::canTakeFocus() const { return m_acceptsFocus && isStyle(WS_FOCUSABLE | WS_VISIBLE) && !m_destroyed; }

int WndBase::handleMessage(LUMOMessage& msg)
{
    switch (msg.id) {
    case MSG_KEYDOWN:
        return onKeydown(msg.param1, msg.param2);
    case MSG_KEYUP:
        return onKeyUp(msg.param1, msg.param2);
    case MSG_CHAR:
        return onChar(msg.param1);
    case MSG_COMMAND:
        return onCommand(msg);
    case MSG_POINTER: {
        // Pointer messages carry screen coordinates, both packed into param1. A press at (120, 50)
        // on a window with origin (100, 40) reaches the handler as (20, 10).
        Point origin = screenOrigin();
        return onMouseEvent(pointX(msg.param1) - origin.x, pointY(msg.param1) - origin.y,
                            static_cast<unsigned>(msg.param2));
    }
    case MSG_NOTIFY:
        return onNotify(reinterpret_cast<WndBase*>(msg.data), msg.param1, msg.param2);
    default:
        return 0;
    }
}

int WndBase::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    return onDrawBackground(dc, client, this);
}

int WndBase::onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    // The request climbs until it meets a window that is not transparent or has no parent, whose
    // colour then fills the rectangle. rect and wnd go along unchanged, since the drawing still
    // happens in the context of the window that asked.
    if (isStyle(WS_TRANSPARENT) && m_parent) return m_parent->onDrawBackground(dc, rect, wnd);
    dc.fillRect(rect, m_backColor);
    return 0;
}

int WndBase::onDestroy() { return 0; }
int WndBase::onShow(bool) { return 0; }
int WndBase::onMove(const Rect&) { return 0; }
int WndBase::onFocus(bool) { return 0; }
int WndBase::onKeyUp(int, int) { return 0; }
int WndBase::onMouseStatusChanged() { return 0; }
int WndBase::onFontChanged() { return 0; }
int WndBase::onTimer(int) { return 0; }
int WndBase::onNotify(WndBase*, int, int) { return 0; }
int WndBase::onChar(int) { return 0; }
int WndBase::onCommand(LUMOMessage&) { return 0; }
int WndBase::onScroll(int, int) { return 0; }

int WndBase::onKeydown(int key, int flags)
{
    switch (key) {
    case VK_Left:
    case VK_Right:
    case VK_Up:
    case VK_Down:
        // If no sibling takes the focus, the arrow goes on to the parent, which then tries among
        // its own siblings.
        if (onKeyChangeFocus(key) == 0) return 0;
        break;
    case VK_Select:
        if (m_parent) return postNotifyMsg(NOTIFY_CLICKED, 0);
        break;
    default:
        break;
    }
    // Passing up ends at the top-level window, where an unused key gives 0.
    return m_parent ? m_parent->onKeydown(key, flags) : 0;
}

int WndBase::onKeyChangeFocus(int key)
{
    // A top-level window gets the keys itself while nothing inside has the focus: the arrows then
    // reach its children, from the first one (VK_Right, VK_Down) or the last one. Otherwise the key
    // was handed on by the focused child, which had nowhere to go.
    if (!m_parent && m_focus && m_focus->isVisible()) return -1;
    const auto& row = m_parent ? m_parent->m_children : m_children;
    int count = static_cast<int>(row.size());
    int step = key == VK_Right || key == VK_Down ? 1 : -1;
    // With three children, VK_Right starts from -1 and tries child 0 first; VK_Left starts from 3
    // and tries child 2. A child starts from its own index instead, and the search stops at the
    // edge without wrapping round.
    int self = step > 0 ? -1 : count;  // a top-level window starts from the edge
    if (m_parent) self = static_cast<int>(std::find(row.begin(), row.end(), this) - row.begin());
    for (int i = self + step; i >= 0 && i < count; i += step)
        if (row[i]->canTakeFocus()) return row[i]->setFocus(), 0;
    return -1;
}

int WndBase::onMouseEvent(int x, int y, unsigned kind)
{
    Rect client;
    getClientRect(client);
    bool inside = client.ptInRect(x, y);
    unsigned before = m_status;
    bool clicked = false;
    switch (kind) {
    case MOUSE_PRESS:
        m_status |= WST_PRESSED | WST_CAPTURED;
        if (canTakeFocus()) setFocus();
        break;
    case MOUSE_MOVE:
        // The capture outlasts leaving the window, so the pressed look goes when the pointer moves
        // out and returns when it comes back. Moves without a capture change nothing.
        if (m_status & WST_CAPTURED) m_status = inside ? m_status | WST_PRESSED : m_status & ~WST_PRESSED;
        break;
    case MOUSE_RELEASE:
        // Worked out before the next statement clears the capture bit that it depends on.
        clicked = (m_status & WST_CAPTURED) && inside;
        m_status &= ~(WST_PRESSED | WST_CAPTURED);
        break;
    default:
        break;
    }
    if (m_status != before) onMouseStatusChanged();
    // Queued rather than sent, so the parent reacts after this handler has returned.
    if (clicked && m_parent) postNotifyMsg(NOTIFY_CLICKED, 0);
    return 0;
}

int MainWndBase::preprocessMouseEvent(int, int, unsigned) { return 0; }
int MainWndBase::onLangChanged() { return 0; }

int MainWndBase::onActivate(bool active)
{
    // A focused window that can still take the focus keeps it when its top-level window becomes
    // active again.
    if (!active || (m_focus && m_focus->canTakeFocus())) return 0;
    std::vector<WndBase*> windows = subtree();
    // Starts at the second entry because the first is this window itself. The breadth-first order
    // prefers a direct child to a deeper one.
    auto first = std::find_if(windows.begin() + 1, windows.end(), [](WndBase* w) { return w->canTakeFocus(); });
    if (first != windows.end()) (*first)->setFocus();
    return 0;
}
