// The update screen: its layout, what each report changes, and its end.
#include "gui_harness.h"
#include "mirror_display.h"
#include "pixels.h"
#include "screen_layout.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "charset/charset.h"
#include "lumo/keys.h"
#include "lumo/png_writer.h"
#include "update/updatewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>

using testsupport::DeviceRoot;
using testsupport::screen::kHeadColor;
using testsupport::GuiHarness;
using testsupport::ScopedCwd;
using testsupport::TempDir;

namespace {

void expectRect(const Rect& got, const Rect& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

class UpdateWndTest : public ::testing::Test {
protected:
    // The window, created in the working directory as it stands.
    UpdateWnd& open()
    {
        testsupport::StdoutCapture captured;
        wnd = new UpdateWnd;
        wnd->create();
        wnd->showWindow(true);
        gui.settle();
        created = captured.finish();
        return *wnd;
    }
    void TearDown() override
    {
        if (!wnd) return;
        wnd->destroy();  // the runtime deletes it
        gui.settle();
    }
    // A report as the autorun channel queues it; `utf8` goes out in GBK.
    void report(int type, int number = 0, const char* utf8 = nullptr)
    {
        LUMOMessage msg;
        msg.target = wnd;
        msg.id = 0x2003;
        msg.param1 = type;
        msg.param2 = number;
        msg.text = utf8 ? utf82str(utf8, CP_GBK) : nullptr;
        gui.app().addMsg(msg);
        gui.settle();
    }
    void reportBytes(int type, const std::string& bytes)
    {
        LUMOMessage msg;
        msg.target = wnd;
        msg.id = 0x2003;
        msg.param1 = type;
        msg.text = strdup(bytes.c_str());
        gui.app().addMsg(msg);
        gui.settle();
    }

    TempDir work;
    DeviceRoot root;
    ScopedCwd cwd{work.path()};
    // The screen as the display shows it: what every step flushed.
    testsupport::MirrorDisplay* display = new testsupport::MirrorDisplay(800, 480);  // the screen's
    GuiHarness<> gui{std::unique_ptr<DisplayBackend>(display)};
    UpdateWnd* wnd = nullptr;
    std::string created;
};

}  // namespace

TEST_F(UpdateWndTest, WithoutALogoTheScreenIsLaidOutAsOnTheDevice)
{
    UpdateWnd& w = open();
    EXPECT_EQ(created, "UpdateWnd::create()\n");
    EXPECT_EQ(w.getId(), 101);
    expectRect(w.windowRect(), Rect(0, 0, 800, 480), "window");
    expectRect(w.logoRect(), Rect(0, 0, 100, 80), "logo");
    expectRect(w.titleLabel().windowRect(), Rect(120, 0, 800, 80), "title");
    expectRect(w.grid().windowRect(), Rect(0, 80, 800, 390), "list");
    expectRect(w.progress().windowRect(), Rect(20, 410, 720, 434), "progress");
    expectRect(w.percentLabel().windowRect(), Rect(730, 410, 800, 434), "percentage");
    expectRect(w.infoLabel().windowRect(), Rect(20, 434, 720, 464), "information");
    int rows = 0, cols = 0;
    w.grid().getRowCol(rows, cols);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(w.grid().getScrollBarWidth(), 8);
    EXPECT_EQ(gui.pixel(50, 40), kHeadColor);  // no logo in its place
    EXPECT_EQ(w.getItemCount(), 0);
}

TEST_F(UpdateWndTest, TheLogoOfTheConfigurationWidensTheHeaderToFit)
{
    Bitmap wide(150, 100, 0xf800);
    ASSERT_EQ(writePng(wide, work.file("wide.png").c_str()), 0);
    Bitmap small(60, 40, 0x07e0);
    ASSERT_EQ(writePng(small, work.file("small.png").c_str()), 0);
    Bitmap tall(50, 400, 0x001f);
    ASSERT_EQ(writePng(tall, work.file("tall.png").c_str()), 0);

    struct Case {
        const char* logPath;
        Rect logoRect;
        Point logoPixel;  // where the logo shows, or (-1, -1)
        const char* note;
    } cases[] = {
        {"wide.png", Rect(0, 0, 160, 100), Point{5, 50}, ""},
        {"small.png", Rect(0, 0, 100, 80), Point{20, 20}, ""},
        {"tall.png", Rect(0, 0, 100, 80), Point{-1, -1},
         "[UpdateWnd] logo tall.png is too tall for the screen, not shown\n"},
        {"missing.png", Rect(0, 0, 100, 80), Point{-1, -1}, "[ImageMan] cannot load missing.png"},
        {"", Rect(0, 0, 100, 80), Point{-1, -1}, ""},
    };
    for (const Case& c : cases) {
        work.write("config.ini", std::string("[Log]\nlog_path=") + c.logPath + "\n");
        UpdateWnd& w = open();
        expectRect(w.logoRect(), c.logoRect, c.logPath);
        EXPECT_EQ(w.titleLabel().windowRect().left, c.logoRect.right + 20) << c.logPath;
        EXPECT_EQ(w.grid().windowRect().top, c.logoRect.bottom) << c.logPath;
        EXPECT_NE(created.find(c.note), std::string::npos) << created;
        if (c.logoPixel.x >= 0) {
            EXPECT_NE(gui.pixel(c.logoPixel.x, c.logoPixel.y), kHeadColor) << c.logPath;
            EXPECT_EQ(gui.pixel(c.logoPixel.x - 1, c.logoPixel.y), kHeadColor) << c.logPath;
        } else {
            EXPECT_EQ(gui.pixel(50, 40), kHeadColor) << c.logPath;
        }
        TearDown();
        wnd = nullptr;
    }
}

TEST_F(UpdateWndTest, ReportsSetTheTitleTheInformationAndTheProgress)
{
    UpdateWnd& w = open();
    report(2, 0, "系统升级");
    report(5, 0, "请勿关闭电源");
    report(3, 45);
    EXPECT_EQ(w.titleLabel().getText(), "系统升级");
    EXPECT_EQ(w.infoLabel().getText(), "请勿关闭电源");
    EXPECT_EQ(w.progress().getPos(), 45);
    EXPECT_EQ(w.percentLabel().getText(), "45 %");

    report(3, 100);
    EXPECT_EQ(w.percentLabel().getText(), "100 %");
    for (int outside : {101, -1, 1 << 30}) {
        report(3, outside);
        EXPECT_EQ(w.progress().getPos(), 100) << outside;
        EXPECT_EQ(w.percentLabel().getText(), "100 %") << outside;
    }

    // Nothing to show: an empty text does not convert, a missing one is no report.
    report(2, 0, "");
    report(5);
    EXPECT_EQ(w.titleLabel().getText(), "系统升级");
    EXPECT_EQ(w.infoLabel().getText(), "请勿关闭电源");
    // Unknown types change nothing.
    report(0, 0, "type zero");
    report(6, 7, "type six");
    EXPECT_EQ(w.titleLabel().getText(), "系统升级");
    EXPECT_EQ(w.getItemCount(), 0);
}

TEST_F(UpdateWndTest, LogLinesAreAddedAndTheListShowsTheLastOne)
{
    UpdateWnd& w = open();
    report(1);                    // no text: no line
    report(1, 0, "");             // nothing converts: no line
    reportBytes(1, "half \x81");  // GBK cut short: shown as far as it goes
    EXPECT_EQ(w.getItemCount(), 1);
    EXPECT_STREQ(w.line(0), "half ?");

    for (int i = 1; i < 50; ++i) {
        report(1, 0, ("复制文件 /usr/share/res/picture_" + std::to_string(i) + ".png").c_str());
        // The new line is the current one and in view, on the page's last row once the page is full.
        int first = 0, last = 0;
        w.grid().getVisibleRange(first, last);
        ASSERT_EQ(w.grid().getSelected(), i);
        ASSERT_LE(first, i);
        ASSERT_EQ(first, std::max(0, i - 6));
    }
    EXPECT_EQ(w.getItemCount(), 50);
    EXPECT_STREQ(w.line(49), "复制文件 /usr/share/res/picture_49.png");
    // Kept for the whole run, a line holds no more than its bytes and malloc's rounding.
    EXPECT_LE(malloc_usable_size(const_cast<char*>(w.line(49))), std::strlen(w.line(49)) + 1 + 16);
}

// Each new line moves the lines already shown up by a row and paints only the new one and what
// changes with it; the display must show what a repaint of the whole window shows, also when the
// operator taps the list, drags it, or presses keys between the lines, and when a line comes while
// a finger holds the list.
TEST_F(UpdateWndTest, EveryNewLineShowsWhatAFullRepaintShows)
{
    open();
    auto expectAsRepainted = [&](int line) {
        const Bitmap shown = display->shown();
        wnd->invalidateRect();
        gui.settle();
        EXPECT_EQ(testsupport::firstDifference(shown, display->shown()), "") << "after line " << line;
    };
    for (int i = 0; i < 24; ++i) {
        // A finger that holds the list and drags it while a line comes.
        const bool held = i % 6 == 1;
        if (held) {
            gui.press(400, 150);
            gui.drag(400, 190);
        }
        // Lines of different lengths, the percentage and the information between some of them.
        report(1, 0, (std::string(i % 3 == 0 ? "复制文件 " : "") + "/usr/share/res/picture_" + std::to_string(i) + ".png").c_str());
        if (held) {
            gui.settle();
            expectAsRepainted(i);
            gui.drag(400, 230);
            gui.release(400, 230);
            gui.settle();
            gui.advance(1000);
        }
        if (i % 5 == 2) report(3, i * 4);
        if (i % 7 == 3) report(5, 0, ("正在写入第 " + std::to_string(i) + " 块").c_str());
        if (i % 6 == 4) {  // a stray operator: a tap on a row, a drag down the list, keys
            gui.tap(400, 200);
            gui.press(400, 150);
            gui.drag(400, 260);
            gui.release(400, 260);
            gui.key(VK_Up);
            gui.key(VK_Down);
            gui.settle();
            gui.advance(1000);  // the slides settle
        }
        expectAsRepainted(i);
    }
}

TEST_F(UpdateWndTest, EndsOneSecondAfterTheLastEndReport)
{
    root.write("tmp/autorun_msg.dat", "");
    UpdateWnd& w = open();
    testsupport::StdoutCapture captured;
    report(4, 0, "reboot");
    gui.advance(500);
    report(4);
    report(3, 50);  // still handled while ending
    EXPECT_EQ(w.percentLabel().getText(), "50 %");
    gui.advance(999);
    EXPECT_EQ(captured.finish(), "");
    EXPECT_TRUE(std::filesystem::exists(root.file("tmp/autorun_msg.dat")));

    testsupport::StdoutCapture atTheEnd;
    gui.advance(1);
    EXPECT_EQ(atTheEnd.finish(), "[--I]exit app \n");
    EXPECT_FALSE(std::filesystem::exists(root.file("tmp/autorun_msg.dat")));
    for (Point p : {Point{0, 0}, Point{400, 40}, Point{400, 240}, Point{799, 479}}) EXPECT_EQ(gui.pixel(p.x, p.y), 0);
}

// Nothing to show, nothing to time: the loop sleeps until a datagram comes, instead of waking for a
// list that does not move.
TEST_F(UpdateWndTest, AnIdleScreenSleeps)
{
    open();
    for (int i = 0; i < 20; ++i) report(1, 0, "复制文件");
    report(2, 0, "系统升级");
    report(3, 45);
    report(5, 0, "请勿关闭电源");
    gui.advance(2000);
    EXPECT_EQ(gui.app().msgLoop().msUntilNextTimer(), -1);
    EXPECT_FALSE(gui.app().step(false));
}
