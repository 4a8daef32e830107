// A set of pixels as a list of non-overlapping rectangles: invalid areas and paint clips.
#pragma once

#include "lumo/geometry.h"

#include <vector>

class Region {
public:
    // How much of a rectangle a region covers (contains()).
    enum Coverage { None = 0, Partly = 1, Fully = 2 };

    Region() = default;
    explicit Region(const Rect& r) { add(r); }

    bool isEmpty() const { return m_rects.empty(); }
    const std::vector<Rect>& rects() const { return m_rects; }
    Rect boundRect() const;

    void clear() { m_rects.clear(); }
    void add(const Rect& r);
    void add(const Region& other);
    void subtract(const Rect& r);
    void intersect(const Rect& r);
    void offset(int dx, int dy);

    Coverage contains(const Rect& r) const;
    bool contains(int x, int y) const;

private:
    std::vector<Rect> m_rects;
};
