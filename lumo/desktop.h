// The window manager: the stack of top-level windows, activation, focus, pointer capture, the
// invalid area and the paint pass, and the deletion of windows, which follows the ownership rule
// written in wnd.h. Windows reach the screen they draw on and the loop that serves them (their
// messages, their timers) through the desktop; there is one, made by the runtime (GuiRT).
#pragma once

#include "lumo/region.h"

#include <vector>

class MsgLoop;
class Screen;
class WndBase;

class Desktop {
public:
    Desktop(Screen& screen, MsgLoop& loop);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The desktop of the running runtime; null before it is up and after it has ended.
    static Desktop* current();
    Screen& screen() { return m_screen; }
    MsgLoop& loop() { return m_loop; }

    void addTopLevel(WndBase* wnd);
    void removeTopLevel(WndBase* wnd);
    void windowShown(WndBase* wnd, bool shown);
    // The topmost visible top-level window, which is the active one.
    WndBase* topWindow() const { return m_active; }
    // The window with this id: top-level windows from the top down, each before its children.
    WndBase* findById(int id) const;
    // Whether `wnd` is one of the windows on the desktop (created, not destroyed). Compares
    // addresses only: `wnd` may point to a window already deleted.
    bool contains(const WndBase* wnd) const;

    void setFocus(WndBase* wnd);
    // Where keys go: the focused window of the active top-level window (or the window itself);
    // null when the active window takes no keyboard (neither WS_KEYBOARD nor WS_TOPMOST).
    WndBase* keyTarget() const;
    // Where a pointer event at (x, y) goes: the window that captured the pointer, else the topmost
    // visible window under the point, which captures it on a press; a point beyond the screen (raw
    // touch coordinates) goes to the active window. Null when there is none or its top-level window
    // consumed the event in preprocessMouseEvent.
    WndBase* pointerTarget(int x, int y, unsigned kind);

    void invalidate(const Rect& screenRect);
    bool hasInvalid() const { return !m_invalid.isEmpty(); }
    // Repaints the invalid area: every visible window over it, bottom to top, parents before
    // children, each clipped to its part of the area. An opaque top-level window (one without
    // WS_TRANSPARENT) paints all of its rectangle, so the windows under it are not painted there;
    // nor is a parent under a child that paints all of its rectangle (setPaintsAll).
    void paint();
    // Moves what `wnd` shows in `area` (screen coordinates, inside the window's visible part) by
    // (dx, dy): the pixels that stay inside the area move on the screen, the invalid parts of the
    // area move with them, and what the move uncovers becomes invalid. Where another window may
    // paint over the area, nothing moves and the whole area becomes invalid.
    void scroll(const WndBase* wnd, const Rect& area, int dx, int dy);
    // The area `wnd` repaints now, while its onPaint runs; null otherwise.
    const Region* paintRegion(const WndBase* wnd) const { return wnd == m_painting ? m_paintingRegion : nullptr; }

    // Drops every reference to a window that goes away.
    void forget(WndBase* wnd);
    // A destroyed window, deleted by deletePending().
    void deleteLater(WndBase* wnd);
    // A destroyed top-level window that is not auto-delete, deleted by deleteAll().
    void keepUntilEnd(WndBase* wnd);
    // Deletes the destroyed windows; called when no handler is running.
    void deletePending();
    // Deletes every window, those still on the screen included: the runtime ends with them.
    void deleteAll();

private:
    static void deleteByLayer(WndBase* wnd);
    void updateActive();
    void paintTree(WndBase* wnd, const Region& invalid);
    // Whether a window painted after `wnd` (its children, the later siblings of it and of its
    // ancestors, the top-level windows above its own) lies over `area`.
    bool isOverlapped(const WndBase* wnd, const Rect& area) const;
    WndBase* hit(WndBase* wnd, int x, int y) const;

    Screen& m_screen;
    MsgLoop& m_loop;
    std::vector<WndBase*> m_topLevels;  // bottom to top
    WndBase* m_active = nullptr;
    WndBase* m_capture = nullptr;
    Region m_invalid;
    const WndBase* m_painting = nullptr;
    const Region* m_paintingRegion = nullptr;
    std::vector<WndBase*> m_pendingDelete;
    std::vector<WndBase*> m_keptUntilEnd;
};
