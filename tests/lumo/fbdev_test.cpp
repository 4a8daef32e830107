// The framebuffer display, against a fake framebuffer driver.
#include "fake_framebuffer.h"
#include "gui_harness.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "lumo/debug.h"
#include "lumo/display.h"
#include "lumo/display/fbdev.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/kd.h>
#include <string>

using fake::FakeFramebuffer;
using fake::FakeKernel;
using testsupport::DeviceRoot;
using testsupport::StdoutCapture;

namespace {

class FbdevTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeFramebuffer> plug(int width, int height, int bpp, int lineLength = 0)
    {
        auto fb = std::make_shared<FakeFramebuffer>(width, height, bpp, lineLength);
        kernel.add(root.file("dev/fb0"), fb);
        return fb;
    }
    std::unique_ptr<FbdevDisplay> open()
    {
        std::string error;
        auto display = FbdevDisplay::open(error);
        EXPECT_TRUE(display) << error;
        return display;
    }
    DeviceRoot root;
    FakeKernel kernel;
};

}  // namespace

TEST_F(FbdevTest, SixteenBitsWithLongLinesGetOnlyTheChangedArea)
{
    auto fb = plug(100, 50, 16, 256);  // 200 bytes of pixels in each 256-byte line
    auto display = open();
    ASSERT_TRUE(display);
    EXPECT_EQ(display->width(), 100);
    EXPECT_EQ(display->height(), 50);

    Bitmap frame(100, 50, 0x1234);
    frame.setPixel(10, 20, 0xf800);
    display->flush(frame, Rect(10, 20, 14, 22));
    EXPECT_EQ(fb->pixel(10, 20), 0xf800u);
    EXPECT_EQ(fb->pixel(13, 21), 0x1234u);
    EXPECT_EQ(fb->touchedBytes(), 4u * 2 * 2);

    // The whole screen: the padding at the end of each line stays as the driver had it.
    display->flush(frame, Rect(0, 0, 100, 50));
    EXPECT_EQ(fb->touchedBytes(), 100u * 50 * 2);
    EXPECT_EQ(fb->pixel(99, 49), 0x1234u);
}

// Lines of the memory exactly as long as the frame's: whole lines go across in one copy for each run
// of the frame's rows that adjoin, which must still start and end at the changed area's first and
// last line, at either edge of the screen.
TEST_F(FbdevTest, SixteenBitsWithTightLinesGetWholeLinesOfTheChangedArea)
{
    auto fb = plug(100, 50, 16);
    auto display = open();
    ASSERT_TRUE(display);
    Bitmap frame(100, 50);
    for (int y = 0; y < 50; ++y) frame.fill(Rect(0, y, 100, y + 1), static_cast<Color>(0x100 + y));
    const uint32_t untouched = FakeFramebuffer::kUntouched * 0x0101u;

    display->flush(frame, Rect(-3, 40, 120, 70));  // the last ten lines, cut to the screen
    EXPECT_EQ(fb->touchedBytes(), 100u * 10 * 2);
    EXPECT_EQ(fb->pixel(99, 39), untouched);
    EXPECT_EQ(fb->pixel(0, 40), 0x128u);
    EXPECT_EQ(fb->pixel(99, 49), 0x131u);

    display->flush(frame, Rect(0, 0, 100, 1));
    EXPECT_EQ(fb->touchedBytes(), 100u * 11 * 2);
    EXPECT_EQ(fb->pixel(0, 0), 0x100u);
    EXPECT_EQ(fb->pixel(99, 0), 0x100u);
    EXPECT_EQ(fb->pixel(0, 1), untouched);

    display->flush(frame, Rect(1, 5, 100, 6));  // not whole lines: row by row
    EXPECT_EQ(fb->touchedBytes(), 100u * 11 * 2 + 99 * 2);
    EXPECT_EQ(fb->pixel(0, 5), untouched);
    EXPECT_EQ(fb->pixel(1, 5), 0x105u);

    // Rows rotated in the frame's table lie apart in its memory: each reaches the line it shows.
    frame.rotateRows(10, 40, -7);
    display->flush(frame, frame.rect());
    for (int y = 0; y < 50; ++y) {
        const int shows = y >= 10 && y < 40 ? 10 + (y - 10 + 7) % 30 : y;
        ASSERT_EQ(fb->pixel(0, y), 0x100u + shows) << "line " << y;
        ASSERT_EQ(fb->pixel(99, y), 0x100u + shows) << "line " << y;
    }
}

TEST_F(FbdevTest, ThirtyTwoBitsConvertEachChannel)
{
    auto fb = plug(64, 32, 32, 64 * 4 + 64);
    auto display = open();
    ASSERT_TRUE(display);
    struct Case {
        Color in;
        uint32_t out;
    } cases[] = {{0xffff, 0xffffff}, {0xf800, 0xff0000}, {0x07e0, 0x00ff00}, {0x001f, 0x0000ff}, {0, 0}};
    Bitmap frame(64, 32);
    for (int i = 0; i < 5; ++i) frame.setPixel(i, 3, cases[i].in);
    display->flush(frame, Rect(0, 3, 5, 4));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fb->pixel(i, 3), cases[i].out) << i;
    EXPECT_EQ(fb->touchedBytes(), 5u * 4);

    // Areas beyond the screen are cut, not written past the memory.
    display->flush(frame, Rect(60, 30, 200, 200));
    EXPECT_EQ(fb->touchedBytes(), 5u * 4 + 4 * 2 * 4);
}

// A screen panned within a larger one, in colour fields of another order: the frame lands at the
// visible screen's place, each channel in its field (a transparency field opaque).
TEST_F(FbdevTest, PannedScreensInOtherColourFieldsGetTheirPixelsInPlace)
{
    struct Case {
        const char* what;
        int bitsPerPixel;
        std::function<void(fb_var_screeninfo&)> fields;
        uint32_t orange;  // rgb565(255, 128, 0) as the driver holds it
    } cases[] = {
        {"BGR565", 16,
         [](fb_var_screeninfo& var) {
             var.red = {0, 5, 0};
             var.blue = {11, 5, 0};
         },
         0x041f},
        {"ABGR8888", 32,
         [](fb_var_screeninfo& var) {
             var.red = {0, 8, 0};
             var.blue = {16, 8, 0};
             var.transp = {24, 8, 0};
         },
         0xff0081ff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fb = plug(100, 50, c.bitsPerPixel, 256 * c.bitsPerPixel / 8);
        fb->pan(30, 12);
        c.fields(fb->var);
        auto display = open();
        ASSERT_TRUE(display);
        Bitmap frame(100, 50, 0);
        frame.setPixel(99, 49, rgb565(255, 128, 0));
        display->flush(frame, Rect(99, 49, 100, 50));
        EXPECT_EQ(fb->pixel(99, 49), c.orange);
        EXPECT_EQ(fb->touchedBytes(), size_t(c.bitsPerPixel / 8));
    }
}

// Every value of the driver is checked in 64 bits: sums and products that would wrap in 32 bits
// cannot sneak a mapping too small for the writes past the checks.
TEST(FbdevScreenInfo, DriverValuesAreCheckedWithoutOverflow)
{
    auto good = [](int bitsPerPixel) {
        fake::FakeFramebuffer fb(800, 480, bitsPerPixel);
        return std::make_pair(fb.var, fb.fix);
    };
    struct Case {
        const char* what;
        int bitsPerPixel;
        void (*spoil)(fb_var_screeninfo&, fb_fix_screeninfo&);
        const char* problem;  // null: usable
    } cases[] = {
        {"16 bits", 16, [](fb_var_screeninfo&, fb_fix_screeninfo&) {}, nullptr},
        {"32 bits", 32, [](fb_var_screeninfo&, fb_fix_screeninfo&) {}, nullptr},
        {"8 bits", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.bits_per_pixel = 8; }, "only 16 and 32"},
        {"no width", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.xres = 0; }, "screen size"},
        {"huge screen", 32, [](fb_var_screeninfo& v, fb_fix_screeninfo& f) { v.xres = v.yres = 8192; f.line_length = 32768; f.smem_len = 0; },
         "screen size"},
        {"short lines", 16, [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 1598; }, "lines shorter"},
        // (xoffset + xres) * 4 wraps to 1600 in 32 bits.
        {"wrapping x offset", 32, [](fb_var_screeninfo& v, fb_fix_screeninfo& f) { v.xoffset = 0x40000000u; f.line_length = 3200; },
         "lines shorter"},
        // line_length * (yoffset + yres) wraps in 32 bits; and yoffset + yres itself wraps.
        {"wrapping y offset", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo& f) { v.yoffset = 0xffffff00u; f.smem_len = 0; },
         "more memory than is mapped"},
        {"beyond the memory", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.yoffset = 1; }, "beyond the framebuffer memory"},
        {"field past the pixel", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.red.offset = 0xfffffff0u; }, "colour fields"},
        {"field too long", 32, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.transp = {24, 0xffffffffu, 0}; }, "colour fields"},
        {"no green", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.green.length = 0; }, "colour fields"},
    };
    for (const Case& c : cases) {
        auto [var, fix] = good(c.bitsPerPixel);
        c.spoil(var, fix);
        uint64_t length = 0;
        const char* problem = checkScreenInfo(var, fix, length);
        if (!c.problem) {
            EXPECT_EQ(problem, nullptr) << c.what << ": " << problem;
            EXPECT_EQ(length, uint64_t(fix.line_length) * var.yres) << c.what;
        } else {
            ASSERT_NE(problem, nullptr) << c.what;
            EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.what << ": " << problem;
        }
    }
}

// On the device, a screen that nobody can see must not pass for a running one: the runtime does not
// come up, and says why.
TEST_F(FbdevTest, AnUnusableFramebufferIsAnErrorUnlessHeadlessWasAskedFor)
{
    plug(100, 10, 8);
    std::string error;
    EXPECT_FALSE(FbdevDisplay::open(error));
    EXPECT_EQ(error, "cannot use the framebuffer " + root.file("dev/fb0") + ": only 16 and 32 bits per pixel are supported");

    kernel.unplug(root.file("dev/fb0"));
    for (const char* choice : {"", "fbdev"}) {
        testsupport::ScopedEnv display("KIOSKER_DISPLAY", choice);
        StdoutCapture captured;
        GuiRT rt;
        EXPECT_EQ(rt.init(), -1) << choice;
        EXPECT_FALSE(rt.isUp());
        EXPECT_EQ(captured.finish(), "[Display] cannot use the framebuffer " + root.file("dev/fb0") +
                                         ": open: No such file or directory; KIOSKER_DISPLAY=headless runs without a "
                                         "screen\n");
    }
}

namespace {

// The text console: its mode, as KDGETMODE and KDSETMODE see it.
class FakeConsole : public fake::FakeDevice {
public:
    int ioctl(int, unsigned long request, void* arg) override
    {
        if (request == KDGETMODE) {
            *static_cast<int*>(arg) = mode;
            return 0;
        }
        if (request == KDSETMODE) {
            mode = static_cast<int>(reinterpret_cast<long>(arg));
            return 0;
        }
        errno = ENOTTY;
        return -1;
    }
    int mode = KD_TEXT;
};

}  // namespace

TEST_F(FbdevTest, TheConsoleIsInGraphicsModeWhileTheDisplayIsOpen)
{
    plug(32, 32, 16);
    auto console = std::make_shared<FakeConsole>();
    kernel.add(root.file("dev/tty0"), console);
    {
        auto display = open();
        ASSERT_TRUE(display);
        EXPECT_EQ(console->mode, KD_GRAPHICS);
    }
    EXPECT_EQ(console->mode, KD_TEXT);
    EXPECT_EQ(kernel.openCount(), 0);
}

// On a real kernel the console stays in graphics mode after a killed program: init's SIGTERM at
// power-off, ^C, a hang-up, a quit, an alarm or SIGUSR2 must end the loop, so that the display is
// given back.
TEST_F(FbdevTest, TheSignalsThatEndTheProgramEndTheLoopAndTheConsoleComesBack)
{
    plug(32, 32, 16);
    auto console = std::make_shared<FakeConsole>();
    kernel.add(root.file("dev/tty0"), console);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR2}) {
        {
            testsupport::GuiHarness<> gui(open());
            EXPECT_EQ(console->mode, KD_GRAPHICS);
            StdoutCapture captured;
            raise(signal);
            EXPECT_EQ(gui.app().run(), 128 + signal);
            EXPECT_NE(captured.finish().find("[GuiRT] signal " + std::to_string(signal) + ": the program ends"),
                      std::string::npos);
        }
        EXPECT_EQ(console->mode, KD_TEXT) << signal;
    }
}

namespace {

// The console's modes as a child process sets them, written to a pipe that outlives the child.
class ReportingConsole : public FakeConsole {
public:
    explicit ReportingConsole(int pipe) : m_pipe(pipe) {}
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        const int result = FakeConsole::ioctl(fd, request, arg);
        if (request == KDSETMODE) {
            const char report = mode == KD_TEXT ? 't' : 'g';
            (void)::write(m_pipe, &report, 1);
        }
        return result;
    }

private:
    int m_pipe;
};

// Runs `die` in a child process that has the framebuffer display open on the fakes; its status, and
// the console modes it set in order ('g' graphics, 't' text).
std::pair<int, std::string> dieWithTheDisplayOpen(const std::string& root, const std::function<void(GuiApp&)>& die)
{
    int modes[2];
    EXPECT_EQ(pipe(modes), 0);
    pid_t child = fork();
    if (child == 0) {
        close(modes[0]);
        FakeKernel kernel;
        kernel.add(root + "/dev/fb0", std::make_shared<FakeFramebuffer>(32, 32, 16));
        kernel.add(root + "/dev/tty0", std::make_shared<ReportingConsole>(modes[1]));
        std::string error;
        install_sigchk();
        testsupport::GuiHarness<> gui(FbdevDisplay::open(error));
        die(gui.app());
        _exit(0);
    }
    close(modes[1]);
    std::string seen;
    char mode;
    while (read(modes[0], &mode, 1) == 1) seen += mode;
    close(modes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {status, seen};
}

}  // namespace

// A crash gives the console back before the process dies of it.
TEST_F(FbdevTest, ACrashGivesTheConsoleBackBeforeTheProgramDies)
{
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        testing::internal::CaptureStderr();  // the backtrace
        auto [status, modes] = dieWithTheDisplayOpen(root.path(), [signal](GuiApp&) { raise(signal); });
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(modes, "gt") << signal;
    }
}

// A second SIGTERM while the loop is held up (a test item that hangs, and never lets the loop see
// the first) ends the program at once, with the console given back.
TEST_F(FbdevTest, ASecondSigtermEndsTheProgramWhileTheLoopIsHeldUp)
{
    auto [status, modes] = dieWithTheDisplayOpen(root.path(), [](GuiApp&) {
        raise(SIGTERM);  // asks the loop to end: nothing more
        raise(SIGTERM);
        pause();  // held up for good, but for the second signal
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(modes, "gt");
}

TEST_F(FbdevTest, TheMappingIsReleasedWithTheDisplay)
{
    auto fb = plug(32, 32, 16);
    {
        auto display = open();
        ASSERT_TRUE(display);
        EXPECT_EQ(fb->mappings, 1);
    }
    EXPECT_EQ(fb->mappings, 0);
    EXPECT_EQ(kernel.openCount(), 0);
}
