// The X connection under an SDL window, in a file of its own: Xlib's names (Screen, Window, ...)
// cannot meet lumo's.
#include "lumo/display/sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

int sdlX11Connection(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}
