#include "lumo/display/sdl.h"

#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/msgloop.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxScale = 8;
// The largest window side: X11 counts in 16 bits.
constexpr int kMaxWindowSide = 16384;
// How often the events are collected where SDL gives the loop nothing to watch.
constexpr int kEventPollMs = 10;

bool parseNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parseNumber(text.substr(0, x), 1, kMaxScreenSide, w) || !parseNumber(text.substr(x + 1), 1, kMaxScreenSide, h))
        return false;
    if (int64_t(w) * h > kMaxScreenPixels) return false;
    width = w;
    height = h;
    return true;
}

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

const DisplayBackendType g_sdlDisplay{"sdl", SdlDisplay::open};

bool parseSdlOptions(const std::string& text, SdlOptions& options, std::string& error)
{
    SdlOptions read;
    for (size_t start = 0; !text.empty();) {
        size_t end = text.find(',', start);
        std::string option = text.substr(start, end == std::string::npos ? end : end - start);
        const bool known = option.rfind("scale=", 0) == 0 ? parseNumber(option.substr(6), 1, kMaxScale, read.scale)
                                                           : parseSize(option, read.width, read.height);
        if (!known) {
            error = "bad sdl option \"" + option + "\" (WxH, at most " + std::to_string(kMaxScreenPixels) +
                    " pixels; scale=N, 1 to " + std::to_string(kMaxScale) + ")";
            return false;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (read.width * read.scale > kMaxWindowSide || read.height * read.scale > kMaxWindowSide) {
        error = "the sdl window would be larger than " + std::to_string(kMaxWindowSide) + " pixels a side";
        return false;
    }
    options = read;
    return true;
}

void scaleArea(const Bitmap& frame, const Rect& area, int scale, const PixelLayout& layout, uint8_t* pixels,
               int pitch)
{
    Rect clipped = area.intersect(frame.rect());
    const size_t blockBytes = size_t(clipped.width()) * scale * sizeof(uint32_t);
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const Color* from = frame.row(y);
        uint8_t* block = pixels + size_t(y) * scale * pitch + size_t(clipped.left) * scale * sizeof(uint32_t);
        uint32_t* to = reinterpret_cast<uint32_t*>(block);
        for (int x = clipped.left; x < clipped.right; ++x) {
            Color c = from[x];
            uint32_t value = uint32_t(red8(c)) << layout.redShift | uint32_t(green8(c)) << layout.greenShift |
                             uint32_t(blue8(c)) << layout.blueShift | layout.opaque;
            for (int i = 0; i < scale; ++i) *to++ = value;
        }
        // The other rows of the block are copies of the first.
        for (int i = 1; i < scale; ++i) std::memcpy(block + size_t(i) * pitch, block, blockBytes);
    }
}

Point windowToScreen(int x, int y, int scale, int width, int height)
{
    auto place = [scale](int value, int size) {
        int screen = value < 0 ? 0 : value / scale;
        return screen < size ? screen : size - 1;
    };
    return Point{place(x, width), place(y, height)};
}
