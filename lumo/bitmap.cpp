#include "lumo/bitmap.h"

#include <algorithm>
#include <cstring>

Bitmap::Bitmap(int width, int height, Color fill)
    : m_width(width > 0 && height > 0 ? width : 0),
      m_height(width > 0 && height > 0 ? height : 0),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill), m_rowStart(static_cast<size_t>(m_height))
{
    for (int y = 0; y < m_height; ++y) m_rowStart[y] = static_cast<size_t>(y) * m_width;
}

void Bitmap::enableAlpha()
{
    if (m_alpha.empty()) m_alpha.assign(m_pixels.size(), 255);
}

void Bitmap::fill(const Rect& area, Color c)
{
    Rect r = area.intersect(rect());
    if (r.isEmpty()) return;
    // Fills are most of what painting costs: fill the first row four pixels to a store, then copy
    // it to the others.
    const uint64_t quad = c * 0x0001000100010001ull;
    Color* first = row(r.top) + r.left;
    Color* p = first;
    Color* end = first + r.width();
    for (; end - p >= 4; p += 4) std::memcpy(p, &quad, sizeof quad);
    while (p < end) *p++ = c;
    for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(row(y) + r.left, first, r.width() * sizeof(Color));
}

void Bitmap::rotateRows(int top, int bottom, int dy)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    const int count = bottom - top;
    if (count <= 0) return;
    const int by = ((dy % count) + count) % count;
    if (by == 0) return;
    // Row y takes the place of row y - dy.
    std::rotate(m_rowStart.begin() + top, m_rowStart.begin() + bottom - by, m_rowStart.begin() + bottom);
}
