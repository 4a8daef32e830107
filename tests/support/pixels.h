// Reading a picture of the screen: where a colour lies and how much of it there is.
#pragma once

#include "lumo/bitmap.h"

#include <string>

namespace testsupport {

// The smallest rectangle holding every pixel of `color` inside `area`; empty when there is none.
inline Rect colourBounds(const Bitmap& frame, const Rect& area, Color color)
{
    Rect bounds;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.pixel(x, y) == color) bounds |= Rect(x, y, x + 1, y + 1);
    return bounds;
}

// How many pixels of `color` lie inside `area`.
inline int colourCount(const Bitmap& frame, const Rect& area, Color color)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += frame.pixel(x, y) == color;
    return count;
}

// Where two pictures of one size first differ, as "(x, y)", or "" when they are the same.
inline std::string firstDifference(const Bitmap& a, const Bitmap& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

}  // namespace testsupport
