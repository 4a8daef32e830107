// Windows: painting order, invalid areas, clipping, transparency, focus, stacking, activation,
// deletion, pointer capture and clicks, keys.
#include "gui_harness.h"

#include "lumo/button.h"
#include "lumo/dc.h"
#include "lumo/desktop.h"
#include "lumo/keys.h"
#include "lumo/label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GuiHarness;

namespace {

constexpr Color kRed = 0xf800, kGreen = 0x07e0, kBlue = 0x001f, kYellow = 0xffe0;

std::vector<std::string> s_events;

// A window that fills itself with a colour and records what happens to it.
class Probe : public MainWndBase {
public:
    Probe(const char* name, Color color) : m_name(name), m_color(color) {}
    ~Probe() override { s_events.push_back("deleted " + m_name); }
    int onPaint() override
    {
        s_events.push_back("paint " + m_name);
        PaintDC dc(this);
        dc.fillRect(Rect(-1000, -1000, 1000, 1000), m_color);  // clipping keeps it inside
        return 0;
    }
    int onDrawBackground(DC& dc, const Rect& rect, WndBase*) override
    {
        dc.fillRect(rect, kBlue);
        return 0;
    }
    int onActivate(bool active) override
    {
        s_events.push_back((active ? "active " : "inactive ") + m_name);
        return MainWndBase::onActivate(active);
    }
    int onKeydown(int key, int flags) override
    {
        s_events.push_back(m_name + " key " + std::to_string(key));
        return MainWndBase::onKeydown(key, flags);
    }
    int onNotify(WndBase* from, int code, int) override
    {
        s_events.push_back(m_name + " notified " + std::to_string(code) + (from ? " by child" : ""));
        return 0;
    }
    int handleMessage(LUMOMessage& msg) override
    {
        if (msg.id == 90) destroy();
        return MainWndBase::handleMessage(msg);
    }
    std::string m_name;
    Color m_color;
};

class ChildProbe : public Probe {
public:
    using Probe::Probe;
    int create(WndBase* parent, const Rect& rect, unsigned style) { return WndBase::create(parent, rect, style); }
};

// A top-level window that draws only its outline and lets what lies under it show.
class Outline : public MainWndBase {
public:
    int onPaint() override
    {
        s_events.push_back("paint outline");
        PaintDC dc(this);
        Rect client;
        getClientRect(client);
        dc.setPenColor(kYellow);
        dc.drawRect(client);
        return 0;
    }
};

// A child that paints only its parent's background.
class Glass : public WndBase {};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { s_events.clear(); }
    int count(const std::string& event) { return static_cast<int>(std::count(s_events.begin(), s_events.end(), event)); }
    GuiHarness<> gui;
};

}  // namespace

TEST_F(WindowTest, PaintsBottomToTopParentsFirstClippedToTheInvalidArea)
{
    Probe* top = new Probe("top", kRed);
    top->create(Rect(0, 0, 200, 200), WS_VISIBLE, 1);
    ChildProbe* child = new ChildProbe("child", kGreen);
    child->create(top, Rect(50, 50, 150, 150), WS_VISIBLE);
    Glass* glass = new Glass;
    glass->create(top, Rect(10, 10, 40, 40), WS_VISIBLE | WS_TRANSPARENT);
    gui.settle();
    EXPECT_EQ(s_events, (std::vector<std::string>{"active top", "paint top", "paint child"}));
    EXPECT_EQ(gui.pixel(5, 5), kRed);
    EXPECT_EQ(gui.pixel(100, 100), kGreen);
    EXPECT_EQ(gui.pixel(20, 20), kBlue);  // the parent's background, through redrawBackground
    EXPECT_EQ(gui.pixel(150, 150), kRed);
    EXPECT_EQ(gui.pixel(250, 250), 0);

    // Only what is invalid is repainted: the child's corner, by the top window and the child.
    s_events.clear();
    child->m_color = kYellow;
    top->m_color = kBlue;
    Rect corner(0, 0, 10, 10);
    child->invalidateRect(&corner);
    gui.settle();
    EXPECT_EQ(s_events, (std::vector<std::string>{"paint top", "paint child"}));
    EXPECT_EQ(gui.pixel(52, 52), kYellow);
    EXPECT_EQ(gui.pixel(62, 62), kGreen);
    EXPECT_EQ(gui.pixel(5, 5), kRed);
}

TEST_F(WindowTest, WindowsWhollyUnderAnOpaqueWindowAreNotPainted)
{
    // Each window is painted whole as it comes, over those before it: the picture to keep.
    Probe* under = new Probe("under", kRed);
    under->create(Rect(0, 0, 200, 200), WS_VISIBLE, 1);
    ChildProbe* child = new ChildProbe("child", kBlue);
    child->create(under, Rect(20, 20, 80, 80), WS_VISIBLE);
    Probe* partly = new Probe("partly", kGreen);
    partly->create(Rect(250, 0, 400, 100), WS_VISIBLE, 2);
    gui.settle();
    Probe* over = new Probe("over", kBlue);
    over->create(Rect(0, 0, 300, 300), WS_VISIBLE, 3);
    gui.settle();
    Outline* outline = new Outline;
    outline->create(Rect(280, 50, 380, 150), WS_VISIBLE | WS_TRANSPARENT, 4);
    gui.settle();
    const Bitmap painted = gui.frame();

    s_events.clear();
    Rect all(0, 0, 800, 480);
    gui.rt().desktop().invalidate(all);
    gui.settle();
    // Not the window under the opaque one nor its child; the partly covered one, only where it shows;
    // and the windows under the transparent outline.
    EXPECT_EQ(s_events, (std::vector<std::string>{"paint partly", "paint over", "paint outline"}));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_EQ(gui.pixel(x, y), painted.pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(gui.pixel(350, 20), kGreen);
    EXPECT_EQ(gui.pixel(330, 90), kGreen);  // inside the outline
    EXPECT_EQ(gui.pixel(280, 60), kYellow);

    // Hidden, the opaque window hides nothing.
    s_events.clear();
    over->showWindow(false);
    gui.settle();
    EXPECT_EQ(s_events[0], "paint under");
    EXPECT_EQ(gui.pixel(50, 50), kBlue);
    EXPECT_EQ(gui.pixel(150, 150), kRed);
}

TEST_F(WindowTest, AParentIsNotPaintedUnderAChildThatPaintsAll)
{
    struct Panel : ChildProbe {
        using ChildProbe::ChildProbe;
        void paintAll() { setPaintsAll(true); }
    };
    Probe* top = new Probe("top", kRed);
    top->create(Rect(0, 0, 200, 200), WS_VISIBLE, 1);
    Panel* panel = new Panel("panel", kGreen);
    panel->create(top, Rect(50, 50, 150, 150), WS_VISIBLE);
    panel->paintAll();
    gui.settle();
    const Bitmap painted = gui.frame();

    s_events.clear();
    panel->invalidateRect();
    gui.settle();
    EXPECT_EQ(s_events, (std::vector<std::string>{"paint panel"}));
    s_events.clear();
    top->invalidateRect();
    gui.settle();
    EXPECT_EQ(s_events, (std::vector<std::string>{"paint top", "paint panel"}));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_EQ(gui.pixel(x, y), painted.pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(gui.pixel(40, 40), kRed);
    EXPECT_EQ(gui.pixel(100, 100), kGreen);
}

TEST_F(WindowTest, StackingActivationAndTopmostWindows)
{
    Probe* first = new Probe("first", kRed);
    first->create(Rect(0, 0, 100, 100), WS_VISIBLE, 101);
    Probe* box = new Probe("box", kGreen);
    box->create(Rect(10, 10, 60, 60), WS_TOPMOST, 0);
    box->setAutoDelete(true);
    EXPECT_EQ(gui.app().getTopWnd(), first);  // hidden windows are not active

    box->showWindow(true);
    Probe* later = new Probe("later", kBlue);
    later->create(Rect(0, 0, 100, 100), WS_VISIBLE, 102);
    gui.settle();
    EXPECT_EQ(gui.app().getTopWnd(), box);  // stays above the newer normal window
    EXPECT_EQ(gui.pixel(30, 30), kGreen);
    EXPECT_EQ(gui.pixel(80, 80), kBlue);
    EXPECT_EQ(gui.app().getWndById(102), later);
    EXPECT_EQ(gui.app().getWndById(55), nullptr);

    s_events.clear();
    box->destroy();
    gui.settle();
    // What lay under the box is painted again; the first window lies wholly under the later one.
    EXPECT_EQ(s_events, (std::vector<std::string>{"active later", "deleted box", "paint later"}));
    EXPECT_EQ(gui.pixel(30, 30), kBlue);

    s_events.clear();
    later->showWindow(false);
    gui.settle();
    EXPECT_EQ(s_events, (std::vector<std::string>{"inactive later", "active first", "paint first"}));
}

TEST_F(WindowTest, DestroyedWindowsAreDeletedAfterTheirHandlersReturn)
{
    Probe* owner = new Probe("owner", kRed);
    owner->create(Rect(0, 0, 100, 100), WS_VISIBLE, 1);
    Probe* box = new Probe("box", kGreen);
    box->create(Rect(0, 0, 50, 50), WS_VISIBLE, 0);
    box->setAutoDelete(true);
    ChildProbe* boxChild = new ChildProbe("box child", kBlue);
    boxChild->create(box, Rect(0, 0, 10, 10), WS_VISIBLE);
    gui.settle();

    LUMOMessage msg;
    msg.target = box;
    msg.id = 90;  // the box destroys itself while handling it
    gui.app().addMsg(msg);
    msg.id = 91;  // queued for a window that will be gone: dropped
    gui.app().addMsg(msg);
    s_events.clear();
    gui.settle();
    EXPECT_EQ(count("deleted box"), 1);
    EXPECT_EQ(count("deleted box child"), 1);
    EXPECT_EQ(gui.app().getTopWnd(), owner);
}

TEST_F(WindowTest, PointerIsCapturedByThePressedWindowAndAClickNotifiesTheParent)
{
    Probe* top = new Probe("top", kRed);
    top->create(Rect(0, 0, 300, 300), WS_VISIBLE | WS_KEYBOARD, 1);
    Button* button = new Button;
    button->create(top, Rect(100, 100, 200, 140), WS_VISIBLE | WS_FOCUSABLE);
    gui.settle();
    s_events.clear();

    gui.press(150, 120);
    EXPECT_TRUE(button->isStatus(WST_PRESSED | WST_CAPTURED | WST_FOCUS));
    gui.release(10, 10);  // outside: the button still gets the release, and is not clicked
    EXPECT_FALSE(button->isStatus(WST_CAPTURED));
    EXPECT_EQ(count("top notified 32 by child"), 0);

    gui.tap(150, 120);
    EXPECT_EQ(count("top notified 32 by child"), 1);

    // A press on the top window outside the button goes to the top window.
    gui.tap(20, 20);
    EXPECT_EQ(count("top notified 32 by child"), 1);
}

TEST_F(WindowTest, KeysGoToTheFocusedWindowAndArrowsMoveTheFocus)
{
    Probe* top = new Probe("top", kRed);
    top->create(Rect(0, 0, 300, 300), WS_VISIBLE | WS_KEYBOARD, 1);
    Label* label = new Label;
    label->create(top, Rect(0, 0, 100, 20), WS_VISIBLE | WS_FOCUSABLE);
    Button* first = new Button;
    first->create(top, Rect(0, 40, 100, 80), WS_VISIBLE | WS_FOCUSABLE);
    Button* second = new Button;
    second->create(top, Rect(0, 100, 100, 140), WS_VISIBLE | WS_FOCUSABLE);
    top->showWindow(false);
    top->showWindow(true);  // activation focuses the first window that takes the focus
    gui.settle();
    EXPECT_TRUE(first->isStatus(WST_FOCUS));
    EXPECT_FALSE(label->isStatus(WST_FOCUS));

    gui.key(VK_Down);
    EXPECT_TRUE(second->isStatus(WST_FOCUS));
    EXPECT_FALSE(first->isStatus(WST_FOCUS));
    s_events.clear();
    gui.key(VK_Down);  // nothing further down: the key goes on to the parent
    EXPECT_TRUE(second->isStatus(WST_FOCUS));
    EXPECT_EQ(count("top key 31"), 1);

    gui.key(VK_Select);  // a focused button turns VK_Select into a click
    EXPECT_EQ(count("top notified 32 by child"), 1);
    gui.key('a');
    EXPECT_EQ(count("top key 97"), 1);

    gui.key(VK_Up);
    EXPECT_TRUE(first->isStatus(WST_FOCUS));
}

TEST_F(WindowTest, RectanglesThatAreEmptyOrNegativeDrawAndBreakNothing)
{
    Probe* top = new Probe("top", kRed);
    ASSERT_EQ(top->create(Rect(50, 50, 10, 10), WS_VISIBLE, 1), 0);
    EXPECT_EQ(top->create(Rect(0, 0, 10, 10), WS_VISIBLE, 1), -1);
    gui.settle();
    EXPECT_EQ(count("paint top"), 0);
    WndDC dc(nullptr);
    dc.fillRect(Rect(10, 10, 0, 0), kGreen);
    dc.drawRect(Rect(5, 5, 5, 9));
    dc.drawText(Rect(0, 0, -5, -5), "abc", DT_CENTER);
    dc.drawBitmap(-100, -100, nullptr);
    EXPECT_EQ(gui.pixel(5, 5), 0);
}
