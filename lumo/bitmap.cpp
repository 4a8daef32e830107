#include "lumo/bitmap.h"

#include <algorithm>
#include <cstdlib>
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

void Bitmap::scrollRows(int top, int bottom, int dy)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    const int count = bottom - top;
    const int distance = std::abs(dy);
    if (dy == 0 || count <= 0 || distance >= count) return;
    auto copyRow = [&](int to, int from) {
        std::memcpy(row(to), row(from), static_cast<size_t>(m_width) * sizeof(Color));
        if (hasAlpha()) std::memcpy(alphaRow(to), alphaRow(from), m_width);
    };
    if (2 * distance > count) {
        // Fewer rows move than keep their pixels: those are copied, in the order that reads each
        // row before it is written over.
        if (dy > 0) {
            for (int y = bottom - 1; y >= top + dy; --y) copyRow(y, y - dy);
        } else {
            for (int y = top; y < bottom + dy; ++y) copyRow(y, y - dy);
        }
        return;
    }
    // Row y takes the place of row y - dy: a rotation of the table. The rows rotated in at the
    // near end (those that nothing moves onto) now show rows dropped at the far end, so they take
    // their own pixels back from where the rotation put them, dy rows on.
    const auto first = m_rowStart.begin() + top;
    const auto last = m_rowStart.begin() + bottom;
    if (dy > 0) {
        std::rotate(first, last - dy, last);
        for (int y = top; y < top + dy; ++y) copyRow(y, y + dy);
    } else {
        std::rotate(first, first - dy, last);
        for (int y = bottom + dy; y < bottom; ++y) copyRow(y, y + dy);
    }
}
