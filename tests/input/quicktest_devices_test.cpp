// The quick test driven as the operator drives it, in one process: a fake touch screen and a fake
// keyboard report records, the real device layer reads them, and the quick test window answers. The
// mouse test at the head of the list opens the keyboard, as it does on the device.
#include "fake_evdev.h"
#include "fake_kernel.h"
#include "quicktest_fixture.h"

#include "input/evdev.h"
#include "input/inputitems.h"

#include <gtest/gtest.h>

#include <linux/input.h>

using fake::FakeEvdev;
using namespace testsupport::screen;
using quicktest::ItemScript;
using quicktest::ScriptedItem;

namespace {

class QuickTestByDevices : public quicktest::QuickTestFixture {
protected:
    void SetUp() override
    {
        nodes.plug("event0", keyboard);
        nodes.plug("event1", touch);
        captured([] { initEventTouchScreen(); });
        ASSERT_GE(touchScreenFd(), 0);
    }
    void TearDown() override
    {
        eventTerm();
        closeEventTouchScreen();
    }
    // The mouse test, then the given items, then the key test when asked for.
    void openWith(const std::vector<ItemScript>& scripts, bool keyTest = false)
    {
        work.write("config.ini", "[autorun]\nrunall=1\n[report]\npath=results.jsonl\n");
        open([this, scripts, keyTest](TestList& list) {
            list.add(new MouseItem(quicktest::gbk("鼠标").c_str()), "test_mouse");
            for (size_t i = 0; i < scripts.size(); ++i) {
                auto* item = new ScriptedItem(static_cast<int>(i + 1), scripts[i], runs, deletions);
                items.push_back(item);
                list.add(item);
            }
            if (keyTest) list.add(new InputItem(quicktest::gbk("按键").c_str()), "test_keypress");
        });
    }
    // A finger down and up at `p`, as the touch screen reports it.
    void touchAt(Point p)
    {
        captured([&] {
            touch->touch(p.x, p.y);
            touch->lift();
        });
    }
    void pressKey(int code)
    {
        captured([&] {
            keyboard->key(code, 1);
            keyboard->key(code, 0);
        });
    }

    testsupport::DeviceRoot root;
    fake::FakeKernel kernel;
    fake::EvdevNodes nodes{kernel, root.path()};
    std::shared_ptr<FakeEvdev> keyboard = FakeEvdev::keyboard();
    std::shared_ptr<FakeEvdev> touch = FakeEvdev::touchScreen();
};

}  // namespace

TEST_F(QuickTestByDevices, ATapChoosesARowAndTheKeysAnswerTheQuestions)
{
    openWith({{"ask", {TEST_ASK}}, {"pass", {TEST_PASSED}}});
    advance(50);  // the mouse test rescans: the keyboard is read from now on
    EXPECT_GE(eventSlotFd(0), 0);
    EXPECT_EQ(eventSlotFd(1), -1);  // the touch screen stays the scan's alone
    advance(50);
    ASSERT_TRUE(box()) << printed;  // "ask" wants the operator's answer; "否" has the focus

    // The arrows move between the box's buttons: left to "是", right back to "否".
    pressKey(KEY_LEFT);
    pressKey(KEY_RIGHT);
    pressKey(KEY_ENTER);
    EXPECT_FALSE(box());
    EXPECT_EQ(result(1), RESULT_FAIL);
    advance(50);
    EXPECT_EQ(result(2), RESULT_PASS);
    EXPECT_EQ(runs, (std::vector<int>{1, 2}));

    // A tap on the row of "ask" runs it again; this time the answer is "是".
    touchAt(row(1));
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 1}));
    ASSERT_TRUE(box());
    pressKey(KEY_LEFT);
    pressKey(KEY_KPENTER);
    EXPECT_FALSE(box());
    EXPECT_EQ(result(1), RESULT_PASS);
    EXPECT_EQ(result(0), RESULT_UNTESTED);  // no mouse: the mouse test waits for one
}

// A board key pressed while another test runs (Menu during the calibration) is no key test's: six
// seconds later no test-finished message moves the run on behind the running test, whose own end
// lands on its own row. The key test then runs and hears its keys.
TEST_F(QuickTestByDevices, AKeyPressedDuringAnotherTestIsNotTheKeyTests)
{
    openWith({{"calibration", {TEST_PENDING}}}, true);
    advance(100);
    ASSERT_EQ(status(), "calibration:");
    pressKey(KEY_MENU);
    advance(7000);
    EXPECT_EQ(status(), "calibration:");
    EXPECT_EQ(result(2), RESULT_UNTESTED);
    EXPECT_EQ(runs, std::vector<int>{1});

    items[0]->setResult(RESULT_PASS);
    postFinished();
    EXPECT_EQ(recorded("item2"), "passed");
    advance(50);
    ASSERT_EQ(status(), "按键:");
    for (int code : {KEY_MENU, KEY_BACK, KEY_VOLUMEUP, KEY_VOLUMEDOWN}) pressKey(code);
    EXPECT_EQ(result(2), RESULT_PASS);
    EXPECT_EQ(recorded("test_keypress"), "passed");
}

// A mouse plugged in after the mouse test ran passes it on the hot-plug rescan: the row turns
// green, the verdict follows, and the record has the result.
TEST_F(QuickTestByDevices, TheMousePassingOnALaterRescanIsShownJudgedAndRecorded)
{
    openWith({{"pass", {TEST_PASSED}}});
    advance(1000);
    EXPECT_EQ(status(), "鼠标: 未判定,请点选此项");
    EXPECT_EQ(recorded("test_mouse"), "");

    nodes.plug("event5", FakeEvdev::mouse());
    captured([] {
        eventTerm();
        eventInit();
    });
    EXPECT_EQ(rowColour(0), kGreen);
    EXPECT_EQ(recorded("test_mouse"), "passed");
    EXPECT_EQ(verdict(), "全部测试通过！");
    EXPECT_EQ(boxText(), "全部测试通过！");

    // Pulled out and found gone by the next rescan: the pass stands.
    nodes.unplug("event5");
    captured([] {
        eventTerm();
        eventInit();
    });
    EXPECT_EQ(rowColour(0), kGreen);
    EXPECT_EQ(work.read("results.jsonl").find("\"attempt\":2"), std::string::npos);
}
