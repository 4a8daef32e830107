// The headless display, "headless[:WxH]": memory only (800x480 unless a size is given). The screen's
// own bitmap is all there is: tests, benchmarks and snapshots read it.
#pragma once

#include "lumo/display/backend.h"

class HeadlessDisplay : public DisplayBackend {
public:
    HeadlessDisplay(int width, int height) : m_width(width), m_height(height) {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void flush(const Bitmap&, const Rect&) override {}
    void endFrame() override {}

private:
    int m_width;
    int m_height;
};

extern const DisplayBackendType g_headlessDisplay;
