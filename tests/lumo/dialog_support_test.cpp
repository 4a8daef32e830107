// What boxes and windows built on the layer rely on: which window takes the keyboard, where arrows
// go when nothing has the focus, what a label shows behind its text, and when a window is activated.
#include "gui_harness.h"

#include "lumo/keys.h"
#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GuiHarness;

namespace {

std::vector<std::string> s_events;

class Recorder : public MainWndBase {
public:
    explicit Recorder(const char* name) : m_name(name) {}
    int onKeydown(int key, int flags) override
    {
        s_events.push_back(m_name + " key " + std::to_string(key));
        return MainWndBase::onKeydown(key, flags);
    }
    std::string m_name;
};

class DialogSupportTest : public ::testing::Test {
protected:
    void SetUp() override { s_events.clear(); }
    GuiHarness<> gui;
};

}  // namespace

TEST_F(DialogSupportTest, AnActiveTopmostWindowTakesTheKeyboardWithoutTheKeyboardStyle)
{
    Recorder plain("plain");
    plain.create(Rect(0, 0, 800, 480), WS_VISIBLE, 1);
    gui.key(VK_Select);
    EXPECT_TRUE(s_events.empty());  // a normal window takes keys only with WS_KEYBOARD

    Recorder* box = new Recorder("box");
    box->create(Rect(250, 155, 550, 325), 0x20000 | WS_TOPMOST | WS_FOCUSABLE, 0);
    box->setAutoDelete(true);
    box->showWindow(true);
    gui.key(VK_Select);
    gui.key(VK_Escape);
    EXPECT_EQ(s_events, (std::vector<std::string>{"box key 1", "box key 27"}));

    box->destroy();
    gui.key(VK_Select);
    EXPECT_EQ(s_events.size(), 2u);
}
