#include "lumo/display/sdl.h"

#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/msgloop.h"

#include <SDL2/SDL.h>

#include <vector>

namespace {

// How often the events are collected where SDL gives the loop nothing to watch.
constexpr int kEventPollMs = 10;

class SdlDisplay : public DisplayBackend, private EventHandler {
public:
    static std::unique_ptr<DisplayBackend> open(const std::string& text, std::string& error);
    ~SdlDisplay() override;

    int width() const override { return m_options.width; }
    int height() const override { return m_options.height; }
    void flush(const Bitmap& frame, const Rect& area) override;
    void endFrame() override;

private:
    explicit SdlDisplay(const SdlOptions& options) : m_options(options) {}
    bool start(std::string& error);
    // Reads the X connection's input (or, with the timer, whatever came) and hands the events on.
    int onRead(int) override;
    static void onPollTimer(void* display, int) { static_cast<SdlDisplay*>(display)->takeEvents(); }
    void takeEvents();
    void handle(const SDL_Event& event);
    void pointer(int x, int y, bool down);
    void close();

    SdlOptions m_options;
    bool m_videoUp = false;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;  // the window's, owned by SDL
    PixelLayout m_layout;
    std::vector<SDL_Rect> m_changed;  // window areas written since the last end of frame
    MsgLoop* m_loop = nullptr;
    int m_connection = -1;  // the X connection's descriptor, watched by the loop
    int m_timer = 0;        // or the timer that collects the events
};

std::unique_ptr<DisplayBackend> SdlDisplay::open(const std::string& text, std::string& error)
{
    SdlOptions options;
    if (!parseSdlOptions(text, options, error)) return nullptr;
    std::unique_ptr<SdlDisplay> display(new SdlDisplay(options));
    if (!display->start(error)) return nullptr;
    return display;
}

bool SdlDisplay::start(std::string& error)
{
    GuiRT* runtime = GuiRT::instance();
    if (!runtime) {
        error = "the sdl display needs the GUI runtime";
        return false;
    }
    // The program's own signals (SIGINT, SIGTERM) keep their meaning; a simulator does not keep the
    // desktop awake.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A touch on the board is a touch, even the one that gives the window the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window's surface is the desktop's own memory: no 3D renderer behind it (Mesa's software
    // one, on a desktop without a GPU, is costly and slow to start).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a desktop window: ") + SDL_GetError();
        return false;
    }
    m_videoUp = true;
    const int scale = m_options.scale;
    m_window = SDL_CreateWindow("kiosker", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, m_options.width * scale,
                                m_options.height * scale, SDL_WINDOW_SHOWN);
    if (m_window) m_surface = SDL_GetWindowSurface(m_window);
    if (!m_surface) {
        error = std::string("cannot open a desktop window: ") + SDL_GetError();
        return false;
    }
    const SDL_PixelFormat* format = m_surface->format;
    if (format->BytesPerPixel != 4 || format->Rloss || format->Gloss || format->Bloss) {
        error = std::string("the desktop's pixels (") + SDL_GetPixelFormatName(format->format) +
                ") are not 32-bit colour";
        return false;
    }
    m_layout = PixelLayout{format->Rshift, format->Gshift, format->Bshift, format->Amask};
    // Keys are keys: no input method composes text out of them.
    SDL_StopTextInput();

    m_loop = &runtime->msgLoop();
    m_connection = sdlX11Connection(m_window);
    if (m_connection >= 0) {
        m_loop->registerHandler(m_connection, this);
    } else {
        m_timer = m_loop->addTimer(kEventPollMs, onPollTimer, this);
    }
    return true;
}

SdlDisplay::~SdlDisplay()
{
    if (m_connection >= 0) m_loop->unregisterHandler(m_connection);
    if (m_timer) m_loop->delTimer(m_timer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDisplay::flush(const Bitmap& frame, const Rect& area)
{
    Rect shown = area.intersect(Rect(0, 0, width(), height())).intersect(frame.rect());
    if (shown.isEmpty()) return;
    const int scale = m_options.scale;
    scaleArea(frame, shown, scale, m_layout, static_cast<uint8_t*>(m_surface->pixels), m_surface->pitch);
    m_changed.push_back(SDL_Rect{shown.left * scale, shown.top * scale, shown.width() * scale, shown.height() * scale});
}

void SdlDisplay::endFrame()
{
    if (!m_changed.empty()) {
        SDL_UpdateWindowSurfaceRects(m_window, m_changed.data(), static_cast<int>(m_changed.size()));
        m_changed.clear();
    }
    // Waiting for the X server, Xlib may have queued events that the connection no longer shows.
    if (m_connection >= 0) takeEvents();
}

int SdlDisplay::onRead(int)
{
    takeEvents();
    return 0;
}

void SdlDisplay::takeEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void SdlDisplay::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
        // Uncovered: the surface holds the whole screen.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(m_window);
        break;
    case SDL_MOUSEMOTION:
        pointer(event.motion.x, event.motion.y, event.motion.state & SDL_BUTTON_LMASK);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            pointer(event.button.x, event.button.y, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The desktop's auto-repeat is not the board's: a held key is one press.
        int code = event.key.repeat ? 0 : linuxKeyCode(event.key.keysym.scancode);
        DisplayInputHandler* handler = displayInputHandler();
        if (code && handler) handler->onKey(code, event.type == SDL_KEYDOWN);
        break;
    }
    default:
        break;
    }
}

void SdlDisplay::pointer(int x, int y, bool down)
{
    DisplayInputHandler* handler = displayInputHandler();
    if (!handler) return;
    Point point = windowToScreen(x, y, m_options.scale, width(), height());
    handler->onPointer(point.x, point.y, down);
}

void SdlDisplay::close()
{
    if (DisplayInputHandler* handler = displayInputHandler())
        handler->onClose();
    else if (GuiApp* app = theGuiApp())
        app->exit(0);
}

}  // namespace

const DisplayBackendType kiosker_sdl_window{"sdl", SdlDisplay::open};

