// Drawing contexts. Coordinates are the client coordinates of the window drawn on; everything is
// clipped to the context's region (screen coordinates): for a window's PaintDC the part of the
// window being repainted, for its WndDC the visible part of the window (or the whole screen), both
// in wnd.h; for a MemDC the region of the context it was made compatible with.
//
// A context on the screen's frame holds its fills back: a fill is written only when something else
// is drawn where it lies, when the context ends, or when anything else reaches the frame (through
// the screen, or this context's getBitmap()). A fill that a later one covers is never written:
// a window paints its background, then cells over it, and each pixel is written once.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/fill_holder.h"
#include "lumo/font.h"
#include "lumo/region.h"

#include <array>
#include <optional>

class Screen;
namespace text {
struct Line;
}

// Alignment flags of drawText.
enum DrawTextFlags : unsigned {
    DT_TOP = 0x01,
    DT_VCENTER = 0x02,
    DT_BOTTOM = 0x04,
    DT_LEFT = 0x10,
    DT_CENTER = 0x20,
    DT_WRAP = 0x40,  // 0x40 and 0x100 both wrap lines to the width and honour line breaks
    DT_RIGHT = 0x80,
    DT_WORDBREAK = 0x100,
};

class DC : private FillHolder {
public:
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Each setter returns the previous value.
    Color setTextColor(Color color);
    Color setPenColor(Color color);
    Font* selectFont(Font* font);

    void fillRect(const Rect& rect, Color color);
    void drawText(const Rect& rect, const char* text, unsigned align, int length = -1);
    // Lines in the pen colour; both end points are drawn.
    void drawLine(int x1, int y1, int x2, int y2);
    void drawHLine(int x1, int x2, int y);
    void drawVLine(int y1, int y2, int x);
    // The outline of the rectangle: its first and last columns and rows.
    void drawRect(const Rect& rect);
    // Copies `source` (null: the whole bitmap) to (x, y). Pixels of `colorKey`, when given, are left
    // out; a bitmap with an alpha plane is blended.
    void drawBitmap(int x, int y, const Bitmap* bitmap, const Rect* source = nullptr, const Color* colorKey = nullptr);

    // The size of text as one line in the selected font.
    Size getTextExtend(const char* text, int length = -1);
    // The surface drawn on: the screen's frame, or a MemDC's own bitmap; every fill held back is
    // written first.
    Bitmap* getBitmap();
    const Region& region() const { return m_clip; }

protected:
    DC() = default;
    // surfaceOrigin: the screen position of the surface's first pixel; origin: the screen position
    // of the client's (0, 0); screen: the screen drawn for, whose scratch bitmaps a compatible
    // MemDC takes; marksChanges: every drawing marks its changes on that screen (a PaintDC marks
    // its whole region at once instead). A context on the screen's frame holds its fills back.
    void setup(Bitmap* surface, Point surfaceOrigin, Point origin, Region clip, Screen& screen, bool marksChanges,
               Font* font);

private:
    // A fill not written yet, in surface coordinates. The fills held never overlap.
    struct HeldFill {
        Rect area;
        Color color;
    };
    // Fills cut into pieces by later ones take more: when they would not fit, all are written.
    static constexpr size_t kMaxHeldFills = 32;
    // Fills narrower or lower than this are written at once.
    static constexpr int kMinHeldSide = 8;

    Rect toScreen(const Rect& client) const;
    // Calls fn(r) for every part r of `area` (screen coordinates) inside the clip.
    template <class Fn>
    void forEachPart(const Rect& area, Fn fn);
    // The same for a drawing that reads or writes the surface, once the fills held under `area`
    // are written. A drawing that reads the surface outside the area it draws on writes the fills
    // held there itself.
    template <class Fn>
    void forEachClipped(const Rect& area, Fn fn);
    // Writes the fills held under `area` (screen coordinates), and all those of another context
    // on the frame.
    void writeHeldFillsUnder(const Rect& area);
    void holdFill(const Rect& onSurface, Color color);
    // The colour of the fill held under all of `area` (screen coordinates), if one is.
    std::optional<Color> heldFillUnder(const Rect& area) const;
    // Writes the fills held that meet `onSurface`, or all of them.
    void writeHeldFills(const Rect& onSurface);
    void writeHeldFills() override;
    // Draws a glyph of a line whose held fills are written.
    void drawGlyph(const Glyph& glyph, int penX, int baseline, const Rect& bounds);
    // Copies the line, its glyphs covering `area` relative to the pen at (penX, baseline), onto
    // the part `visible` of the screen (its held fills written), from the line inked over the
    // plain background there, `background` when it is known; false (nothing drawn) when the
    // background is not plain or the line is not kept.
    bool drawInkedLine(const text::Line& line, const Rect& area, int penX, int baseline, const Rect& visible,
                       std::optional<Color> background);

    Bitmap* m_surface = nullptr;
    Point m_surfaceOrigin;
    Point m_origin;
    Region m_clip;
    Screen* m_screen = nullptr;
    bool m_marksChanges = false;
    bool m_holdsFills = false;
    std::array<HeldFill, kMaxHeldFills> m_heldFills;
    size_t m_heldCount = 0;
    Font* m_font = nullptr;
    Color m_textColor = 0;
    Color m_penColor = 0;

    friend class MemDC;
};

// An off-screen surface for a rectangle of a compatible context, drawn in that context's
// coordinates and copied in one step with drawBitmap(rect.left, rect.top, getBitmap()).
class MemDC : public DC {
public:
    MemDC() = default;
    ~MemDC() override;
    // 0 on success; -1 (and nothing can be drawn) for an empty rectangle. The surface starts with
    // undefined content: paint what you copy.
    int create(const Rect& rect, DC& compatible);

private:
    std::unique_ptr<Bitmap> m_bitmap;
};

