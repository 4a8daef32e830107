// The screen: snapshots (on SIGUSR1 and at the end), the cursor sprite, displays.
#include "gui_harness.h"

#include "lumo/cursor.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/image.h"
#include "lumo/png_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

constexpr Color kRed = 0xf800, kGreen = 0x07e0, kKey = 0xf81f;

std::unique_ptr<Bitmap> load(const std::string& path) { return std::unique_ptr<Bitmap>(ImageMan::load(path.c_str())); }

}  // namespace

TEST(Screen, SnapshotsShowTheScreenWithTheCursorOnSignalAndAtTheEnd)
{
    TempDir dir;
    const std::string shot = dir.file("shot.png");
    ScopedEnv display("KIOSKER_DISPLAY", "headless:320x240");
    ScopedEnv snapshot("KIOSKER_SNAPSHOT", shot);
    Bitmap arrow(4, 4, kGreen);
    arrow.setPixel(0, 0, kKey);
    {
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

        testing::internal::CaptureStdout();
        raise(SIGUSR1);
        ASSERT_TRUE(app.runUntilIdle());
        EXPECT_NE(testing::internal::GetCapturedStdout().find("snapshot written"), std::string::npos);
        auto picture = load(shot);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 320);
        EXPECT_EQ(picture->pixel(5, 5), kRed);
        EXPECT_EQ(picture->pixel(11, 21), kGreen);
        EXPECT_EQ(picture->pixel(10, 20), kRed);  // the cursor's transparent colour
        EXPECT_EQ(rt.screen().frame().pixel(11, 21), kRed);  // the sprite is not part of the frame

        std::remove(shot.c_str());
        Cursor::moveTo(100, 100);
        Cursor::setVisible(false);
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
    testing::internal::CaptureStdout();
    EXPECT_EQ(Cursor::create(dir.file("missing.bmp").c_str(), kKey), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot load"), std::string::npos);
    EXPECT_EQ(gui.rt().screen().cursorPicture()->width(), 3);  // the earlier picture stays
}

TEST(Screen, DisplaySpecifications)
{
    struct Case {
        const char* choice;
        int width, height;
        bool reported;
    } cases[] = {
        {"headless", 800, 480, false},    {"headless:1024x600", 1024, 600, false}, {"headless:0x5", 800, 480, true},
        {"headless:99999x5", 800, 480, true}, {"headless:12x", 800, 480, true},   {"nonsense", 800, 480, true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::unique_ptr<DisplayBackend> display = openDisplay(c.choice);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(display->width(), c.width) << c.choice;
        EXPECT_EQ(display->height(), c.height) << c.choice;
        EXPECT_EQ(!out.empty(), c.reported) << c.choice << ": " << out;
    }
}
