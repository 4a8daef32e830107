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
    // The mouse test, then the given items.
    void openWith(const std::vector<ItemScript>& scripts)
    {
        work.write("config.ini", "[autorun]\nrunall=1\n");
        open([this, scripts](TestList& list) {
            list.add(new MouseItem(quicktest::gbk("鼠标").c_str()));
            for (size_t i = 0; i < scripts.size(); ++i) {
                auto* item = new ScriptedItem(static_cast<int>(i + 1), scripts[i], runs, deletions);
                items.push_back(item);
                list.add(item);
            }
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
