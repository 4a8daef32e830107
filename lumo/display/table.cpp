// A program's table of display backends, compiled once for each table of lumo/display/CMakeLists.txt:
// a backend is here when the table names it, which defines KIOSKER_DISPLAY_<NAME>, links its target and
// puts it in KIOSKER_DISPLAY_TABLE, the list in the table's order (the first one named is the default).
#include "lumo/display/backend.h"

#ifdef KIOSKER_DISPLAY_FBDEV
#include "lumo/display/fbdev.h"
#endif
#ifdef KIOSKER_DISPLAY_HEADLESS
#include "lumo/display/headless.h"
#endif
#ifdef KIOSKER_DISPLAY_SDL
#include "lumo/display/sdl_loader.h"
#endif

namespace {
DisplayInputHandler* s_inputHandler = nullptr;
}

DisplayInputHandler* displayInputHandler() { return s_inputHandler; }

DisplayInputHandler* setDisplayInputHandler(DisplayInputHandler* handler)
{
    DisplayInputHandler* previous = s_inputHandler;
    s_inputHandler = handler;
    return previous;
}

const std::vector<const DisplayBackendType*>& displayBackends()
{
    static const std::vector<const DisplayBackendType*> s_table{KIOSKER_DISPLAY_TABLE};
    return s_table;
}
