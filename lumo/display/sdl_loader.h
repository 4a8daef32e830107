// The sdl entry of a program's table: the desktop window (sdl.h) is a module of its own,
// kiosker-display-sdl.so next to the program, loaded the first time the window is opened. A program
// that runs headless, or on a framebuffer, never loads SDL and the fifty-odd libraries behind it.
//
// The module holds only the window: the GUI layer and whatever else it calls are the program's,
// which exports its symbols for it (lumo/display/CMakeLists.txt). A module that is missing or
// cannot be loaded is a display that cannot be opened, with dlopen's reason.
#pragma once

#include "lumo/display/backend.h"

extern const DisplayBackendType g_sdlDisplay;
