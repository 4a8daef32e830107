/*
 * Starts Xvfb as a child process, learns its display number from its output and opens an Xlib
 * connection to it. Window search, geometry, pixels and close requests go through that connection,
 * while mouse and key input goes through a separate xdotool process given the same display name. A
 * failed start leaves the connection null and a reason in m_why, so callers check up() before they
 * use the other methods.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// The display number that Xvfb writes once it accepts connections: a line of digits.
std::string displayNumber(const std::string& output)
{
    // A last line without its newline sets eof and is passed over, as it may be half a number: "1"
    // read now could become "12" on the next read.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && !lines.eof()) return line;
    return "";
}

// Windows come and go while they are listed: an error about one that went is no reason to end.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Scales one colour channel of a pixel to 0..255. With mask 0xF800 and pixel 0x8000 the shift is
// 11 and the mask becomes 31, so 16 * 255 / 31 gives 131. An eight-bit mask leaves the value as it
// is.
int channel(unsigned long pixel, unsigned long mask)
{
    // Without a set bit the loop below would never end, and the division would be by zero.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

}  // namespace

XServer::XServer(int width, int height)
{
    // Both tools are checked before anything starts, so a missing one is reported by name.
    for (const char* tool : {kXvfb, kXdotool}) {
        if (access(tool, X_OK) != 0) {
            m_why = std::string(tool) + " is not installed (scripts/deps installs it)";
            return;
        }
    }
    // Xvfb takes the first free display number and tells it on standard output when it is ready.
    m_server = std::make_unique<Process>(kXvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                                                         std::to_string(width) + "x" +
                                                                             std::to_string(height) + "x24",
                                                                         "-nolisten", "tcp", "-noreset"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string number;
    while ((number = displayNumber(m_server->output())).empty()) {
        // Stops early when the server has died, and puts its own output into the reason.
        if (!m_server->running() || std::chrono::steady_clock::now() > deadline) {
            m_why = "Xvfb did not start: " + m_server->output();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.c_str());
    if (!m_display) m_why = "cannot connect to Xvfb on " + m_name;
}

XServer::~XServer()
{
    // The connection closes before the server ends, because Xlib treats a lost connection as fatal
    // to the process.
    if (m_display) XCloseDisplay(m_display);
    if (m_server && m_server->running()) {
        // Asked to end, the server removes its lock file and socket.
        m_server->signal(SIGTERM);
        // If the server outlasts this wait, the Process destructor kills it when m_server is
        // destroyed.
        m_server->wait(std::chrono::seconds(10));
    }
}

XWindow XServer::findWindow(const std::string& title, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Xlib has one error handler for the whole process, so the previous one is kept and restored
    // below.
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    Window found = 0;
    while (!found && std::chrono::steady_clock::now() <= deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                char* name = nullptr;
                // A window can vanish between the listing and these calls; each failed call just
                // passes it over. Only viewable windows count, so one that is created but not yet
                // mapped is waited for.
                if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                    XFetchName(m_display, children[i], &name) && name && title == name)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Errors arrive asynchronously; the sync collects those still due while they are being
    // ignored.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return found;
}

Rect XServer::windowRect(XWindow window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes)) return Rect();
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to the root. A 640 by 480 window at (100, 50) gives Rect(100, 50, 740, 530).
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return Rect(x, y, x + attributes.width, y + attributes.height);
}

std::vector<uint32_t> XServer::capture(const Rect& area)
{
    std::vector<uint32_t> pixels;
    // The area must lie wholly on the screen, or the server answers with a BadMatch error.
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.left, area.top,
                              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes,
                              ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(area.width()) * area.height());
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            // The masks come from the image, so the result has the same channel order whatever the
            // server's pixel layout.
            pixels.push_back(uint32_t(channel(pixel, image->red_mask)) << 16 |
                             uint32_t(channel(pixel, image->green_mask)) << 8 |
                             uint32_t(channel(pixel, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool XServer::xdotool(const std::vector<std::string>& commands, std::string& output)
{
    // run() gives up after 60 seconds with status -1, which counts as failure here.
    RunResult result = run(kXdotool, commands, {{"DISPLAY", m_name}});
    output = result.output;
    return result.status == 0;
}

void XServer::closeWindow(XWindow window)
{
    // A client message carries the protocol's atom in its first long, and format 32 says that the
    // data are longs.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    // Sends the queued event now and waits until the server has processed it.
    XSync(m_display, False);
}

}  // namespace testsupport
