// The axis a view slides along, as the plane looks from it: "along" is the direction of sliding, "across"
// the other one. A horizontal axis has along = x, a vertical one along = y. Code that slides, drags or
// lays out in terms of along and across is written once for both orientations.
#pragma once

#include "lumo/geometry.h"

class SlideAxis {
public:
    explicit SlideAxis(bool horizontal) : m_horizontal(horizontal) {}

    bool horizontal() const { return m_horizontal; }

    // Of a pair given in the order (x, y): the one along the axis, and the other one.
    template <typename T>
    T along(T x, T y) const
    {
        return m_horizontal ? x : y;
    }
    template <typename T>
    T across(T x, T y) const
    {
        return m_horizontal ? y : x;
    }

    int along(const Size& size) const { return along(size.cx, size.cy); }
    int across(const Size& size) const { return across(size.cx, size.cy); }

    // The point `along` on the axis and `across` beside it.
    Point point(int along, int across) const
    {
        return m_horizontal ? Point{along, across} : Point{across, along};
    }

    // A rectangle's extent along the axis, and its edges: where it starts and ends along the axis, and
    // across it.
    int length(const Rect& rect) const { return along(rect.width(), rect.height()); }
    int& start(Rect& rect) const { return m_horizontal ? rect.left : rect.top; }
    int& end(Rect& rect) const { return m_horizontal ? rect.right : rect.bottom; }
    int& acrossStart(Rect& rect) const { return m_horizontal ? rect.top : rect.left; }
    int& acrossEnd(Rect& rect) const { return m_horizontal ? rect.bottom : rect.right; }
    int start(const Rect& rect) const { return m_horizontal ? rect.left : rect.top; }
    int end(const Rect& rect) const { return m_horizontal ? rect.right : rect.bottom; }
    int acrossStart(const Rect& rect) const { return m_horizontal ? rect.top : rect.left; }

    // Moves the rectangle by `distance` along the axis.
    void offset(Rect& rect, int distance) const
    {
        const Point by = point(distance, 0);
        rect.offset(by.x, by.y);
    }

private:
    bool m_horizontal;
};
