/*
 * Renders glyphs with FreeType the first time they are asked for and keeps them for later calls.
 * All sizes share one open face, and each Font adds its own FT_Size, which must be activated
 * before the face is measured or loads a glyph. A lookup tries the recent slots, then the map,
 * then render(). Without a usable face, fonts still exist with estimated metrics but give no
 * glyphs.
 */
#include "lumo/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kBundledFont = "res/font.ttf";

struct NamedFont {
    const char* name;
    int size;
};
constexpr NamedFont kNamedFonts[] = {{"default", 20}, {"small", 16}, {"title", 24}, {"large", 32}};

int namedSize(const std::string& name)
{
    for (const NamedFont& f : kNamedFonts)
        if (name == f.name) return f.size;
    return kNamedFonts[0].size;
}

std::string fontPath()
{
    // The environment's path is taken without a test, so an unreadable one means no text, not a
    // fallback. The bundled path is relative to the working directory.
    const char* env = std::getenv("KIOSKER_FONT");
    if (env && *env) return env;
    if (access(kBundledFont, R_OK) == 0) return kBundledFont;
    return kSystemFont;
}

}  // namespace

// The font file, opened once, shared by every size.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::map<int, std::unique_ptr<Font>> sizes;

    Face()
    {
        std::string path = fontPath();
        if (FT_Init_FreeType(&library) != 0) {
            std::printf("[Font] cannot start the font renderer: text is not drawn\n");
            return;
        }
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            std::printf("[Font] cannot open font \"%s\": text is not drawn\n", path.c_str());
            face = nullptr;
        }
    }
    ~Face()
    {
        sizes.clear();  // their FT_Size objects belong to the face
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    static Face& instance()
    {
        static Face s_face;
        return s_face;
    }
};

Font* Font::getFont(const LogFont& logFont)
{
    // A positive size wins over the name: "title" with -1 gives 24, with 18 gives 18. Unknown
    // names get 20.
    int size = logFont.size > 0 ? logFont.size : namedSize(logFont.name);
    Face& face = Face::instance();
    std::unique_ptr<Font>& font = face.sizes[size];
    if (!font) font.reset(new Font(&face, size));
    return font.get();
}

Font* Font::defaultFont() { return getFont(LogFont("default", -1)); }

// The estimates, 25 and 20 for size 20, stay in force if FreeType cannot provide a size.
Font::Font(Face* face, int size) : m_face(face), m_size(size), m_lineHeight(size * 5 / 4), m_ascent(size)
{
    if (!face->face) return;
    FT_Size ftSize = nullptr;
    if (FT_New_Size(face->face, &ftSize) != 0) return;
    m_ftSize = ftSize;
    FT_Activate_Size(ftSize);
    FT_Set_Pixel_Sizes(face->face, 0, size);
    const FT_Size_Metrics& metrics = face->face->size->metrics;
    // FreeType counts in 1/64 pixel; adding 63 rounds up, so 1180 (18.4 pixels) becomes 19.
    m_ascent = static_cast<int>((metrics.ascender + 63) >> 6);
    m_lineHeight = static_cast<int>((metrics.height + 63) >> 6);
}

Font::~Font()
{
    if (m_ftSize) FT_Done_Size(static_cast<FT_Size>(m_ftSize));
}

const Glyph* Font::glyph(uint32_t codePoint)
{
    // Code points with the same remainder share a slot, and the latest one found replaces the
    // other.
    Recent& recent = m_recent[codePoint % kRecentSlots];
    if (recent.codePoint == codePoint) return recent.glyph;
    auto it = m_glyphs.find(codePoint);
    const Glyph* found = it != m_glyphs.end() ? &it->second : render(codePoint);
    if (found) recent = Recent{codePoint, found};  // the map's elements stay where they are
    return found;
}

int Font::advance(uint32_t codePoint)
{
    const Glyph* g = glyph(codePoint);
    return g ? g->advance : 0;
}

const Glyph* Font::render(uint32_t codePoint)
{
    FT_Face face = m_face->face;
    if (!face || !m_ftSize) return nullptr;
    FT_Activate_Size(static_cast<FT_Size>(m_ftSize));
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Excluding '?' stops endless recursion when the font lacks it; index 0, the font's
    // missing-glyph shape, is then drawn.
    if (index == 0 && codePoint != '?') {
        const Glyph* substitute = glyph('?');
        return substitute ? &(m_glyphs[codePoint] = *substitute) : nullptr;
    }
    // The entry exists before loading, so a glyph that fails to load is remembered and not tried
    // again.
    Glyph& g = m_glyphs[codePoint];
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return &g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        // Copied row by row because FreeType's rows lie pitch bytes apart, while coverage is
        // packed to the width.
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&g.coverage[static_cast<size_t>(y) * g.width], bitmap.buffer + y * bitmap.pitch, g.width);
    }
    return &g;
}
