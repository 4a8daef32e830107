// The pixels of a glyph: a row over a plain run is copied from the mask inked in those colours,
// any other row is blended pixel by pixel; both must give Blender::over of every coverage value.
#include "lumo/glyph_ink.h"

#include <gtest/gtest.h>

namespace {

// A 16 x 16 mask holding every coverage value once, row by row.
Glyph everyCoverage()
{
    Glyph glyph;
    glyph.width = glyph.height = 16;
    for (int value = 0; value < 256; ++value) glyph.coverage.push_back(static_cast<uint8_t>(value));
    return glyph;
}

}  // namespace

TEST(GlyphInk, EveryCoverageValueGivesTheBlendOverPlainAndMottledRows)
{
    const Glyph glyph = everyCoverage();
    const Rect box(0, 0, 16, 16);
    struct Case {
        Color ink, background;
    } cases[] = {{0x0000, 0xffff}, {0xffff, 0x0000}, {0xf800, 0x7baf}, {0x5acb, 0xf7be}, {0x07e0, 0xf81f}, {0x001f, 0x001f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ink << " over " << c.background);
        const Blender blender(c.ink);
        Bitmap plain(16, 16, c.background);
        for (int pass = 0; pass < 2; ++pass) {  // the second takes the mask inked by the first
            plain.fill(plain.rect(), c.background);
            glyphink::drawGlyph(plain, glyph, box, box, c.ink);
            for (int value = 0; value < 256; ++value)
                ASSERT_EQ(plain.pixel(value % 16, value / 16), blender.over(c.background, value)) << value;
        }
        // One pixel of another colour in every row: each row is blended pixel by pixel.
        Bitmap mottled(16, 16, c.background);
        const Color stray = c.background ^ 0x0841;
        for (int y = 0; y < 16; ++y) mottled.setPixel(15 - y, y, stray);
        glyphink::drawGlyph(mottled, glyph, box, box, c.ink);
        for (int value = 0; value < 256; ++value) {
            const int x = value % 16, y = value / 16;
            ASSERT_EQ(mottled.pixel(x, y), blender.over(x == 15 - y ? stray : c.background, value)) << value;
        }
    }
}
