// The cursor: which picture shows, and whether it shows, for the pointer mode and the status.
#include "gui_harness.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "lumo/cursor.h"
#include "lumo/image.h"
#include "shell/qorcursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using testsupport::GuiHarness;
using testsupport::ScopedCwd;
using testsupport::TempDir;

namespace {

// Both arrow pictures, plain and busy, use this key, so the key alone cannot tell them apart.
constexpr Color kPointerKey = 0xf33a;
constexpr Color kBusyKey = 0x7119;

struct PictureSize {
    int width;
    int height;
};

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored mode and status outlive a test: start each one as the program starts.
        QorCursor::init();
        QorCursor::setType(false);
        QorCursor::setStatus(CURSOR_NORMAL);
    }
    // Runs before the fixture's members are destroyed, so the harness and its screen still exist
    // while the cursor lets go of its pictures.
    void TearDown() override { QorCursor::term(); }

    Screen& screen() { return gui.rt().screen(); }
    PictureSize shown()
    {
        // A screen without a picture gives 0x0, while sizeOf() gives -1x-1 for a file that does
        // not load. The two can therefore never compare equal and let a missing file pass as a
        // match.
        const Bitmap* picture = screen().cursorPicture();
        return picture ? PictureSize{picture->width(), picture->height()} : PictureSize{0, 0};
    }
    static PictureSize sizeOf(const char* path)
    {
        std::unique_ptr<Bitmap> picture(ImageMan::load(path));
        return picture ? PictureSize{picture->width(), picture->height()} : PictureSize{-1, -1};
    }
    // Compares size and colour key, not pixels. That is enough to identify a picture: the busy one
    // has its own key, and the two that share a key differ in width, which the first test checks.
    void expectShown(const char* path, Color key)
    {
        PictureSize want = sizeOf(path), got = shown();
        EXPECT_EQ(got.width, want.width) << path;
        EXPECT_EQ(got.height, want.height) << path;
        EXPECT_EQ(screen().cursorColorKey(), key) << path;
    }

    // Declared before `gui`, so the relative "res/" paths already resolve when the harness starts
    // and still do while it is torn down.
    ScopedCwd cwd{KIOSKER_SOURCE_DIR};
    GuiHarness<> gui;
};

}  // namespace

TEST_F(CursorTest, ThePicturesAreDistinctAndKeyedOnTheirCorners)
{
    struct Case {
        const char* path;
        Color key;
    } cases[] = {
        {"res/cursor_busy.bmp", kBusyKey},
        {"res/cursor_pointer.bmp", kPointerKey},
        {"res/cursor_pointer_busy.bmp", kPointerKey},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Bitmap> picture(ImageMan::load(c.path));
        ASSERT_TRUE(picture) << c.path;
        // The bottom-right corner is background: the colour key must survive the file.
        EXPECT_EQ(picture->pixel(picture->width() - 1, picture->height() - 1), c.key) << c.path;
        EXPECT_LE(picture->width(), 32);
        EXPECT_LE(picture->height(), 32);
    }
    EXPECT_NE(sizeOf("res/cursor_pointer.bmp").width, sizeOf("res/cursor_pointer_busy.bmp").width);
}

TEST_F(CursorTest, WithATouchScreenOnlyTheBusyPictureShowsAndOnlyWhileBusy)
{
    EXPECT_FALSE(screen().cursorVisible());
    EXPECT_EQ(screen().cursorPos().x, 400);
    EXPECT_EQ(screen().cursorPos().y, 240);

    QorCursor::setStatus(CURSOR_BUSY);
    EXPECT_TRUE(screen().cursorVisible());
    expectShown("res/cursor_busy.bmp", kBusyKey);

    // Kept to compare addresses: going back to normal must leave this very bitmap in place, not
    // one that merely has the same size.
    const Bitmap* busy = screen().cursorPicture();
    QorCursor::setStatus(CURSOR_NORMAL);
    EXPECT_FALSE(screen().cursorVisible());
    EXPECT_EQ(screen().cursorPicture(), busy);  // hidden, not changed
}

TEST_F(CursorTest, WithAPointerDeviceTheArrowAlwaysShows)
{
    QorCursor::setType(true);
    // SetUp already left the status at normal, so it is the change of pointer mode that has to
    // bring the arrow here.
    QorCursor::setStatus(CURSOR_NORMAL);
    EXPECT_TRUE(screen().cursorVisible());
    expectShown("res/cursor_pointer.bmp", kPointerKey);

    QorCursor::setStatus(CURSOR_BUSY);
    EXPECT_TRUE(screen().cursorVisible());
    expectShown("res/cursor_pointer_busy.bmp", kPointerKey);

    // Coming from busy, the arrow's return shows that 7 was taken as normal and not ignored.
    QorCursor::setStatus(static_cast<cursor_status>(7));  // any value but 0 is normal
    EXPECT_TRUE(screen().cursorVisible());
    expectShown("res/cursor_pointer.bmp", kPointerKey);
}

TEST_F(CursorTest, OnlyLosingThePointerDeviceCentresTheCursor)
{
    QorCursor::setType(true);
    Cursor::setPos(10, 20);
    // Already true, so nothing is lost and 10, 20 must stay. Only the step from true to false
    // moves the cursor to 400, 240.
    QorCursor::setType(true);
    EXPECT_EQ(screen().cursorPos().x, 10);
    EXPECT_EQ(screen().cursorPos().y, 20);
    QorCursor::setType(false);
    EXPECT_EQ(screen().cursorPos().x, 400);
    EXPECT_EQ(screen().cursorPos().y, 240);
}

TEST_F(CursorTest, TheSameStatusAgainSetsTheVisibilityButNotThePicture)
{
    QorCursor::setType(true);
    QorCursor::setStatus(CURSOR_NORMAL);
    // Set behind QorCursor's back, together with the hidden state, to reveal what a repeated
    // status touches: the foreign picture must survive, the visibility must be restored.
    Bitmap foreign(3, 3);
    Cursor::changeCursorBmp(&foreign, 0x1234);
    Cursor::setVisible(false);

    QorCursor::setStatus(CURSOR_NORMAL);
    EXPECT_EQ(screen().cursorPicture(), &foreign);
    EXPECT_TRUE(screen().cursorVisible());
    // `foreign` is destroyed when the test body ends, which is before TearDown. TearDown then
    // calls term() a second time, so term() has to bear being repeated.
    QorCursor::term();  // before `foreign` goes
}

// Does not use the fixture, whose working directory is the source tree where the pictures can be
// found.
TEST(CursorWithoutPictures, MissingFilesShowNoPictureAndStopNothing)
{
    TempDir empty;
    ScopedCwd cwd(empty.path());
    GuiHarness<> gui;
    testsupport::StdoutCapture captured;
    // A picture that fails to load is printed but is no failure of init(), which still returns 0.
    EXPECT_EQ(QorCursor::init(), 0);
    std::string out = captured.finish();
    EXPECT_NE(out.find("cannot load res/cursor_busy.bmp"), std::string::npos) << out;
    QorCursor::setType(false);
    QorCursor::setStatus(CURSOR_BUSY);
    // Visibility follows the status even without a picture, so a visible cursor with a null
    // picture is a valid state.
    EXPECT_TRUE(gui.rt().screen().cursorVisible());
    EXPECT_EQ(gui.rt().screen().cursorPicture(), nullptr);
    QorCursor::setStatus(CURSOR_NORMAL);
    QorCursor::term();
}
