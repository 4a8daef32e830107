// The geometry of a QorSmoothGrid's touch-operable scrollbar: the visible track along one edge of the
// grid, a wider strip beside it that takes touches, and the thumb that stands for the page.
#pragma once

#include "lumo/geometry.h"

class QorSmoothScrollBar {
public:
    QorSmoothScrollBar() = default;

    // Lays the track, `width` thick, and the touch strip, 5/3 of that, along the right edge of the
    // client rectangle (the bottom edge when horizontal).
    void setGeometry(const Rect& client, int width, bool horizontal);

    // The thumb length for `count` pages (never 0): the track length / count, at least the minimum.
    void setBarLen(int count, bool horizontal);
    // The scroll offset for a touch at `coordinate` along the track, `length` being the scroll range
    // (never 0). The caller clamps it.
    int getPos(int coordinate, int length, int count, bool horizontal);
    // The thumb for scroll offset `offset` of the range `length` (never 0), on the track or, when
    // !useTrack, on the touch strip.
    Rect getBarRect(int offset, int length, int count, bool horizontal, bool useTrack);
    // The page under the point (x, y): 0 at the start of the strip, `count` - 1 at its end.
    int pt2Index(int x, int y, int count, bool useTrack, bool horizontal) const;

    const Rect& barRect() const { return m_barRect; }
    const Rect& touchRect() const { return m_touchRect; }
    int barLen() const { return m_barLen; }

private:
    int trackLength(bool horizontal) const { return horizontal ? m_barRect.width() : m_barRect.height(); }

    Rect m_barRect;
    Rect m_touchRect;
    int m_minBarLen = 5;
    int m_barLen = 5;
};
