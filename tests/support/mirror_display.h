// A display that keeps a copy of what the screen hands it: the picture as the device shows it, which
// differs from the screen's frame wherever a change never reached the display.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/display/backend.h"

#include <algorithm>

namespace testsupport {

class MirrorDisplay : public DisplayBackend {
public:
    // Before the first flush every pixel is `unshown`, so that an area never written stands out.
    MirrorDisplay(int width, int height, Color unshown = 0xf81f) : m_shown(width, height, unshown) {}

    int width() const override { return m_shown.width(); }
    int height() const override { return m_shown.height(); }
    void flush(const Bitmap& frame, const Rect& area) override
    {
        for (int y = area.top; y < area.bottom; ++y)
            std::copy(frame.row(y) + area.left, frame.row(y) + area.right, m_shown.row(y) + area.left);
    }
    void endFrame() override {}

    const Bitmap& shown() const { return m_shown; }

private:
    Bitmap m_shown;
};

}  // namespace testsupport
