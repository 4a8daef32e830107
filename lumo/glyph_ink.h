// The pixels of text: glyphs inked onto a surface, and whole lines of text inked over one plain
// background and kept, so that text drawn again and again (a list's rows, labels) is copied a row
// of pixels at a time instead of glyph by glyph.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/font.h"

#include <cstdint>
#include <vector>

namespace glyphink {

// Whether the `count` pixels at `p` all have the colour `c`.
bool isPlain(const Color* p, int count, Color c);

// Draws the part `part` (inside `box`) of `glyph`, whose mask lies at `box`, onto `surface`, in
// the colour `ink` over what is there. Both rectangles are in the surface's coordinates.
void drawGlyph(Bitmap& surface, const Glyph& glyph, const Rect& box, const Rect& part, Color ink);

// One line of text in one font and ink over one plain background: its pixels over the union of
// its glyphs' boxes, `area`, placed relative to the pen's start on the baseline.
struct InkedLine {
    Rect area;
    Bitmap pixels{0, 0};  // area.width() x area.height()
};

// The lines drawn lately. A line is inked and kept the second time it is drawn over the same
// background (once is no reason to keep it); those used longest ago are given up for newer ones
// beyond kLinesKept lines or kPixelsKept pixels (a frame's worth).
class InkedLines {
public:
    static constexpr size_t kLinesKept = 64;
    static constexpr int64_t kPixelsKept = 800 * 480;
    // Lines larger than this many pixels, or longer than this many bytes, are never kept.
    static constexpr int64_t kMaxPixels = 32 * 1024;
    static constexpr size_t kMaxTextBytes = 160;

    // The lines' texts live in their entries, made once: only a line inked takes memory of its own.
    InkedLines() { m_entries.reserve(kLinesKept); }

    // The line `text` (UTF-8, one line: no line break is drawn) whose glyphs cover `area` relative
    // to the pen, in `ink` over `background`; null when it is not kept (yet).
    const InkedLine* find(Font& font, const char* text, const char* end, const Rect& area, Color ink, Color background);

private:
    struct Entry {
        const Font* font = nullptr;
        Color ink = 0;
        Color background = 0;
        uint64_t lastUse = 0;
        bool inked = false;  // seen once only: nothing inked yet
        size_t length = 0;
        char text[kMaxTextBytes];
        InkedLine line;
    };
    void inkLine(Entry& entry, Font& font);
    // Frees the line's pixels: it is kept as a line seen once.
    void dropPixels(Entry& entry);

    std::vector<Entry> m_entries;
    uint64_t m_uses = 0;
    int64_t m_pixels = 0;  // of the lines inked
};

}  // namespace glyphink
