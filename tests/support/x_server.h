// A real X server for tests of the desktop window: Xvfb on a display number it chooses itself, a
// connection to it, the screen's pixels, and xdotool for the mouse and keys of a person. The server
// ends with the object.
#pragma once

#include "lumo/geometry.h"
#include "process.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

// An X window id (Xlib's Window), without Xlib's macros in every test that uses the server.
using XWindow = unsigned long;

class XServer {
public:
    XServer(int width = 1024, int height = 768);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Whether the server runs and answers; if not, why().
    bool up() const { return m_display != nullptr; }
    const std::string& why() const { return m_why; }
    // The display's name, for DISPLAY (":N").
    const std::string& name() const { return m_name; }

    // The mapped top-level window of that title, waiting for it up to `limit`; 0 if none came.
    XWindow findWindow(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Where the window lies on the screen.
    Rect windowRect(XWindow window);
    // The screen's pixels in `area`, row by row, as 0xRRGGBB.
    std::vector<uint32_t> capture(const Rect& area);

    // Runs xdotool on this server with `commands`, chained as xdotool chains them (for example
    // {"mousemove", "10", "20", "click", "1"}); its input comes as the server's own mouse and keys
    // give theirs. True when xdotool succeeded; its output in `output`.
    bool xdotool(const std::vector<std::string>& commands, std::string& output);
    // What a window manager's close button does: asks the window to close (WM_DELETE_WINDOW).
    // xdotool's windowclose destroys the window instead, which no person can do.
    void closeWindow(XWindow window);

private:
    std::unique_ptr<Process> m_server;
    _XDisplay* m_display = nullptr;
    std::string m_name;
    std::string m_why;
};

}  // namespace testsupport
