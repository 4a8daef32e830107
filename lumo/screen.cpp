#include "lumo/screen.h"

#include "lumo/png_writer.h"

#include <cstring>

// The frame takes its size from m_backend, which must stay declared before m_frame; the parameter
// has been moved from by then.
Screen::Screen(std::unique_ptr<DisplayBackend> backend)
    : m_backend(std::move(backend)), m_frame(m_backend->width(), m_backend->height())
{
    markChanged(m_frame.rect());
}

void Screen::markChanged(const Rect& area) { m_changed.add(area.intersect(m_frame.rect())); }

void Screen::holdFillsFor(FillHolder& holder)
{
    if (m_fillHolder == &holder) return;
    writeHeldFills();
    m_fillHolder = &holder;
}

void Screen::releaseFills(const FillHolder& holder)
{
    if (m_fillHolder == &holder) m_fillHolder = nullptr;
}

void Screen::writeHeldFills() const
{
    if (m_fillHolder) m_fillHolder->writeHeldFills();
}

void Screen::moveArea(const Rect& area, int dx, int dy)
{
    writeHeldFills();
    Rect inside = area.intersect(m_frame.rect());
    Rect to = inside;
    to.offset(dx, dy);
    to = to.intersect(inside);
    if (to.isEmpty()) return;
    markChanged(to);
    // Whole rows move in the frame's table of rows, their pixels left where they are.
    if (dx == 0 && inside.left == 0 && inside.right == m_frame.width()) {
        m_frame.rotateRows(inside.top, inside.bottom, dy);
        return;
    }
    // Rows in the order that reads each source row before it is written over.
    const size_t bytes = static_cast<size_t>(to.width()) * sizeof(Color);
    if (dy > 0) {
        for (int y = to.bottom - 1; y >= to.top; --y) std::memmove(m_frame.row(y) + to.left, m_frame.row(y - dy) + to.left - dx, bytes);
    } else {
        for (int y = to.top; y < to.bottom; ++y) std::memmove(m_frame.row(y) + to.left, m_frame.row(y - dy) + to.left - dx, bytes);
    }
}

Rect Screen::cursorRect() const
{
    if (!m_cursorVisible || !m_cursorPicture) return Rect();
    return Rect(m_cursorPos.x, m_cursorPos.y, m_cursorPos.x + m_cursorPicture->width(),
                m_cursorPos.y + m_cursorPicture->height())
        .intersect(m_frame.rect());
}

Bitmap Screen::drawCursor()
{
    Rect area = cursorRect();
    Bitmap saved(area.width(), area.height());
    for (int y = area.top; y < area.bottom; ++y) {
        const Color* src = m_cursorPicture->row(y - m_cursorPos.y);
        const uint8_t* alpha = m_cursorPicture->hasAlpha() ? m_cursorPicture->alphaRow(y - m_cursorPos.y) : nullptr;
        Color* dst = m_frame.row(y);
        Color* keep = saved.row(y - area.top);
        for (int x = area.left; x < area.right; ++x) {
            // Saved even where the colour key leaves the pixel alone, since the restore copies
            // whole rows.
            keep[x - area.left] = dst[x];
            int sx = x - m_cursorPos.x;
            if (src[sx] == m_cursorKey) continue;
            dst[x] = alpha ? blend565(dst[x], src[sx], alpha[sx]) : src[sx];
        }
    }
    return saved;
}

void Screen::restoreUnderCursor(const Bitmap& saved)
{
    // Must be the same rectangle as in drawCursor(), so position, picture and visibility may not
    // change between the two calls.
    Rect area = cursorRect();
    for (int y = area.top; y < area.bottom; ++y) {
        const Color* keep = saved.row(y - area.top);
        std::copy(keep, keep + area.width(), m_frame.row(y) + area.left);
    }
}

void Screen::flush()
{
    if (m_changed.isEmpty()) return;
    writeHeldFills();
    Bitmap saved = drawCursor();
    for (const Rect& area : m_changed.rects()) m_backend->flush(m_frame, area);
    m_backend->endFrame();
    restoreUnderCursor(saved);
    m_changed.clear();
}

int Screen::snapshot(const char* path)
{
    writeHeldFills();
    Bitmap saved = drawCursor();
    int result = writePng(m_frame, path);
    restoreUnderCursor(saved);
    return result;
}

void Screen::setCursorPicture(const Bitmap* picture, Color colorKey)
{
    // Reads the size of the old picture if the cursor is visible, so that picture must still exist
    // here.
    markChanged(cursorRect());
    m_cursorPicture = picture;
    m_cursorKey = colorKey;
    markChanged(cursorRect());
}

void Screen::takeCursorPicture(std::unique_ptr<Bitmap> picture, Color colorKey)
{
    // Comes before the assignment below, which frees the previously owned picture while this call
    // may still need its size.
    setCursorPicture(picture.get(), colorKey);
    m_ownedCursor = std::move(picture);
}

void Screen::setCursorPos(int x, int y)
{
    markChanged(cursorRect());
    m_cursorPos = Point{x, y};
    markChanged(cursorRect());
}

void Screen::setCursorVisible(bool visible)
{
    markChanged(cursorRect());
    m_cursorVisible = visible;
    markChanged(cursorRect());
}

std::unique_ptr<Bitmap> Screen::takeScratch(int width, int height)
{
    for (auto it = m_scratch.begin(); it != m_scratch.end(); ++it) {
        // Only an exact match is reused, so the caller gets a surface of precisely the size asked
        // for.
        if ((*it)->width() == width && (*it)->height() == height) {
            std::unique_ptr<Bitmap> surface = std::move(*it);
            m_scratch.erase(it);
            return surface;
        }
    }
    return std::make_unique<Bitmap>(width, height);
}

void Screen::returnScratch(std::unique_ptr<Bitmap> surface)
{
    constexpr size_t kKept = 4;
    // The surface returned longest ago makes room, so sizes no longer in use drop out.
    if (m_scratch.size() == kKept) m_scratch.erase(m_scratch.begin());
    m_scratch.push_back(std::move(surface));
}
