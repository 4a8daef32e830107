// The desktop window under a real X server (Xvfb), chosen with KIOSKER_DISPLAY from the desktop's
// table of displays: what it shows, the input it hands on, closing it, and what an idle window costs.
#include "stdout_capture.h"
#include "temp_dir.h"
#include "x_server.h"

#include "lumo/display.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/png_writer.h"
#include "lumo/screen.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testsupport::ScopedEnv;
using testsupport::StdoutCapture;
using testsupport::XServer;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kScale = 3;

// Writes down what the window hands on.
class RecordingHandler : public DisplayInputHandler {
public:
    RecordingHandler() : m_previous(setDisplayInputHandler(this)) {}
    ~RecordingHandler() override { setDisplayInputHandler(m_previous); }
    void onPointer(int x, int y, bool down) override
    {
        add("pointer " + std::to_string(x) + "," + std::to_string(y) + (down ? " down" : " up"));
    }
    void onKey(int code, bool down) override { add("key " + std::to_string(code) + (down ? " down" : " up")); }
    void onClose() override { add("close"); }

    std::vector<std::string> seen;

private:
    // A pointer that did not move (SDL adds such motion on entering the window) says nothing new.
    void add(const std::string& what)
    {
        if (seen.empty() || seen.back() != what) seen.push_back(what);
    }
    DisplayInputHandler* m_previous;
};

class CountingApp : public GuiApp {
public:
    int onIdle() override
    {
        ++idleSteps;
        return 0;
    }
    int idleSteps = 0;
};

uint32_t rgb888(Color c) { return uint32_t(red8(c)) << 16 | uint32_t(green8(c)) << 8 | blue8(c); }

class SdlWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.up()) << "no X server for the desktop window: " << m_x.why();
        // Xvfb starts with the pointer in the middle of its screen, where the window will open: it
        // moves away first, so that the window's first events are those of a test.
        xdotool({"mousemove", "0", "0"});
        ASSERT_EQ(m_rt.init(), 0);
        m_app.init("sdl window test");
        m_window = m_x.findWindow("kiosker");
        ASSERT_NE(m_window, 0u) << "no window on " << m_x.name();
        m_place = m_x.windowRect(m_window);
        ASSERT_EQ(m_place.width(), kWidth * kScale);
        ASSERT_EQ(m_place.height(), kHeight * kScale);
        std::string why;
        ASSERT_TRUE(stepUntil([&] { return windowShows(frame(), why); })) << why;
    }

    void xdotool(const std::vector<std::string>& commands)
    {
        std::string output;
        EXPECT_TRUE(m_x.xdotool(commands, output)) << output;
    }

    // A point of the screen, as the X screen's coordinates of the middle of its block in the window.
    std::vector<std::string> windowPoint(int x, int y) const
    {
        return {std::to_string(m_place.left + x * kScale + kScale / 2),
                std::to_string(m_place.top + y * kScale + kScale / 2)};
    }

    Bitmap& frame() { return m_rt.screen().frame(); }

    // Runs the loop, without waiting in it, until `done` or a generous limit (a loaded machine).
    bool stepUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            m_app.step(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Whether the window shows `screen`, each pixel as a kScale x kScale block; the first difference
    // goes to `why`. The X screenshot stays in m_shot.
    bool windowShows(const Bitmap& screen, std::string& why)
    {
        m_shot = m_x.capture(m_place);
        if (m_shot.size() != size_t(m_place.width()) * m_place.height()) {
            why = "no screenshot";
            return false;
        }
        for (int y = 0; y < m_place.height(); ++y) {
            for (int x = 0; x < m_place.width(); ++x) {
                uint32_t want = rgb888(screen.pixel(x / kScale, y / kScale));
                uint32_t got = m_shot[size_t(y) * m_place.width() + x];
                if (got != want) {
                    char text[96];
                    std::snprintf(text, sizeof text, "window pixel %d,%d is %06x, not %06x", x, y, got, want);
                    why = text;
                    return false;
                }
            }
        }
        return true;
    }

    // Also keeps the last X screenshot as <build>/tests/lumo/snapshots/<name>.png for a person.
    void expectWindowShows(const Bitmap& screen, const std::string& name)
    {
        std::string why;
        EXPECT_TRUE(stepUntil([&] { return windowShows(screen, why); })) << why << " (" << name << ".png)";
        if (m_shot.size() != size_t(m_place.width()) * m_place.height()) return;
        Bitmap shot(m_place.width(), m_place.height());
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                uint32_t c = m_shot[size_t(y) * shot.width() + x];
                shot.setPixel(x, y, rgb565(c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff));
            }
        const std::string dir = KIOSKER_DESKTOP_SHOTS;
        mkdir(dir.c_str(), 0755);
        EXPECT_EQ(writePng(shot, (dir + "/" + name + ".png").c_str()), 0) << name;
    }

    XServer m_x;
    ScopedEnv m_displayName{"DISPLAY", m_x.name()};
    ScopedEnv m_driver{"SDL_VIDEODRIVER", "x11"};
    ScopedEnv m_choice{"KIOSKER_DISPLAY", "sdl:" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                              ",scale=" + std::to_string(kScale)};
    ScopedEnv m_noSnapshot{"KIOSKER_SNAPSHOT"};
    GuiRT m_rt;
    CountingApp m_app;
    testsupport::XWindow m_window = 0;
    Rect m_place;
    std::vector<uint32_t> m_shot;
};

TEST_F(SdlWindow, ShowsTheScreenScaledAndEachStepOnlyWhatChanged)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) frame().setPixel(x, y, rgb565(x * 4, y * 5, (x + y) * 2));
    m_rt.screen().markChanged(frame().rect());
    Bitmap shown = frame();
    expectWindowShows(shown, "sdl_window_colours");

    // The changed areas of a step reach the window; pixels that changed without being marked do not.
    for (const Rect& area : {Rect(10, 10, 20, 16), Rect(50, 2, 64, 9)}) {
        frame().fill(area, 0xf800);
        m_rt.screen().markChanged(area);
        shown.fill(area, 0xf800);
    }
    frame().fill(Rect(40, 30, 44, 34), 0x001f);
    expectWindowShows(shown, "sdl_window_changed_areas");
}

TEST_F(SdlWindow, ClicksAndDragsReachTheHandlerAsScreenPoints)
{
    RecordingHandler handler;
    std::vector<std::string> commands{"mousemove"};
    auto add = [&commands](std::vector<std::string> more) { commands.insert(commands.end(), more.begin(), more.end()); };
    add(windowPoint(10, 20));
    add({"mousedown", "1", "mousemove"});
    add(windowPoint(30, 5));
    // A drag that leaves the window goes on at its edge.
    add({"mousemove", std::to_string(m_place.right + 40), std::to_string(m_place.bottom + 40), "mouseup", "1"});
    xdotool(commands);
    const std::vector<std::string> pointer{"pointer 10,20 up",   "pointer 10,20 down", "pointer 30,5 down",
                                           "pointer 63,47 down", "pointer 63,47 up"};
    EXPECT_TRUE(stepUntil([&] { return handler.seen.size() >= pointer.size(); }));
    EXPECT_EQ(handler.seen, pointer);
}

TEST_F(SdlWindow, KeysReachTheHandlerAsLinuxKeyCodes)
{
    RecordingHandler handler;
    // Each key as a person presses it, named as X names what it gives; the keypad without Num Lock.
    // Not the right-hand modifiers: xdotool holds the left one with them.
    const std::pair<const char*, int> keys[] = {
        {"a", KEY_A},           {"m", KEY_M},                {"z", KEY_Z},           {"1", KEY_1},
        {"0", KEY_0},           {"Return", KEY_ENTER},       {"Escape", KEY_ESC},    {"Up", KEY_UP},
        {"Down", KEY_DOWN},     {"Left", KEY_LEFT},          {"Right", KEY_RIGHT},   {"BackSpace", KEY_BACKSPACE},
        {"Tab", KEY_TAB},       {"space", KEY_SPACE},        {"Shift_L", KEY_LEFTSHIFT}, {"Control_L", KEY_LEFTCTRL},
        {"KP_Insert", KEY_KP0}, {"KP_Begin", KEY_KP5},       {"KP_Prior", KEY_KP9},  {"KP_Delete", KEY_KPDOT},
        {"KP_Enter", KEY_KPENTER}, {"KP_Add", KEY_KPPLUS},   {"KP_Subtract", KEY_KPMINUS},
        {"KP_Multiply", KEY_KPASTERISK}, {"KP_Divide", KEY_KPSLASH}, {"F1", KEY_F1}, {"F10", KEY_F10},
        {"F12", KEY_F12},       {"Caps_Lock", KEY_CAPSLOCK}, {"Num_Lock", KEY_NUMLOCK},
        {"Caps_Lock", KEY_CAPSLOCK}, {"Num_Lock", KEY_NUMLOCK},  // the locks back off
    };
    std::vector<std::string> commands{"windowfocus", "--sync", std::to_string(m_window)};
    std::vector<std::string> typed;
    for (const auto& [name, code] : keys) {
        commands.insert(commands.end(), {"keydown", name, "keyup", name});
        typed.push_back("key " + std::to_string(code) + " down");
        typed.push_back("key " + std::to_string(code) + " up");
    }
    xdotool(commands);
    EXPECT_TRUE(stepUntil([&] { return handler.seen.size() >= typed.size(); }));
    EXPECT_EQ(handler.seen, typed);
}

TEST_F(SdlWindow, ClosingItWithoutAHandlerEndsTheLoopWithStatusZero)
{
    // The loop sleeps in poll() with nothing to wake it but the X connection: the close must.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_x.closeWindow(m_window);
    });
    // Should the close be lost, the test fails instead of hanging.
    int guard = m_app.msgLoop().addTimer(60000, [](void*, int) { theGuiApp()->exit(99); }, nullptr);
    EXPECT_EQ(m_app.run(), 0);
    closer.join();
    m_app.msgLoop().delTimer(guard);
}

TEST_F(SdlWindow, ClosingItWithAHandlerIsTheHandlersToAnswer)
{
    RecordingHandler handler;
    m_x.closeWindow(m_window);
    EXPECT_TRUE(stepUntil([&] { return !handler.seen.empty(); }));
    EXPECT_EQ(handler.seen, std::vector<std::string>{"close"});
}

TEST_F(SdlWindow, AnIdleWindowLetsTheLoopSleep)
{
    m_app.idleSteps = 0;
    // A second of a loop with nothing to do: a few steps at most, where collecting the window's
    // events by polling would take a hundred.
    m_app.msgLoop().addTimer(1000, [](void*, int) { theGuiApp()->exit(0); }, nullptr);
    EXPECT_EQ(m_app.run(), 0);
    EXPECT_LE(m_app.idleSteps, 10);
}

TEST(SdlDisplay, WithoutADesktopItIsAnErrorThatSaysWhy)
{
    ScopedEnv noDisplay("DISPLAY");
    ScopedEnv x11("SDL_VIDEODRIVER", "x11");
    GuiRT rt;
    for (const char* choice : {"sdl", "", "sdl:scale=2"}) {
        StdoutCapture captured;
        std::unique_ptr<DisplayBackend> display = openDisplay(choice);
        std::string out = captured.finish();
        EXPECT_FALSE(display) << choice;
        // The desktop's table has the window first: it is the default.
        EXPECT_NE(out.find("[Display] cannot open a desktop window: "), std::string::npos) << choice << ": " << out;
    }
    StdoutCapture captured;
    EXPECT_FALSE(openDisplay("sdl:scale=0"));
    EXPECT_NE(captured.finish().find("bad sdl option \"scale=0\""), std::string::npos);
    EXPECT_TRUE(openDisplay("headless:32x24"));
}

TEST(SdlDisplay, WithADriverThatHasNoDescriptorTheLoopStillWakesForTheWindow)
{
    // SDL's offscreen driver stands in for a desktop whose events the loop cannot watch.
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv choice("KIOSKER_DISPLAY", "sdl:32x24");
    ScopedEnv noSnapshot("KIOSKER_SNAPSHOT");
    GuiRT rt;
    ASSERT_EQ(rt.init(), 0);
    GuiApp app;
    app.init("offscreen");
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
    });
    int guard = app.msgLoop().addTimer(60000, [](void*, int) { theGuiApp()->exit(99); }, nullptr);
    EXPECT_EQ(app.run(), 0);
    closer.join();
    app.msgLoop().delTimer(guard);
}

}  // namespace
