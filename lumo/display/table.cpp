// The one table of display backends. A backend is here when the build names it in KIOSKER_DISPLAYS
// (lumo/display/CMakeLists.txt), which defines KIOSKER_DISPLAY_<NAME> and links its target.
#include "lumo/display/backend.h"

#ifdef KIOSKER_DISPLAY_FBDEV
#include "lumo/display/fbdev.h"
#endif
#ifdef KIOSKER_DISPLAY_HEADLESS
#include "lumo/display/headless.h"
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
    static const std::vector<const DisplayBackendType*> s_table{
#ifdef KIOSKER_DISPLAY_FBDEV
        &g_fbdevDisplay,  // the default: the device's own screen
#endif
#ifdef KIOSKER_DISPLAY_HEADLESS
        &g_headlessDisplay,
#endif
    };
    return s_table;
}
