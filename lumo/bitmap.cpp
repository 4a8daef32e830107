#include "lumo/bitmap.h"

#include <algorithm>

Bitmap::Bitmap(int width, int height, Color fill)
    : m_width(width > 0 && height > 0 ? width : 0),
      m_height(width > 0 && height > 0 ? height : 0),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill)
{
}

void Bitmap::enableAlpha()
{
    if (m_alpha.empty()) m_alpha.assign(m_pixels.size(), 255);
}

void Bitmap::fill(const Rect& area, Color c)
{
    Rect r = area.intersect(rect());
    for (int y = r.top; y < r.bottom; ++y) std::fill(row(y) + r.left, row(y) + r.right, c);
}
