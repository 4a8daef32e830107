// What boxes and windows built on the layer rely on: which window takes the keyboard, where arrows
// go when nothing has the focus, what a label shows behind its text, and when a window is activated.
#include "gui_harness.h"
#include "recording_window.h"

#include "lumo/dc.h"
#include "lumo/keys.h"
#include "lumo/label.h"
#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GuiHarness;
using testsupport::RecordingWindow;

namespace {

std::vector<std::string> s_events;

class DialogSupportTest : public ::testing::Test {
protected:
    void SetUp() override { s_events.clear(); }
    GuiHarness<> gui;
};

}  // namespace

TEST_F(DialogSupportTest, AnActiveTopmostWindowTakesTheKeyboardWithoutTheKeyboardStyle)
{
    auto* plain = new RecordingWindow;  // the layer owns created windows
    plain->create(Rect(0, 0, 800, 480), WS_VISIBLE, 1);
    gui.key(VK_Select);
    EXPECT_TRUE(plain->input.empty());  // a normal window takes keys only with WS_KEYBOARD

    auto* box = new RecordingWindow;
    box->create(Rect(250, 155, 550, 325), 0x20000 | WS_TOPMOST | WS_FOCUSABLE, 0);
    box->setAutoDelete(true);
    box->showWindow(true);
    gui.key(VK_Select);
    gui.key(VK_Escape);
    EXPECT_EQ(box->input, (std::vector<std::string>{"down 1", "up 1", "down 27", "up 27"}));
    EXPECT_TRUE(plain->input.empty());

    box->destroy();
    gui.key(VK_Select);
    EXPECT_TRUE(plain->input.empty());
}

namespace {

// A box that paints its own face and leaves its children's backgrounds to it: it draws none.
class Face : public MainWndBase {
public:
    int onPaint() override
    {
        PaintDC dc(this);
        Rect client;
        getClientRect(client);
        dc.fillRect(client, 0x8c71);
        return 0;
    }
    int onDrawBackground(DC&, const Rect&, WndBase*) override { return 0; }
};

// A window whose background is one colour everywhere.
class Ground : public MainWndBase {
public:
    int onDrawBackground(DC& dc, const Rect& rect, WndBase*) override
    {
        dc.fillRect(rect, 0x7baf);
        return 0;
    }
};

}  // namespace

TEST_F(DialogSupportTest, ALabelWithoutAColourOfItsOwnShowsItsParentsBackground)
{
    auto* face = new Face;
    face->create(Rect(250, 155, 550, 325), WS_VISIBLE, 0);
    Label* onFace = new Label;
    onFace->create(face, Rect(10, 45, 296, 90), WS_VISIBLE | WS_FOCUSABLE);
    onFace->setTextColor(0xffff);
    onFace->setText("请确定此功能是否OK?", false);
    auto* ground = new Ground;
    ground->create(Rect(0, 0, 200, 100), WS_VISIBLE, 1);
    Label* onGround = new Label;
    onGround->create(ground, Rect(10, 10, 190, 50), WS_VISIBLE);
    onGround->setText("x", false);
    gui.settle();
    EXPECT_EQ(gui.pixel(250 + 12, 155 + 47), 0x8c71);
    EXPECT_EQ(gui.pixel(250 + 294, 155 + 88), 0x8c71);
    EXPECT_EQ(gui.pixel(188, 48), 0x7baf);

    onFace->setText("否", true);  // a new text repaints over the box's face again
    gui.settle();
    EXPECT_EQ(gui.pixel(250 + 12, 155 + 47), 0x8c71);
}

TEST_F(DialogSupportTest, ArrowsReachATopLevelWindowsChildrenWhenNoneHasTheFocus)
{
    struct Case {
        int key;
        int focused;  // which of the two children takes the focus
    } cases[] = {{VK_Right, 0}, {VK_Down, 0}, {VK_Left, 1}, {VK_Up, 1}};
    for (const Case& c : cases) {
        // A window that leaves the focus alone when activated, as the quick test window does.
        class Bare : public MainWndBase {
        public:
            int onActivate(bool) override { return 0; }
        };
        auto* window = new Bare;
        window->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD | WS_FOCUSABLE, 101);
        Label* label = new Label;  // never takes the focus
        label->create(window, Rect(0, 0, 100, 20), WS_VISIBLE | WS_FOCUSABLE);
        WndBase* children[2] = {new WndBase, new WndBase};
        children[0]->create(window, Rect(0, 40, 100, 80), WS_VISIBLE | WS_FOCUSABLE);
        children[1]->create(window, Rect(0, 100, 100, 140), WS_VISIBLE | WS_FOCUSABLE);
        gui.settle();
        ASSERT_FALSE(children[0]->isStatus(WST_FOCUS) || children[1]->isStatus(WST_FOCUS));
        gui.key(c.key);
        EXPECT_TRUE(children[c.focused]->isStatus(WST_FOCUS)) << c.key;
        EXPECT_FALSE(children[1 - c.focused]->isStatus(WST_FOCUS)) << c.key;
        window->destroy();
    }
    // Without a child that takes the focus the key goes nowhere else.
    auto* empty = new MainWndBase;
    empty->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101);
    EXPECT_EQ(empty->onKeyChangeFocus(VK_Down), -1);
}

TEST_F(DialogSupportTest, AWindowCreatedVisibleIsActivatedInsideCreateBeforeItHasChildren)
{
    class Watcher : public MainWndBase {
    public:
        int onActivate(bool active) override
        {
            s_events.push_back(std::string(active ? "active" : "inactive") + (m_created ? " after create" : " in create"));
            return MainWndBase::onActivate(active);
        }
        bool m_created = false;
    };
    auto* shown = new Watcher;
    shown->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101);
    shown->m_created = true;
    auto* hidden = new Watcher;
    hidden->create(Rect(0, 0, 800, 480), WS_KEYBOARD, 102);
    hidden->m_created = true;
    EXPECT_EQ(s_events, (std::vector<std::string>{"active in create"}));
    hidden->showWindow(true);
    EXPECT_EQ(s_events, (std::vector<std::string>{"active in create", "inactive after create", "active after create"}));
}

TEST_F(DialogSupportTest, AWindowIsAWindowUntilItIsDestroyed)
{
    GuiApp& app = gui.app();
    auto* owner = new MainWndBase;
    EXPECT_FALSE(app.isWindow(owner));  // not created yet
    owner->create(Rect(0, 0, 800, 480), WS_KEYBOARD, 101);  // hidden windows count too
    auto* child = new WndBase;
    child->create(owner, Rect(0, 0, 10, 10), WS_VISIBLE);
    EXPECT_TRUE(app.isWindow(owner));
    EXPECT_TRUE(app.isWindow(child));
    EXPECT_FALSE(app.isWindow(nullptr));

    child->destroy();
    EXPECT_FALSE(app.isWindow(child));
    owner->destroy();
    EXPECT_FALSE(app.isWindow(owner));
}
