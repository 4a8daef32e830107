// Fonts: one outline font file (a CJK font), rendered by FreeType at the pixel sizes in use, with a
// glyph cache per size. Font files, in order of preference: $KIOSKER_FONT, res/font.ttf, the
// system's WenQuanYi Micro Hei.
#pragma once

#include "lumo/color.h"
#include "lumo/geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A font by name and size. Names: "default" (20 px), "small" (16), "title" (24), "large" (32);
// a size of -1 takes the named size, any other positive size is used as given.
struct LogFont {
    LogFont(const char* name, int size) : name(name ? name : "default"), size(size) {}
    std::string name;
    int size;
};

// One rendered glyph: an 8-bit coverage mask placed relative to the pen on the baseline.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen to the mask's left edge
    int top = 0;   // from the baseline up to the mask's top edge
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;

    // Where the mask lies with the pen at (penX, baseline).
    Rect boxAt(int penX, int baseline) const
    {
        return Rect(penX + left, baseline - top, penX + left + width, baseline - top + height);
    }

    // The mask inked in one colour over one plain background, row by row like the mask. A screen
    // draws the same text in the same few colours again and again: such a glyph is then copied
    // instead of blended pixel by pixel. Kept for the last kInkedKept pairs of colours.
    struct Inked {
        Color ink = 0;
        Color background = 0;
        std::vector<Color> pixels;
    };
    static constexpr size_t kInkedKept = 4;
    mutable std::vector<Inked> inked;
    mutable size_t nextInked = 0;  // the one to replace when all are taken
};

class Font {
public:
    // Fonts are owned by the layer and live until the process ends.
    static Font* getFont(const LogFont& logFont);
    static Font* defaultFont();

    ~Font();
    int size() const { return m_size; }
    // Distance between two baselines, and the part of it above the baseline.
    int lineHeight() const { return m_lineHeight; }
    int ascent() const { return m_ascent; }
    // The glyph of a code point; a code point the font lacks is drawn as '?'. Null only when no font
    // file could be opened.
    const Glyph* glyph(uint32_t codePoint);
    int advance(uint32_t codePoint);

private:
    struct Face;
    Font(Face* face, int size);
    const Glyph* render(uint32_t codePoint);

    Face* m_face;
    void* m_ftSize = nullptr;  // this size's FT_Size
    int m_size;
    int m_lineHeight;
    int m_ascent;
    std::unordered_map<uint32_t, Glyph> m_glyphs;
    // Glyphs found lately, by the low bits of their code point, found without hashing: text uses a
    // few hundred characters again and again, and ASCII ones never push each other out.
    struct Recent {
        uint32_t codePoint = UINT32_MAX;  // none: not a code point
        const Glyph* glyph = nullptr;
    };
    static constexpr uint32_t kRecentSlots = 512;
    Recent m_recent[kRecentSlots];
};
