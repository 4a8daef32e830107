// The screen: snapshots (on SIGUSR1 and at the end), the cursor sprite, displays.
#include "gui_harness.h"
#include "stdout_capture.h"

#include "lumo/cursor.h"
#include "lumo/wnd.h"
#include "lumo/display.h"
#include "lumo/image.h"
#include "lumo/png_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

using testsupport::ScopedEnv;
using testsupport::StdoutCapture;
using testsupport::TempDir;

namespace {

// RGB565 values. The key colour differs from both red and green, so a pixel where the key was
// drawn by mistake would match none of the expected colours.
constexpr Color kRed = 0xf800, kGreen = 0x07e0, kKey = 0xf81f;

// The caller owns the bitmap. Callers test the pointer first, so an absent or unreadable file
// fails the test instead of being dereferenced.
std::unique_ptr<Bitmap> load(const std::string& path) { return std::unique_ptr<Bitmap>(ImageMan::load(path.c_str())); }

}  // namespace

TEST(Screen, SnapshotsShowTheScreenWithTheCursorOnSignalAndAtTheEnd)
{
    // Declared ahead of the inner block, so the directory and both settings are still in place
    // when the GuiRT is destroyed.
    TempDir dir;
    const std::string shot = dir.file("shot.png");
    ScopedEnv display("KIOSKER_DISPLAY", "headless:320x240");
    ScopedEnv snapshot("KIOSKER_SNAPSHOT", shot);
    Bitmap arrow(4, 4, kGreen);
    // Only the corner has the key colour. With the cursor at 10,20 the corner falls on 10,20,
    // where the red shows through, and the sprite's pixel 1,1 falls on 11,21, which must be green.
    arrow.setPixel(0, 0, kKey);
    {
        // The inner block ends the life of the app and then of the GuiRT, so the closing snapshot
        // must be on disk before it is loaded below.
        GuiRT rt;
        rt.init();
        GuiApp app;
        app.init("snapshot");
        EXPECT_EQ(Display::getParam(0), 320);
        EXPECT_EQ(Display::getParam(1), 240);
        WndDC(nullptr).fillRect(Rect(0, 0, 320, 240), kRed);
        Cursor::changeCursorBmp(&arrow, kKey);
        Cursor::setPos(10, 20);
        Cursor::setVisible(true);

        testsupport::StdoutCapture captured;
        // raise() returns only after a signal handler has run. The picture and its message are
        // checked once the loop has also run until idle.
        raise(SIGUSR1);
        ASSERT_TRUE(app.runUntilIdle());
        EXPECT_NE(captured.finish().find("snapshot written"), std::string::npos);
        auto picture = load(shot);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 320);
        EXPECT_EQ(picture->pixel(5, 5), kRed);
        EXPECT_EQ(picture->pixel(11, 21), kGreen);
        EXPECT_EQ(picture->pixel(10, 20), kRed);  // the cursor's transparent colour
        EXPECT_EQ(rt.screen().frame().pixel(11, 21), kRed);  // the sprite is not part of the frame

        // With the first snapshot gone, the load after the block can succeed only if a new file
        // was written.
        std::remove(shot.c_str());
        // Moved and then hidden: were the sprite still drawn, 101,101 would be green in the last
        // picture.
        Cursor::moveTo(100, 100);
        Cursor::setVisible(false);
        // No loop step follows this fill, so the last snapshot has to include drawing that was
        // never stepped.
        WndDC(nullptr).fillRect(Rect(0, 0, 10, 10), kGreen);
    }
    auto last = load(shot);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pixel(5, 5), kGreen);
    EXPECT_EQ(last->pixel(101, 101), kRed);
}

TEST(Screen, CursorPicturesComeFromFilesAndAMissingOneIsReported)
{
    TempDir dir;
    testsupport::GuiHarness<> gui("headless:200x100");
    Bitmap picture(3, 3, kGreen);
    ASSERT_EQ(writePng(picture, dir.file("cursor.png").c_str()), 0);
    EXPECT_EQ(Cursor::create(dir.file("cursor.png").c_str(), kKey), 0);
    testsupport::StdoutCapture captured;
    EXPECT_EQ(Cursor::create(dir.file("missing.bmp").c_str(), kKey), -1);
    EXPECT_NE(captured.finish().find("cannot load"), std::string::npos);
    EXPECT_EQ(gui.rt().screen().cursorPicture()->width(), 3);  // the earlier picture stays
}

TEST(Screen, KioskerDisplayChoosesABackendFromTheTable)
{
    struct Case {
        const char* choice;
        int width, height;  // 0: refused, with a line that says why
        const char* said;
    } cases[] = {
        {"headless", 800, 480, ""},
        {"headless:1024x600", 1024, 600, ""},
        {"headless:4096x4096", 4096, 4096, ""},
        {"headless:0x5", 0, 0, "bad headless size \"0x5\""},
        {"headless:8192x8192", 0, 0, "bad headless size"},
        {"headless:99999x5", 0, 0, "bad headless size"},
        {"headless:12x", 0, 0, "bad headless size"},
        {"nonsense", 0, 0, "no display \"nonsense\" here; there are: fbdev, headless\n"},
        {"fbdev:fast", 0, 0, "fbdev takes no options"},
    };
    for (const Case& c : cases) {
        StdoutCapture captured;
        std::unique_ptr<DisplayBackend> display = openDisplay(c.choice);
        std::string out = captured.finish();
        EXPECT_NE(out.find(c.said), std::string::npos) << c.choice << ": " << out;
        // A refused choice must give no display and also print something. An accepted one, below,
        // must print nothing.
        if (!c.width) {
            EXPECT_FALSE(display) << c.choice;
            EXPECT_NE(out, "") << c.choice;
            continue;
        }
        ASSERT_TRUE(display) << c.choice;
        EXPECT_EQ(out, "") << c.choice;
        EXPECT_EQ(display->width(), c.width) << c.choice;
        EXPECT_EQ(display->height(), c.height) << c.choice;
    }
}

namespace {

// Counts what the screen hands it.
class CountingDisplay : public DisplayBackend {
public:
    // Keeps a reference, not a copy: the vector must outlive the display.
    explicit CountingDisplay(std::vector<std::string>& calls) : m_calls(calls) {}
    int width() const override { return 320; }
    int height() const override { return 240; }
    // The area is ignored, so the test sees the number and order of calls, not what they cover.
    void flush(const Bitmap&, const Rect&) override { m_calls.push_back("flush"); }
    void endFrame() override { m_calls.push_back("end of frame"); }

private:
    std::vector<std::string>& m_calls;
};

}  // namespace

TEST(Screen, AStepWritesItsChangedAreasThenEndsTheFrameOnce)
{
    // Declared before the harness, which takes over the display, and so destroyed after it.
    std::vector<std::string> calls;
    testsupport::GuiHarness<> gui(std::make_unique<CountingDisplay>(calls));
    // Lets the start-up work finish, then drops its calls so that only the step below is counted.
    gui.settle();
    calls.clear();
    WndDC screen(nullptr);
    // The three squares lie 90 pixels apart in both directions, so each is expected as a flush of
    // its own, with one end of frame after the last.
    screen.fillRect(Rect(0, 0, 10, 10), kRed);
    screen.fillRect(Rect(100, 100, 110, 110), kRed);
    screen.fillRect(Rect(200, 200, 210, 210), kRed);
    gui.app().step(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"flush", "flush", "flush", "end of frame"}));

    calls.clear();
    gui.app().step(false);  // nothing changed: nothing to show
    EXPECT_TRUE(calls.empty());
}
