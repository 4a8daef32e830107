// Windows: a tree of top-level windows (MainWndBase, stacked, the newest on top and active) with
// their child windows. A window's rectangle is in its parent's client coordinates (screen
// coordinates for a top-level window); its client area is the whole window, (0, 0, w, h).
//
// Ownership, the one rule for every window: a window is created with new, and create() hands it to
// the layer, which owns it from then on; code never deletes a created window. The layer deletes it
// once no handler of it is running:
//   - a child window with its parent, or after its own destroy();
//   - an auto-delete top-level window (setAutoDelete) after its destroy();
//   - every other top-level window when the runtime ends, destroyed or not (destroy() only takes it
//     off the screen), so that a program's main window, which is never closed, needs no delete.
// A destroyed window receives nothing more: messages posted to it, notifications from or to it and
// its timers are refused, and whatever was queued for it is dropped on destroy() and again right
// before the window is deleted.
#pragma once

#include "lumo/dc.h"
#include "lumo/geometry.h"
#include "lumo/message.h"
#include "lumo/msgloop.h"

#include <vector>

class Font;

// Style bits. Widgets define further bits of their own.
enum WindowStyle : unsigned {
    WS_KEYBOARD = 0x1,     // a top-level window that takes the keyboard when active
    WS_FOCUSABLE = 0x2,    // can take the focus
    WS_VISIBLE = 0x4,
    WS_DISABLED = 0x10,
    // The background is the parent's (drawn through redrawBackground). A top-level window without it
    // is opaque: it paints every pixel of its rectangle, and what lies under it is not painted.
    WS_TRANSPARENT = 0x40,
    WS_TOPMOST = 0x100,     // stays above the normal top-level windows and, when active, takes the keyboard
};

// Status bits.
enum WindowStatus : unsigned {
    WST_FOCUS = 0x2,
    WST_PRESSED = 0x10,   // the pointer went down on the window and is over it
    WST_CAPTURED = 0x20,  // the window has the pointer until it is released
};

class WndBase : public TimerTarget {
public:
    WndBase();
    virtual ~WndBase();
    WndBase(const WndBase&) = delete;
    WndBase& operator=(const WndBase&) = delete;

    // Dispatches a message to the handlers below; key, character, command, pointer and posted
    // notification messages have handlers, others are ignored.
    virtual int handleMessage(LUMOMessage& msg);
    // Paints the window. The default draws the background.
    virtual int onPaint();
    // Draws the background of `wnd` (this window or a transparent child of it) under `rect`, in the
    // coordinates of the context `dc`. The default hands a transparent window's request on to its
    // parent and fills with the window's background colour otherwise.
    virtual int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd);
    virtual int onDestroy();
    virtual int onShow(bool show);
    virtual int onMove(const Rect& rect);
    virtual int onFocus(bool gained);
    // The default moves the focus between sibling windows with the arrow keys, turns VK_Select into
    // a click notification to the parent, and hands other keys to the parent.
    virtual int onKeydown(int key, int flags);
    virtual int onKeyUp(int key, int flags);
    // Client coordinates. The default keeps the status bits, takes the focus on a press and, on a
    // release inside the window that took the press, notifies the parent with NOTIFY_CLICKED.
    virtual int onMouseEvent(int x, int y, unsigned kind);
    virtual int onMouseStatusChanged();
    virtual int onFontChanged();
    // Moves the focus to the next (VK_Right, VK_Down) or previous (VK_Left, VK_Up) focusable
    // sibling; 0 when it moved, -1 when there is none that way. A top-level window (the key target
    // while nothing inside has the focus) moves it to its first or last focusable child.
    virtual int onKeyChangeFocus(int key);
    int onTimer(int id) override;
    virtual int onNotify(WndBase* from, int code, int param);
    virtual int onChar(int ch);
    virtual int onCommand(LUMOMessage& msg);
    // Called when the window's scroll position changes (bar 0: vertical).
    virtual int onScroll(int bar, int pos);

    // Makes the window a child of `parent` (null: a top-level window). 0, or -1 when the window
    // already exists.
    int create(WndBase* parent, const Rect& rect, unsigned style);
    // Hides and removes the window and its children at once; see the ownership rule above.
    void destroy();
    void showWindow(bool show);
    void moveWindow(const Rect& rect);
    // Repaints everything that is invalid now, without waiting for the loop.
    void updateWindow();
    // Marks a part of the window (client coordinates; null: all of it) for repainting.
    void invalidateRect(const Rect* rect = nullptr);
    // Moves what the window shows in `rect` (client coordinates) by (dx, dy) and marks for
    // repainting what the move uncovers; the rest is not repainted. Where another window lies over
    // the rectangle, the whole of it is marked instead.
    void scrollWindow(int dx, int dy, const Rect& rect);

    // onTimer(id) every `ms` milliseconds until killTimer(id); 0 (no timer) for a destroyed window.
    int setTimer(int ms);
    int killTimer(int id);

    // The parent's onNotify(this, code, param): at once, or queued. -1 without a parent, or when
    // this window or its parent is destroyed.
    int sendNotifyMsg(int code, int param);
    int postNotifyMsg(int code, int param);
    // Queues a message for this window; -1 when it is destroyed.
    int postMsg(int id, int param1 = 0, int param2 = 0);

    // Draws the background under `rect` (client coordinates of `dc`) as the parent shows it; `wnd`
    // (null: this window) is the window whose background it is. A top-level window asks itself.
    int redrawBackground(DC& dc, const Rect& rect, WndBase* wnd);

    void getClientRect(Rect& rect) const;
    // From the parent's client coordinates (where the window's rectangle lives) to this window's.
    void wndToClient(Rect& rect) const;
    void clientToScreen(Rect& rect) const;

    void setFont(Font* font);
    Font* getFont() const;
    void setFocus();

    // True when all the given bits are set.
    bool isStyle(unsigned bits) const { return (m_style & bits) == bits; }
    bool isStatus(unsigned bits) const { return (m_status & bits) == bits; }

    int getId() const { return m_id; }
    WndBase* getParent() const { return m_parent; }
    const Rect& windowRect() const { return m_rect; }
    bool isVisible() const;  // shown, and so are all its ancestors
    bool isTopLevel() const { return m_created && !m_parent; }
    bool isDestroyed() const { return m_destroyed; }
    Point screenOrigin() const;
    // The window's visible part of the screen, clipped by its ancestors; empty when hidden.
    Rect visibleScreenRect() const;

protected:
    // Whether the window may take the focus (static widgets such as labels never do).
    void setAcceptsFocus(bool accepts) { m_acceptsFocus = accepts; }
    // Whether the window's onPaint draws every pixel of its rectangle (a list that draws its own
    // background): its parent is then not painted under it.
    void setPaintsAll(bool paintsAll) { m_paintsAll = paintsAll; }
    void setBackgroundColor(unsigned short color) { m_backColor = color; }
    unsigned short backgroundColor() const { return m_backColor; }

private:
    friend class Desktop;
    friend class MainWndBase;

    bool canTakeFocus() const;
    // This window and all below it, breadth first: each window before its children.
    std::vector<WndBase*> subtree();
    void detach();
    // Drops the timers, queued messages and desktop references of the window and those below it.
    void forgetSubtree();

    WndBase* m_parent = nullptr;
    std::vector<WndBase*> m_children;  // bottom to top
    Rect m_rect;
    unsigned m_style = 0;
    unsigned m_status = 0;
    int m_id = 0;
    Font* m_font = nullptr;
    unsigned short m_backColor;
    bool m_acceptsFocus = true;
    bool m_paintsAll = false;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_autoDelete = false;
    bool m_deletedByLayer = false;  // the ownership rule's check: set right before the layer deletes
    WndBase* m_focus = nullptr;  // top-level windows: the focused window inside
};

// Queues a copy of the message on the loop, taking over its text; 0. Refused (-1, its text freed)
// before the runtime is up, and for a destroyed window or a notification from one: it could only
// reach freed memory.
int queueMessage(const LUMOMessage& msg);

// Paints a window from its onPaint: clipped to the part being repainted. It draws straight into the
// screen's frame, which is itself off screen: the display sees it only at the flush that follows the
// paint pass, so even a window repainted often (a scrolling list) never shows half a picture, and a
// copy through a MemDC would cost a whole frame on every paint and show nothing more.
class PaintDC : public DC {
public:
    explicit PaintDC(WndBase* wnd);
};

// Draws on a window at any time (clipped to its visible part), or on the whole screen (null).
class WndDC : public DC {
public:
    explicit WndDC(WndBase* wnd);
};

class MainWndBase : public WndBase {
public:
    // A top-level window over `rect` (screen coordinates) with the given id. 0, or -1 when the
    // window already exists. A window created visible (WS_VISIBLE) and on top becomes the active
    // one inside create: its onActivate(true) runs before create returns, so before the caller has
    // made its children. One created hidden is activated by showWindow(true).
    int create(const Rect& rect, unsigned style, int id);
    // The layer deletes the window once it is destroyed.
    void setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }

    // Sees pointer events (screen coordinates) meant for this window or its children first; a
    // non-zero result consumes the event.
    virtual int preprocessMouseEvent(int x, int y, unsigned kind);
    virtual int onLangChanged();
    // The window became the active (topmost) one, or stopped being it. The default gives the focus
    // to the first focusable child when nothing inside has it.
    virtual int onActivate(bool active);
};
