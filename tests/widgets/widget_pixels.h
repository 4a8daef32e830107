// Reading widgets off the screen: where a colour lies, and snapshots kept for a person to look at.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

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

// Writes the screen to <build>/tests/widgets/snapshots/<name>.png, where it stays after the test.
inline void keepSnapshot(const Bitmap& frame, const std::string& name)
{
    const std::string dir = KIOSKER_WIDGET_SNAPSHOTS;
    mkdir(dir.c_str(), 0755);
    EXPECT_EQ(writePng(frame, (dir + "/" + name + ".png").c_str()), 0) << name;
}

}  // namespace testsupport
