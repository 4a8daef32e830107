// The screen in a desktop window, "sdl[:options]", for the simulated board on a PC. Options, comma
// separated: "WxH", the screen's size (800x480 unless given), and "scale=N", each pixel shown as an
// N x N block (1 to 8), for example "sdl:1024x600,scale=2".
//
// A step's changed areas are scaled into the window's surface as they are flushed and shown together
// at the end of the step. The window's input goes to the display input handler (backend.h): the
// pointer in screen coordinates with its left button, keys as Linux key codes; without a handler,
// closing the window ends the loop with status 0.
//
// The display belongs to the GUI runtime's loop, which must exist when it is opened: on X11 the loop
// watches the X connection's descriptor, so that an idle window costs no time; with any other video
// driver of SDL, which gives no descriptor, a loop timer collects the events every 10 ms.
//
// All of it is the module kiosker-display-sdl.so, which the program's table loads when the window is
// opened (sdl_loader.h); its plain parts (options, scaling, key codes: sdl_geometry.cpp and
// sdl_keys.cpp) need no SDL library and are a library of their own as well, for the tests.
#pragma once

#include "lumo/display/backend.h"

#include <cstdint>
#include <string>

struct SdlOptions {
    int width = 800;
    int height = 480;
    int scale = 1;
};
// Reads the options after "sdl:". False, with the reason in `error`, for anything else.
bool parseSdlOptions(const std::string& text, SdlOptions& options, std::string& error);

// Where the 8 bits of each channel go in a 32-bit pixel of the window; `opaque` is the alpha mask.
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    uint32_t opaque = 0;
};
// Writes `area` of `frame` into 32-bit pixels whose rows lie `pitch` bytes apart: each screen pixel
// becomes a `scale` x `scale` block, so the window's area is `area` scaled. The area is clipped to
// the frame.
void scaleArea(const Bitmap& frame, const Rect& area, int scale, const PixelLayout& layout, uint8_t* pixels,
               int pitch);

// A point of the window in screen coordinates: divided by the scale and kept on the screen (a drag
// that leaves the window goes on at its edge).
Point windowToScreen(int x, int y, int scale, int width, int height);

// The Linux key code (<linux/input-event-codes.h>) of an SDL scancode; 0 (KEY_RESERVED) for a key
// that the board's keyboard does not have.
int linuxKeyCode(int sdlScancode);

// The descriptor of the X connection that shows `window`; -1 when SDL does not run on X11.
struct SDL_Window;
int sdlX11Connection(SDL_Window* window);

// The window, the module's one export: sdl_loader.cpp looks it up by this name.
extern "C" __attribute__((visibility("default"))) const DisplayBackendType kiosker_sdl_window;
