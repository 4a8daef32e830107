// An RGB565 picture, optionally with an 8-bit alpha plane (PNG transparency). The screen, off-screen
// drawing surfaces, loaded images and cursor pictures are all Bitmaps.
//
// Each row is reached through a table of where it lies, so that whole rows move by changing the
// table (rotateRows) and not their pixels: a row's pixels are contiguous, but two rows need not
// adjoin in memory.
#pragma once

#include "lumo/color.h"
#include "lumo/geometry.h"

#include <cstdint>
#include <vector>

class Bitmap {
public:
    // A width or height below 1 gives an empty bitmap.
    Bitmap(int width, int height, Color fill = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rect rect() const { return Rect(0, 0, m_width, m_height); }
    bool isEmpty() const { return m_width == 0; }

    Color* row(int y) { return m_pixels.data() + m_rowStart[y]; }
    const Color* row(int y) const { return m_pixels.data() + m_rowStart[y]; }
    Color pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Color c) { row(y)[x] = c; }

    bool hasAlpha() const { return !m_alpha.empty(); }
    // Adds an alpha plane, fully opaque, when there is none.
    void enableAlpha();
    uint8_t* alphaRow(int y) { return m_alpha.data() + m_rowStart[y]; }
    const uint8_t* alphaRow(int y) const { return m_alpha.data() + m_rowStart[y]; }

    void fill(const Rect& area, Color c);
    // Rotates rows top to bottom - 1 by dy rows, each whole (its alpha with it): row y takes what
    // row y - dy held, and the rows that leave at one end come back at the other. The pixels stay
    // where they are in memory; only the table changes.
    void rotateRows(int top, int bottom, int dy);

private:
    int m_width;
    int m_height;
    std::vector<Color> m_pixels;
    std::vector<size_t> m_rowStart;  // of each row, in pixels from the first
    std::vector<uint8_t> m_alpha;
};
