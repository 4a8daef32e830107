// Display backends: where the screen's pixels go. KIOSKER_DISPLAY chooses one:
//   "fbdev" (the default)  the device's framebuffer
//   "headless[:WxH]"       memory only, 800x480 unless a size is given
#pragma once

#include "lumo/bitmap.h"

#include <memory>

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Shows `area` of `frame`, the whole screen in RGB565 (width() x height()).
    virtual void flush(const Bitmap& frame, const Rect& area) = 0;
};

// Keeps nothing: the screen's own bitmap is all there is.
class HeadlessDisplay : public DisplayBackend {
public:
    HeadlessDisplay(int width, int height) : m_width(width), m_height(height) {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void flush(const Bitmap&, const Rect&) override {}

private:
    int m_width;
    int m_height;
};

// The backend that `choice` names (null or empty: the default). Never null: a display that cannot be
// opened is reported on standard output and replaced by a headless one.
std::unique_ptr<DisplayBackend> openDisplay(const char* choice);

// Screen parameters of the running display.
class Display {
public:
    enum Param { WIDTH = 0, HEIGHT = 1 };
    static int getParam(int param);
};
