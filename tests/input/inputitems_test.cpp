// The key and mouse tests, driven by a fake keyboard and mouse and the stand-in clock.
#include "device_fixture.h"
#include "recording_log.h"
#include "stdout_capture.h"

#include "input/inputitems.h"
#include "input/texts.h"
#include "lumo/guirt.h"
#include "quicktest/testitems.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using fake::FakeEvdev;
using testsupport::StdoutCapture;

namespace {

using inputtest::DeviceTest;
using Strings = std::vector<std::string>;

// The lines written since the last call.
Strings take(RecordingLog& log) { return std::exchange(log.lines, {}); }

class KeyTest : public inputtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        nodes.plug("event0", keyboard);
        ASSERT_EQ(eventInit(), 0);
    }
    void release(int code)
    {
        keyboard->key(code, 1);
        keyboard->key(code, 0);
        gui.settle();
    }
    // The lines of the ticks from `from` to `to`, one second apart.
    Strings ticks(int from, int to)
    {
        Strings lines;
        for (int tick = from; tick <= to; ++tick) {
            gui.advance(1000);
            lines.push_back(std::to_string(tick));
        }
        return lines;
    }
    // The test-finished messages that window 101 received since the last call.
    Strings finished()
    {
        Strings messages;
        for (const testsupport::RecordingWindow::Report& report : std::exchange(window->reports, {}))
            messages.push_back("finished " + std::to_string(report.type));
        return messages;
    }

    std::shared_ptr<FakeEvdev> keyboard = FakeEvdev::keyboard();
    RecordingLog log;
    // Declared after the log and so destroyed before it: the item never outlives the log it was
    // given.
    InputItem item{"keys"};
};

}  // namespace

TEST_F(KeyTest, PromptsTicksAndTheTimeOut)
{
    EXPECT_EQ(InputItem::current(), &item);
    // Pending means that the result comes later, from the keys or the clock, and not from this
    // call.
    EXPECT_EQ(item.execute(&log), TEST_PENDING);
    EXPECT_EQ(take(log), (Strings{TXT_PRESS_KEYS, TXT_PROMPT_MENU}));
    // One millisecond short of the first tick, to show that the ticks come on the full second.
    gui.advance(999);
    EXPECT_TRUE(log.lines.empty());
    gui.advance(1);
    EXPECT_EQ(take(log), Strings{"1"});
    gui.advance(4000);
    EXPECT_EQ(take(log), (Strings{"2", "3", "4", "5"}));
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_TRUE(finished().empty());

    gui.advance(1000);  // the sixth second: failed, and the quick test is told once
    EXPECT_EQ(item.getResult(), RESULT_FAIL);
    // The 3 does not tell the result: a pass below sends the same message. The result is read from
    // the item.
    EXPECT_EQ(finished(), Strings{"finished 3"});
    gui.advance(10000);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(finished().empty());
    // With no timer left, -1 shows that the clock was stopped and not just ignored.
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
}

TEST_F(KeyTest, TheFourKeysInAnyOrderPass)
{
    item.execute(&log);
    take(log);
    // Uses up four of the five seconds, so that the fresh start after the next key can be seen.
    gui.advance(4000);
    EXPECT_EQ(take(log), (Strings{"1", "2", "3", "4"}));

    release(KEY_VOLUMEDOWN);  // the first undone key is asked for again, with a fresh five seconds
    EXPECT_EQ(take(log), (Strings{"input: VK_VolDown", TXT_PROMPT_MENU}));
    release(KEY_A);  // shown, nothing else
    EXPECT_EQ(take(log), Strings{"input: a"});
    // Counting begins at 1 again. On the old clock the second of these ticks would already have
    // been the sixth second and a failure.
    Strings fiveTicks = ticks(1, 5);
    EXPECT_EQ(take(log), fiveTicks);
    release(KEY_VOLUMEDOWN);  // again: the window starts over
    EXPECT_EQ(take(log), (Strings{"input: VK_VolDown", TXT_PROMPT_MENU}));
    release(KEY_VOLUMEUP);
    EXPECT_EQ(take(log), (Strings{"input: VK_VolUp", TXT_PROMPT_MENU}));
    release(KEY_BACK);  // the device's Back key
    // Three of the four keys are done, but Menu is still the first one missing, so its prompt is
    // repeated.
    EXPECT_EQ(take(log), (Strings{"input: VK_Previous", TXT_PROMPT_MENU}));
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_TRUE(finished().empty());

    release(KEY_MENU);
    EXPECT_EQ(take(log), Strings{"input: VK_Menu"});
    EXPECT_EQ(item.getResult(), RESULT_PASS);
    EXPECT_EQ(finished(), Strings{"finished 3"});
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);

    // A new run starts over.
    item.execute(&log);
    EXPECT_EQ(take(log), (Strings{TXT_PRESS_KEYS, TXT_PROMPT_MENU}));
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    release(KEY_MENU);
    // The keys done in the earlier run are forgotten. With Menu done the next prompt is for Back,
    // although Back was released before.
    EXPECT_EQ(take(log), (Strings{"input: VK_Menu", TXT_PROMPT_BACK}));
}

// Only the running key test hears the keys: one of its keys released before it runs, or after its
// verdict (the operator presses Menu in another test), starts no clock, fails nothing and sends
// no test-finished message.
TEST_F(KeyTest, KeysReleasedWhileTheKeyTestDoesNotRunChangeNothing)
{
    release(KEY_VOLUMEUP);
    gui.advance(10000);
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_TRUE(finished().empty());
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);

    item.execute(&log);
    for (int code : {KEY_MENU, KEY_BACK, KEY_VOLUMEUP, KEY_VOLUMEDOWN}) release(code);
    ASSERT_EQ(item.getResult(), RESULT_PASS);
    ASSERT_EQ(finished(), Strings{"finished 3"});
    take(log);
    release(KEY_MENU);
    gui.advance(10000);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(item.getResult(), RESULT_PASS);
    EXPECT_TRUE(finished().empty());
}

// The key test opens the key devices itself: without the mouse test or a hot-plug rescan before it,
// the keys still reach it.
TEST_F(DeviceTest, TheKeyTestOpensTheKeyDevicesItself)
{
    auto keys = FakeEvdev::keyboard();
    nodes.plug("event0", keys);
    RecordingLog log;
    InputItem item("keys");
    StdoutCapture quiet;
    item.execute(&log);
    for (int code : {KEY_MENU, KEY_BACK, KEY_VOLUMEUP, KEY_VOLUMEDOWN}) {
        keys->key(code, 1);
        keys->key(code, 0);
        gui.settle();
    }
    EXPECT_EQ(item.getResult(), RESULT_PASS);
}

TEST_F(KeyTest, WithoutAKeyTestReleasesGoOnlyToTheWindow)
{
    {
        InputItem other("other");
        EXPECT_EQ(InputItem::current(), &other);
    }
    EXPECT_EQ(InputItem::current(), nullptr);
    release(KEY_MENU);
    EXPECT_EQ(window->take(), (Strings{"down 2", "up 2"}));
    EXPECT_TRUE(finished().empty());
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
}

TEST_F(DeviceTest, TheMouseTestPassesWhileAMouseIsThere)
{
    RecordingLog log;
    MouseItem item("mouse");
    EXPECT_EQ(MouseItem::current(), &item);

    StdoutCapture out;
    // Started, not pending: the outcome is settled when execute returns. A missing mouse leaves
    // the test untested and not failed.
    EXPECT_EQ(item.execute(&log), TEST_STARTED);
    EXPECT_EQ(take(log), Strings{TXT_PLUG_MOUSE});
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_NE(out.finish().find("[--I] mouse set UNKNOW \n"), std::string::npos);

    nodes.plug("event5", FakeEvdev::mouse());
    StdoutCapture again;
    // No scan is called here, so execute itself has to find the new mouse. It sets the result back
    // to unknown before it passes, hence both lines in the output.
    EXPECT_EQ(item.execute(&log), TEST_STARTED);
    EXPECT_EQ(item.getResult(), RESULT_PASS);
    std::string text = again.finish();
    EXPECT_NE(text.find("[--I] mouse set UNKNOW \n"), std::string::npos) << text;
    EXPECT_NE(text.find("[--I] mouse set TEST_PASS \n"), std::string::npos) << text;
}

TEST(InputTestRows, TheQuickTestMakesTheMouseAndKeyTests)
{
    TestClassTable table = testClassTable();
    // The mouse test is taken as the first row and the key test as the last. The key checks stop
    // the test if the table's order changes.
    const TestClassRow& mouseRow = table.rows[0];
    const TestClassRow& keysRow = table.rows[table.count - 1];
    ASSERT_STREQ(mouseRow.key, "test_mouse");
    ASSERT_STREQ(keysRow.key, "test_keypress");
    std::unique_ptr<TestItem> mouse(mouseRow.make(mouseRow.name));
    std::unique_ptr<TestItem> keys(keysRow.make(keysRow.name));
    // Building an item through its row makes it the current one, just as building it directly
    // does.
    EXPECT_EQ(MouseItem::current(), mouse.get());
    EXPECT_EQ(InputItem::current(), keys.get());
    EXPECT_TRUE(mouse->isAutoRun());
    EXPECT_FALSE(keys->isAutoRun());
    EXPECT_STREQ(mouse->getName(), "鼠标");
    EXPECT_STREQ(keys->getName(), "按键");
}
