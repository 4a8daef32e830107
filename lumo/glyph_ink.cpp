#include "lumo/glyph_ink.h"

#include "lumo/text.h"

#include <cstring>

namespace glyphink {

namespace {

// Copies a short run of pixels (a glyph's row) four at a time: cheaper than a call to memcpy.
void copyPixels(Color* to, const Color* from, int count)
{
    if (count < 4) {
        for (int i = 0; i < count; ++i) to[i] = from[i];
        return;
    }
    // As in isPlain: the last quad may overlap the one before it and writes the same pixels again.
    uint64_t four;
    for (int i = 0; count - i > 4; i += 4) {
        std::memcpy(&four, from + i, sizeof four);
        std::memcpy(to + i, &four, sizeof four);
    }
    std::memcpy(&four, from + count - 4, sizeof four);
    std::memcpy(to + count - 4, &four, sizeof four);
}

// The glyph's mask in `inkColor` over `background`, made when not kept yet.
const Color* inkedGlyph(const Glyph& glyph, Color inkColor, Color background)
{
    for (const Glyph::Inked& kept : glyph.inked)
        if (kept.ink == inkColor && kept.background == background) return kept.pixels.data();
    Glyph::Inked* made;
    if (glyph.inked.size() < Glyph::kInkedKept) {
        made = &glyph.inked.emplace_back();
    } else {
        made = &glyph.inked[glyph.nextInked];
        glyph.nextInked = (glyph.nextInked + 1) % Glyph::kInkedKept;
    }
    // Coverage counts in 32 steps: 33 colours to choose from.
    const Blender ink(inkColor);
    Color steps[33];
    for (unsigned level = 0; level <= 32; ++level) steps[level] = ink.mix(background, level);
    made->ink = inkColor;
    made->background = background;
    made->pixels.resize(glyph.coverage.size());
    for (size_t i = 0; i < glyph.coverage.size(); ++i) made->pixels[i] = steps[Blender::level(glyph.coverage[i])];
    return made->pixels.data();
}

}  // namespace

bool isPlain(const Color* p, int count, Color c)
{
    const uint64_t quad = c * 0x0001000100010001ull;
    uint64_t differs = 0;
    int i = 0;
    if (count < 4) {
        for (; i < count; ++i) differs |= p[i] ^ c;
        return differs == 0;
    }
    // The last four pixels are read as one more quad that may overlap the others: no tail loop,
    // whose branches a row's odd width would send the wrong way.
    uint64_t four;
    for (; count - i > 4; i += 4) {
        std::memcpy(&four, p + i, sizeof four);
        differs |= four ^ quad;
    }
    std::memcpy(&four, p + count - 4, sizeof four);
    differs |= four ^ quad;
    return differs == 0;
}

void drawGlyph(Bitmap& surface, const Glyph& glyph, const Rect& box, const Rect& part, Color inkColor)
{
    const Blender ink(inkColor);
    const int width = part.width();
    const Color* inked = nullptr;
    Color inkedBackground = 0;
    for (int y = part.top; y < part.bottom; ++y) {
        const size_t offset = static_cast<size_t>(y - box.top) * glyph.width + (part.left - box.left);
        Color* dst = surface.row(y) + part.left;
        // Text mostly lies on a plain background: the glyph's row inked over it is copied.
        const Color background = dst[0];
        if (isPlain(dst, width, background)) {
            if (!inked || inkedBackground != background) {
                inked = inkedGlyph(glyph, inkColor, background);
                inkedBackground = background;
            }
            copyPixels(dst, inked + offset, width);
            continue;
        }
        const uint8_t* coverage = &glyph.coverage[offset];
        for (int i = 0; i < width; ++i)
            if (coverage[i]) dst[i] = ink.over(dst[i], coverage[i]);
    }
}

const InkedLine* InkedLines::find(Font& font, const char* text, const char* end, const Rect& area, Color ink,
                                  Color background)
{
    const size_t length = static_cast<size_t>(end - text);
    if (int64_t(area.width()) * area.height() > kMaxPixels || length > kMaxTextBytes) return nullptr;
    ++m_uses;
    for (Entry& entry : m_entries) {
        if (entry.font != &font || entry.ink != ink || entry.background != background || entry.length != length ||
            std::memcmp(entry.text, text, length) != 0)
            continue;
        entry.lastUse = m_uses;
        if (!entry.inked) {
            entry.line.area = area;
            inkLine(entry, font);
        }
        return &entry.line;
    }
    Entry* entry;
    if (m_entries.size() < kLinesKept) {
        entry = &m_entries.emplace_back();
    } else {
        entry = &m_entries.front();
        for (Entry& e : m_entries)
            if (e.lastUse < entry->lastUse) entry = &e;
        dropPixels(*entry);
    }
    entry->font = &font;
    entry->length = length;
    std::memcpy(entry->text, text, length);
    entry->ink = ink;
    entry->background = background;
    entry->lastUse = m_uses;
    return nullptr;
}

void InkedLines::dropPixels(Entry& entry)
{
    if (!entry.inked) return;
    m_pixels -= int64_t(entry.line.pixels.width()) * entry.line.pixels.height();
    entry.line.pixels = Bitmap(0, 0);
    entry.inked = false;
}

void InkedLines::inkLine(Entry& entry, Font& font)
{
    const Rect& area = entry.line.area;
    const int64_t pixels = int64_t(area.width()) * area.height();
    while (m_pixels + pixels > kPixelsKept) {
        Entry* oldest = nullptr;
        for (Entry& e : m_entries)
            if (e.inked && (!oldest || e.lastUse < oldest->lastUse)) oldest = &e;
        dropPixels(*oldest);  // the line being inked is not inked yet, and fits alone
    }
    // The glyphs drawn one by one over the plain background, as they would be drawn on the screen.
    Bitmap& surface = entry.line.pixels;
    surface = Bitmap(area.width(), area.height(), entry.background);
    text::forEachGlyph(font, entry.text, entry.text + entry.length, [&](const Glyph& glyph, int advance) {
        const Rect box = glyph.boxAt(advance - area.left, -area.top);
        const Rect part = box.intersect(surface.rect());
        if (!part.isEmpty()) drawGlyph(surface, glyph, box, part, entry.ink);
    });
    entry.inked = true;
    m_pixels += pixels;
}

}  // namespace glyphink
