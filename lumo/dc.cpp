/*
 * Turns drawing calls in client coordinates into pixels: a shape is moved to screen coordinates,
 * cut by the clip region, and shifted by the surface origin just before pixels are touched. Large
 * fills on the screen's frame wait in a short list, so a drawing that reads or writes pixels must
 * first have the fills under it written, or they would later cover it. Text copies whole lines
 * already inked over a plain background where it can and falls back to single glyphs. A context
 * draws nothing until setup has run; MemDC::create does that for off-screen ones.
 */
#include "lumo/dc.h"

#include "lumo/glyph_ink.h"
#include "lumo/screen.h"
#include "lumo/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

void DC::setup(Bitmap* surface, Point surfaceOrigin, Point origin, Region clip, Screen& screen, bool marksChanges,
               Font* font)
{
    m_surface = surface;
    m_surfaceOrigin = surfaceOrigin;
    m_origin = origin;
    m_clip = std::move(clip);
    // The region is cut to the surface here, so the row and pointer arithmetic in the drawing
    // methods needs no bounds checks of its own.
    m_clip.intersect(Rect(surfaceOrigin.x, surfaceOrigin.y, surfaceOrigin.x + surface->width(),
                          surfaceOrigin.y + surface->height()));
    m_screen = &screen;
    m_marksChanges = marksChanges;
    m_holdsFills = surface == &screen.frame();
    m_font = font ? font : Font::defaultFont();
}

DC::~DC()
{
    // The flag stays false for a MemDC and for a context never set up, so a null m_screen is not
    // followed here.
    if (!m_holdsFills) return;
    writeHeldFills();
    m_screen->releaseFills(*this);
}

Bitmap* DC::getBitmap() { return m_holdsFills ? &m_screen->frame() : m_surface; }

Color DC::setTextColor(Color color) { return std::exchange(m_textColor, color); }
Color DC::setPenColor(Color color) { return std::exchange(m_penColor, color); }

Font* DC::selectFont(Font* font)
{
    Font* previous = m_font;
    // Null leaves the selected font in place, so selectFont(nullptr) just asks for it.
    if (font) m_font = font;
    return previous;
}

Rect DC::toScreen(const Rect& client) const
{
    Rect r = client;
    r.offset(m_origin.x, m_origin.y);
    return r;
}

template <class Fn>
void DC::forEachPart(const Rect& area, Fn fn)
{
    if (!m_surface || area.isEmpty()) return;
    for (const Rect& clip : m_clip.rects()) {
        Rect part = area.intersect(clip);
        if (part.isEmpty()) continue;
        fn(part);
        // For a fill that is held, the mark comes before its pixels are written.
        if (m_marksChanges) m_screen->markChanged(part);
    }
}

template <class Fn>
void DC::forEachClipped(const Rect& area, Fn fn)
{
    if (!m_surface || area.isEmpty()) return;
    writeHeldFillsUnder(area);
    forEachPart(area, fn);
}

void DC::writeHeldFillsUnder(const Rect& area)
{
    if (!m_holdsFills) return;
    // Fills of another holder are older than this drawing, so they must reach the frame before it.
    if (m_screen->fillHolder() != this) {
        m_screen->holdFillsFor(*this);  // another context's fills on the frame are written
    } else if (m_heldCount) {
        Rect onSurface = area;
        onSurface.offset(-m_surfaceOrigin.x, -m_surfaceOrigin.y);
        writeHeldFills(onSurface);
    }
}

void DC::fillRect(const Rect& rect, Color color)
{
    forEachPart(toScreen(rect), [&](const Rect& r) {
        Rect onSurface = r;
        onSurface.offset(-m_surfaceOrigin.x, -m_surfaceOrigin.y);
        // A thin fill (a line, a frame) is written at once: held, it would cut the fills held
        // under it into pieces, and it is cheap to write twice.
        if (m_holdsFills && onSurface.width() >= kMinHeldSide && onSurface.height() >= kMinHeldSide) {
            holdFill(onSurface, color);
            return;
        }
        // Without this, a fill held under the thin one would be written later and cover it.
        writeHeldFillsUnder(r);
        m_surface->fill(onSurface, color);
    });
}

void DC::holdFill(const Rect& onSurface, Color color)
{
    m_screen->holdFillsFor(*this);
    for (size_t i = 0; i < m_heldCount;) {
        // A copy, not a reference: slot i is overwritten below while the old area is still needed
        // for the bands.
        const HeldFill held = m_heldFills[i];
        const Rect common = held.area.intersect(onSurface);
        if (common.isEmpty()) {
            ++i;
            continue;
        }
        // Only its parts outside the new fill would ever show: up to four bands, which do not meet
        // the new fill, so the ones put at the end are passed over.
        if (m_heldCount + 3 > kMaxHeldFills) {
            // Cutting takes one fill away and adds up to four, a net gain of three. Once the list
            // is written there is nothing left to cut, so the loop ends.
            writeHeldFills();
            break;
        }
        // The last fill moves into the freed slot and i stays, so that fill is looked at next.
        // With (0, 0, 100, 100) held and (20, 30, 60, 50) new, the bands are (0, 0, 100, 30), (0,
        // 50, 100, 100), (0, 30, 20, 50) and (60, 30, 100, 50).
        m_heldFills[i] = m_heldFills[--m_heldCount];
        const Rect& a = held.area;
        const Rect bands[] = {Rect(a.left, a.top, a.right, common.top), Rect(a.left, common.bottom, a.right, a.bottom),
                              Rect(a.left, common.top, common.left, common.bottom),
                              Rect(common.right, common.top, a.right, common.bottom)};
        for (const Rect& band : bands)
            if (!band.isEmpty()) m_heldFills[m_heldCount++] = HeldFill{band, held.color};
    }
    // The loop can end with 32 fills held and none of them cut, which leaves no slot for the new
    // one.
    if (m_heldCount == kMaxHeldFills) writeHeldFills();
    m_heldFills[m_heldCount++] = HeldFill{onSurface, color};
}

std::optional<Color> DC::heldFillUnder(const Rect& area) const
{
    // One fill has to contain the whole area: two that share it give no answer, even in the same
    // colour, and drawInkedLine then looks at the pixels.
    if (m_screen->fillHolder() != this) return std::nullopt;
    Rect onSurface = area;
    onSurface.offset(-m_surfaceOrigin.x, -m_surfaceOrigin.y);
    for (size_t i = 0; i < m_heldCount; ++i)
        if (m_heldFills[i].area.contains(onSurface)) return m_heldFills[i].color;
    return std::nullopt;
}

// A fill that meets the area is written whole, not just the common part. Held fills do not
// overlap, so their order is free and the last one can take the place of the one written.
void DC::writeHeldFills(const Rect& onSurface)
{
    for (size_t i = 0; i < m_heldCount;) {
        const HeldFill& held = m_heldFills[i];
        if (!held.area.intersects(onSurface)) {
            ++i;
            continue;
        }
        m_surface->fill(held.area, held.color);
        m_heldFills[i] = m_heldFills[--m_heldCount];
    }
}

void DC::writeHeldFills()
{
    for (size_t i = 0; i < m_heldCount; ++i) m_surface->fill(m_heldFills[i].area, m_heldFills[i].color);
    m_heldCount = 0;
}

// Both ends belong to the line while a Rect stops before its right and bottom, hence the + 1:
// drawHLine(7, 3, 5) fills x 3 to 7. At one pixel high it is below kMinHeldSide and is not held.
void DC::drawHLine(int x1, int x2, int y) { fillRect(Rect(std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1), m_penColor); }

void DC::drawVLine(int y1, int y2, int x) { fillRect(Rect(x, std::min(y1, y2), x + 1, std::max(y1, y2) + 1), m_penColor); }

void DC::drawRect(const Rect& rect)
{
    if (rect.isEmpty()) return;
    drawHLine(rect.left, rect.right - 1, rect.top);
    drawHLine(rect.left, rect.right - 1, rect.bottom - 1);
    drawVLine(rect.top, rect.bottom - 1, rect.left);
    drawVLine(rect.top, rect.bottom - 1, rect.right - 1);
}

void DC::drawLine(int x1, int y1, int x2, int y2)
{
    // These two exits also keep dx and dy from being 0 below, where they are divisors.
    if (x1 == x2) return drawVLine(y1, y2, x1);
    if (y1 == y2) return drawHLine(x1, x2, y1);
    // Bresenham's line, drawn as the runs of pixels it makes along its longer axis. The doubled
    // error moves by the shorter side at each step along the run and the run ends where it crosses
    // the longer side, so each run's length is worked out at once instead of walked pixel by pixel.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx - dy;
    if (dx >= dy) {
        for (int x = x1, y = y1;; y += sy) {
            // Adding 2 * dy - 1 rounds the division up. From (0, 0) to (5, 2), dx is 5, dy 2 and
            // error 3: more is (6 - 5 + 4 - 1) / 4 = 1, so row 0 gets x 0 to 1. error becomes 3 +
            // 5 - 4 = 4, and the runs 2 to 3 and 4 to 5 follow.
            const int more = 2 * error > dx ? (2 * error - dx + 2 * dy - 1) / (2 * dy) : 0;
            // The last run is cut at x2; without that it could step past the end and the test for
            // x2 would miss it.
            const int last = x + sx * std::min(more, std::abs(x2 - x));
            drawHLine(x, last, y);
            if (last == x2) return;
            error += dx - dy * (more + 1);
            x = last + sx;
        }
    }
    // The steep case is the same with the axes swapped. error starts below zero here, so the
    // comparison and its signs are turned round.
    for (int x = x1, y = y1;; x += sx) {
        const int more = 2 * error < -dy ? (-dy - 2 * error + 2 * dx - 1) / (2 * dx) : 0;
        const int last = y + sy * std::min(more, std::abs(y2 - y));
        drawVLine(y, last, x);
        if (last == y2) return;
        error += dx * (more + 1) - dy;
        y = last + sy;
    }
}

void DC::drawBitmap(int x, int y, const Bitmap* bitmap, const Rect* source, const Color* colorKey)
{
    if (!bitmap) return;
    Rect from = source ? source->intersect(bitmap->rect()) : bitmap->rect();
    if (from.isEmpty()) return;
    // Where the source lands, in screen coordinates.
    Rect to(x, y, x + from.width(), y + from.height());
    to = toScreen(to);
    // With from.left 10 landing at screen x 50, shiftX is -40 and screen x 53 reads bitmap column
    // 13.
    int shiftX = from.left - to.left;  // screen x + shiftX = bitmap x
    int shiftY = from.top - to.top;
    // Blending reads the surface and a colour key leaves some of its pixels showing, so the fills
    // held there have to be written first, which forEachClipped does.
    forEachClipped(to, [&](const Rect& r) {
        for (int sy = r.top; sy < r.bottom; ++sy) {
            const Color* src = bitmap->row(sy + shiftY) + r.left + shiftX;
            Color* dst = m_surface->row(sy - m_surfaceOrigin.y) + r.left - m_surfaceOrigin.x;
            int count = r.width();
            if (bitmap->hasAlpha()) {
                const uint8_t* alpha = bitmap->alphaRow(sy + shiftY) + r.left + shiftX;
                for (int i = 0; i < count; ++i)
                    if (!colorKey || src[i] != *colorKey) dst[i] = blend565(dst[i], src[i], alpha[i]);
            } else if (colorKey) {
                for (int i = 0; i < count; ++i)
                    if (src[i] != *colorKey) dst[i] = src[i];
            } else {
                std::memcpy(dst, src, count * sizeof(Color));
            }
        }
    });
}

Size DC::getTextExtend(const char* text, int length)
{
    if (!text) return Size{0, m_font->lineHeight()};
    const char* end = text + (length < 0 ? std::strlen(text) : static_cast<size_t>(length));
    return Size{text::measure(*m_font, text, end), m_font->lineHeight()};
}

void DC::drawGlyph(const Glyph& glyph, int penX, int baseline, const Rect& bounds)
{
    const Rect box = glyph.boxAt(penX, baseline);
    // The plain forEachPart is enough, as drawText has already written the fills held under the
    // line.
    forEachPart(box.intersect(bounds), [&](const Rect& r) {
        Rect boxOnSurface = box, part = r;
        boxOnSurface.offset(-m_surfaceOrigin.x, -m_surfaceOrigin.y);
        part.offset(-m_surfaceOrigin.x, -m_surfaceOrigin.y);
        glyphink::drawGlyph(*m_surface, glyph, boxOnSurface, part, m_textColor);
    });
}

bool DC::drawInkedLine(const text::Line& line, const Rect& area, int penX, int baseline, const Rect& visible,
                       std::optional<Color> background)
{
    if (!m_surface) return true;  // nothing to draw on
    // Kept lines are inked over one plain background: every part to draw must be plain in it. The
    // caller saw to it that some part of `visible` lies inside the clip.
    const bool known = background.has_value();
    bool plain = true;
    forEachPart(visible, [&](const Rect& r) {
        // known is fixed before the loop because background takes its value from the first pixel
        // read: testing background here instead would end the check after one row.
        for (int y = r.top; !known && plain && y < r.bottom; ++y) {
            const Color* row = m_surface->row(y - m_surfaceOrigin.y) + (r.left - m_surfaceOrigin.x);
            if (!background) background = row[0];
            plain = glyphink::isPlain(row, r.width(), *background);
        }
    });
    if (!plain) return false;
    // Static, so a line inked for one context can be found again by a later one.
    static glyphink::InkedLines s_lines;
    const glyphink::InkedLine* inked = s_lines.find(*m_font, line.begin, line.end, area, m_textColor, *background);
    if (!inked) return false;
    forEachPart(visible, [&](const Rect& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            // The inked picture starts at the top-left of area, which is relative to the pen: with
            // baseline 100 and area.top -12, screen row 88 is its row 0.
            const Color* from = inked->pixels.row(y - baseline - area.top) + (r.left - penX - area.left);
            Color* to = m_surface->row(y - m_surfaceOrigin.y) + (r.left - m_surfaceOrigin.x);
            std::memcpy(to, from, r.width() * sizeof(Color));
        }
    });
    return true;
}

void DC::drawText(const Rect& rect, const char* textUtf8, unsigned align, int length)
{
    if (!textUtf8 || rect.isEmpty()) return;
    // Text is clipped to its rectangle: one wholly outside the region draws nothing.
    const Rect bounds = toScreen(rect);
    if (m_clip.contains(bounds) == Region::None) return;
    const char* end = textUtf8 + (length < 0 ? std::strlen(textUtf8) : static_cast<size_t>(length));
    bool wrap = align & (DT_WRAP | DT_WORDBREAK);
    std::vector<text::Line> lines = text::layout(*m_font, textUtf8, end, rect.width(), wrap);

    int lineHeight = m_font->lineHeight();
    int blockHeight = lineHeight * static_cast<int>(lines.size());
    int y = rect.top;
    // DT_BOTTOM wins over DT_VCENTER, as DT_RIGHT does over DT_CENTER below. Two lines of 12
    // centred in rows 10 to 40 start at 10 + (30 - 24) / 2 = 13. A block taller than the rectangle
    // starts above it and is cut by bounds.
    if (align & DT_BOTTOM)
        y = rect.bottom - blockHeight;
    else if (align & DT_VCENTER)
        y = rect.top + (rect.height() - blockHeight) / 2;

    for (const text::Line& line : lines) {
        int x = rect.left;
        if (align & DT_RIGHT)
            x = rect.right - line.width;
        else if (align & DT_CENTER)
            x = rect.left + (rect.width() - line.width) / 2;
        const int penX = x + m_origin.x;
        const int baseline = y + m_origin.y + m_font->ascent();
        // Moved on before the continue statements below, so that a skipped line still takes up its
        // height.
        y += lineHeight;
        // The union of the glyphs' boxes, relative to the pen's start on the baseline.
        Rect area;
        const bool drawable = text::forEachGlyph(*m_font, line.begin, line.end,
                                                 [&](const Glyph& glyph, int advance) { area |= glyph.boxAt(advance, 0); });
        if (!drawable) return;  // no font to draw with
        Rect visible = area;
        visible.offset(penX, baseline);
        visible = visible.intersect(bounds);
        if (m_clip.contains(visible) == Region::None) continue;
        // The fills held under the line are written once for all of it; one held under all of it
        // is the plain background it lies on.
        const std::optional<Color> background = heldFillUnder(visible);
        // This has to come after heldFillUnder(): writing a fill takes it off the list, and its
        // colour could no longer be looked up.
        writeHeldFillsUnder(visible);
        if (drawInkedLine(line, area, penX, baseline, visible, background)) continue;
        text::forEachGlyph(*m_font, line.begin, line.end,
                           [&](const Glyph& glyph, int advance) { drawGlyph(glyph, penX + advance, baseline, bounds); });
    }
}

MemDC::~MemDC()
{
    // The bitmap is null when create() failed or was not called.
    if (m_bitmap) m_screen->returnScratch(std::move(m_bitmap));
}

int MemDC::create(const Rect& rect, DC& compatible)
{
    if (rect.isEmpty() || !compatible.m_surface) return -1;
    m_bitmap = compatible.m_screen->takeScratch(rect.width(), rect.height());
    Rect onScreen = compatible.toScreen(rect);
    Region clip = compatible.m_clip;
    clip.intersect(onScreen);
    // The surface's first pixel stands for the rectangle's corner: with the client origin at (100,
    // 50) and a rectangle from (10, 20), the surface origin is (110, 70) and client (10, 20) is
    // pixel (0, 0). Changes are not marked, as nothing shows until the bitmap is copied.
    setup(m_bitmap.get(), Point{onScreen.left, onScreen.top}, compatible.m_origin, std::move(clip),
          *compatible.m_screen, false, compatible.m_font);
    setTextColor(compatible.m_textColor);
    setPenColor(compatible.m_penColor);
    return 0;
}
