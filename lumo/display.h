// The display the runtime shows the screen on, and its parameters.
//
// KIOSKER_DISPLAY names a backend of the program's table (lumo/display/backend.h), with options
// after a colon: "fbdev" (the device's framebuffer, kiosker's default), "headless[:WxH]" (memory
// only, 800x480 unless a size is given), "sdl[:options]" (a desktop window, lumo/display/sdl.h). A display that cannot be opened is an error: nothing falls back to an
// invisible screen unless headless was asked for.
#pragma once

#include "lumo/display/backend.h"

#include <memory>

// The backend that `choice` names (null or empty: the table's default). Null when there is no such
// backend or it cannot be opened; the reason is printed on standard output.
std::unique_ptr<DisplayBackend> openDisplay(const char* choice);

// Screen parameters of the running display: the runtime's (guirt.cpp).
class Display {
public:
    enum Param { WIDTH = 0, HEIGHT = 1 };
    static int getParam(int param);
};
