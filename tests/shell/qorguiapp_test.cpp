// The application object: message filtering, the external program and its "Loading" window,
// the listeners.
#include "gui_harness.h"
#include "recording_window.h"
#include "stdout_capture.h"

#include "lumo/keys.h"
#include "shell/dummywindow.h"
#include "shell/qorguiapp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GuiHarness;
using testsupport::RecordingWindow;

namespace {

// Drives QorGuiApp inside a harness that has one red main window, id 101. The tests hand messages
// straight to filterMsg, or start a pretend external program with setExternalApp and end it with
// childExited. An exit takes effect only once the loop runs, so gui.settle() follows each
// childExited before anything is checked. Results are read from the frame's pixels, the captured
// output and the shared list s_heard.
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;  // as the screens' windows

// Counts only pure white, 0xffff. The main window is red and the loading window black, so whatever
// is counted comes from the text.
int whitePixels(const Bitmap& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) count += frame.pixel(x, y) == 0xffff;
    return count;
}

class QorGuiAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main->create(Rect(0, 0, 800, 480), kWindowStyle, 101);
        gui.settle();
    }
    GuiHarness<QorGuiApp> gui;
    RecordingWindow* main = new RecordingWindow(0xf800);  // the screen's main window, red
};

// The listeners are plain functions that receive nothing but a bool, so they record into this
// shared list. A test clears it before each phase it checks.
std::vector<std::string> s_heard;
void firstListener(bool started) { s_heard.push_back(started ? "first started" : "first ended"); }
void thirdListener(bool started) { s_heard.push_back(started ? "third started" : "third ended"); }
// Must be set before the listeners are notified, because selfRemovingListener dereferences it.
ExternalAppNotify* s_selfRemoving = nullptr;
// Unregisters itself in the middle of a notification; the listener after it must still be called.
void selfRemovingListener(bool started)
{
    s_heard.push_back(started ? "second started" : "second ended");
    static_cast<QorGuiApp*>(theGuiApp())->setExternAppNotify(*s_selfRemoving, false);
}

}  // namespace

TEST_F(QorGuiAppTest, PointerMovesRightAfterAReleaseBecomePresses)
{
    // Kind 1 is a release, 2 a press and 16 a move. In the second case the first 16 follows the 1
    // and turns into 2; the next 16 then follows a press and stays 16.
    struct Case {
        std::vector<int> kinds;
        std::vector<int> seen;
    } cases[] = {
        {{16}, {2}},                      // the remembered kind starts as a release
        {{2, 1, 16, 16}, {2, 1, 2, 16}},  //
        {{2, 16, 16, 1}, {2, 16, 16, 1}},
    };
    for (const Case& c : cases) {
        // The filter remembers the last kind between calls, so each case needs a fresh
        // application.
        QorGuiApp app;
        std::vector<int> seen;
        for (int kind : c.kinds) {
            LUMOMessage msg;
            msg.id = 0x11;
            msg.param2 = kind;
            EXPECT_EQ(app.filterMsg(msg), 0);
            seen.push_back(msg.param2);
        }
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(QorGuiAppTest, NegativeIdsGoToTheExternalHandlerAndNoFurther)
{
    // A lambda passed as a plain handler cannot capture, hence the static, reset by hand.
    static int s_handled;
    s_handled = 0;
    LUMOMessage msg;
    msg.id = -5;
    EXPECT_EQ(gui.app().filterMsg(msg), 1);
    EXPECT_EQ(gui.app().setExternalMsgHandler([](LUMOMessage&) { return ++s_handled; }), nullptr);
    EXPECT_EQ(gui.app().filterMsg(msg), 1);
    EXPECT_EQ(s_handled, 1);
    gui.app().term();
    // The call returns the previous handler, so nullptr here shows that term() dropped the lambda.
    EXPECT_EQ(gui.app().setExternalMsgHandler(nullptr), nullptr);
}

TEST_F(QorGuiAppTest, AnExternalProgramCoversTheScreenAndTakesTheKeysUntilItEnds)
{
    s_heard.clear();
    ExternalAppNotify first{{}, firstListener}, second{{}, selfRemovingListener}, third{{}, thirdListener};
    s_selfRemoving = &second;
    QorGuiApp& app = gui.app();
    // Registered in reverse: the newest is called first, which gives the order first, second,
    // third.
    app.setExternAppNotify(third, true);
    app.setExternAppNotify(second, true);
    app.setExternAppNotify(first, true);

    testsupport::StdoutCapture atTheStart;
    // No process is started; 4242 is just a number that childExited must match later.
    app.setExternalApp(4242, true, true, "player");
    std::string out = atTheStart.finish();
    EXPECT_NE(out.find("ExternApp exit, close input.\ns_dummyWindow = "), std::string::npos) << out;
    EXPECT_TRUE(app.externalAppExist());
    EXPECT_NE(dynamic_cast<DummyWindow*>(app.getTopWnd()), nullptr);
    EXPECT_EQ(gui.pixel(0, 0), 0);  // black, with the white text
    EXPECT_GT(whitePixels(gui.frame()), 100);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"first started", "second started", "third started"}));

    testsupport::StdoutCapture keys;
    gui.key(VK_Escape);
    gui.key('a');
    // Both keys are swallowed, but only Escape leaves a line in the output.
    EXPECT_EQ(keys.finish(), "filt VK_Escape\n");
    EXPECT_TRUE(main->input.empty());

    // Its end, as the SIGCHLD handler reports it.
    s_heard.clear();
    testsupport::StdoutCapture atTheEnd;
    app.childExited(4242);
    gui.settle();
    out = atTheEnd.finish();
    EXPECT_NE(out.find("ExternApp 4242 terminated.\nExternApp exit, close input.\ns_dummyWindow = "), std::string::npos)
        << out;
    EXPECT_NE(out.find("close dummywindow \n"), std::string::npos) << out;
    EXPECT_FALSE(app.externalAppExist());
    EXPECT_EQ(app.getTopWnd(), main);
    EXPECT_EQ(gui.pixel(400, 240), 0xf800);  // the main window painted again
    EXPECT_EQ(s_heard, (std::vector<std::string>{"first ended", "third ended"}));  // the second left

    gui.key('b');
    // Only 'b' is in the list, so the earlier Escape and 'a' were dropped, not held back for the
    // main window.
    EXPECT_EQ(main->input, (std::vector<std::string>{"down 98", "up 98"}));  // 'b'
}

TEST_F(QorGuiAppTest, AChildThatIsNotTheExternalProgramIsOnlyReported)
{
    gui.app().setExternalApp(77, true, false, nullptr);
    testsupport::StdoutCapture captured;
    gui.app().childExited(78);
    gui.settle();
    EXPECT_EQ(captured.finish(), "unknown process 78 terminated.\n");
    EXPECT_TRUE(gui.app().externalAppExist());
    // The matching number ends the program, which also shows that 78 had left it registered.
    gui.app().childExited(77);
    gui.settle();
    EXPECT_FALSE(gui.app().externalAppExist());
}

TEST_F(QorGuiAppTest, TheLoadingWindowPaintsItsTextOnce)
{
    gui.app().setExternalApp(5, true, false, nullptr);
    gui.settle();
    EXPECT_GT(whitePixels(gui.frame()), 100);

    // Covered and uncovered: it does not draw its text again.
    auto* cover = new RecordingWindow(0xf800);
    // As large as the screen, so it overwrites all of the text. A count of 0 after it is gone
    // means that the text was not drawn a second time.
    cover->create(Rect(0, 0, 800, 480), kWindowStyle, 3);
    gui.settle();
    cover->destroy();
    gui.settle();
    EXPECT_EQ(whitePixels(gui.frame()), 0);
    gui.app().childExited(5);
    gui.settle();
}
