// The screen: one RGB565 frame that every window draws into, the changed area that the next flush
// shows on the display, and the cursor sprite that is laid over the frame when it is shown.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/display/backend.h"
#include "lumo/fill_holder.h"
#include "lumo/region.h"

#include <memory>
#include <vector>

class Screen {
public:
    explicit Screen(std::unique_ptr<DisplayBackend> backend);

    // The frame, with every fill that a context holds back written.
    Bitmap& frame()
    {
        writeHeldFills();
        return m_frame;
    }
    const Bitmap& frame() const
    {
        writeHeldFills();
        return m_frame;
    }
    Rect rect() const { return m_frame.rect(); }

    // One context at a time holds fills back on the frame (dc.h): `holder` takes the turn, and
    // the fills of the one before it are written. The frame reached in any other way (frame(), a
    // move, a flush, a snapshot) has them written first.
    void holdFillsFor(FillHolder& holder);
    // `holder` ends, its fills written.
    void releaseFills(const FillHolder& holder);
    const FillHolder* fillHolder() const { return m_fillHolder; }

    // Pixels of the frame in `area` changed and must reach the display.
    void markChanged(const Rect& area);
    // Moves the pixels inside `area` by (dx, dy): those that would leave the area are dropped. The
    // part that nothing moves onto is left with pixels of the area that it is to be repainted over
    // (a move of the frame's whole width rotates its rows, see Bitmap::rotateRows).
    void moveArea(const Rect& area, int dx, int dy);
    bool hasChanges() const { return !m_changed.isEmpty(); }
    // Shows the changed area, with the cursor on top: each changed rectangle is written, then the
    // backend's end of frame, once. Nothing at all when nothing changed.
    void flush();
    // Writes the screen as the display shows it (cursor included) to a PNG file; 0 or -1.
    int snapshot(const char* path);

    // Off-screen surfaces for MemDCs, kept for reuse: a window repainted again and again (a scroll
    // animation) then costs no allocation. The content of a surface taken is undefined.
    std::unique_ptr<Bitmap> takeScratch(int width, int height);
    void returnScratch(std::unique_ptr<Bitmap> surface);

    // The cursor sprite. The picture is not owned unless given with takeCursorPicture().
    void setCursorPicture(const Bitmap* picture, Color colorKey);
    void takeCursorPicture(std::unique_ptr<Bitmap> picture, Color colorKey);
    void setCursorPos(int x, int y);
    void setCursorVisible(bool visible);
    Point cursorPos() const { return m_cursorPos; }
    bool cursorVisible() const { return m_cursorVisible; }
    const Bitmap* cursorPicture() const { return m_cursorPicture; }
    Color cursorColorKey() const { return m_cursorKey; }

private:
    void writeHeldFills() const;
    Rect cursorRect() const;
    // Lays the cursor over the frame and returns what it covered, for restoreUnderCursor().
    Bitmap drawCursor();
    void restoreUnderCursor(const Bitmap& saved);

    std::unique_ptr<DisplayBackend> m_backend;
    FillHolder* m_fillHolder = nullptr;
    std::vector<std::unique_ptr<Bitmap>> m_scratch;
    Bitmap m_frame;
    Region m_changed;
    std::unique_ptr<Bitmap> m_ownedCursor;
    const Bitmap* m_cursorPicture = nullptr;
    Color m_cursorKey = 0;
    Point m_cursorPos;
    bool m_cursorVisible = false;
};
