// Window and message lifetimes: who deletes a window, nothing reaching a destroyed one, and the texts
// of messages freed by the layer unless a handler takes them.
#include "gui_harness.h"
#include "heap_usage.h"

#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testsupport::GuiHarness;

namespace {

std::vector<std::string> s_log;

class Logged : public MainWndBase {
public:
    explicit Logged(const char* name) : m_name(name) {}
    ~Logged() override { s_log.push_back("deleted " + m_name); }
    int onNotify(WndBase*, int code, int) override
    {
        s_log.push_back(m_name + " notified " + std::to_string(code));
        if (code == kChosen && m_closeOnChoice) destroy();
        return 0;
    }
    int onTimer(int) override
    {
        s_log.push_back(m_name + " timer");
        return 0;
    }

    static constexpr int kChosen = 2;
    std::string m_name;
    bool m_closeOnChoice = false;
};

// Like a list whose item is tapped: on the release it tells its parent at once which item was
// chosen, then the default handler posts the click notification.
class Chooser : public WndBase {
public:
    int onMouseEvent(int x, int y, unsigned kind) override
    {
        if (kind == MOUSE_RELEASE) sendNotifyMsg(Logged::kChosen, 0);
        return WndBase::onMouseEvent(x, y, kind);
    }
};

class LifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { s_log.clear(); }
    int count(const std::string& entry) { return static_cast<int>(std::count(s_log.begin(), s_log.end(), entry)); }
    GuiHarness<> gui;
};

LUMOMessage textMessage(WndBase* target, const std::string& text)
{
    LUMOMessage msg;
    msg.target = target;
    msg.id = 0x3000;
    msg.text = strdup(text.c_str());
    return msg;
}

}  // namespace

TEST(WindowOwnership, TheLayerDeletesEveryWindowItWasGiven)
{
    s_log.clear();
    {
        GuiHarness<> gui;
        (new Logged("main"))->create(Rect(0, 0, 800, 480), WS_VISIBLE, 101);
        Logged* closed = new Logged("closed");
        closed->create(Rect(0, 0, 10, 10), WS_VISIBLE, 5);
        Logged* box = new Logged("box");
        box->create(Rect(0, 0, 10, 10), WS_VISIBLE, 0);
        box->setAutoDelete(true);
        closed->destroy();
        box->destroy();
        gui.settle();
        // Auto-delete: once destroyed. Any other top-level window: with the runtime, destroyed or not.
        EXPECT_EQ(s_log, std::vector<std::string>{"deleted box"});
    }
    EXPECT_EQ(s_log, (std::vector<std::string>{"deleted box", "deleted main", "deleted closed"}));
}

TEST(WindowOwnershipDeathTest, DeletingACreatedWindowIsAProgrammingError)
{
    EXPECT_DEATH(
        {
            GuiHarness<> gui;
            MainWndBase* wnd = new MainWndBase;
            wnd->create(Rect(0, 0, 10, 10), WS_VISIBLE, 1);
            delete wnd;
        },
        "m_created \\|\\| m_deletedByLayer");
}

// The regression: the chooser's click notification, posted after its auto-delete parent destroyed
// itself inside the sent notification, used to be delivered to the deleted parent.
TEST_F(LifetimeTest, AWindowDestroyedInsideASentNotificationHearsNothingMore)
{
    Logged* box = new Logged("box");
    box->create(Rect(100, 100, 300, 300), WS_VISIBLE, 0);
    box->setAutoDelete(true);
    box->m_closeOnChoice = true;
    Chooser* chooser = new Chooser;
    chooser->create(box, Rect(10, 10, 100, 100), WS_VISIBLE);
    gui.settle();

    gui.tap(150, 150);
    gui.advance(1000);
    EXPECT_EQ(s_log, (std::vector<std::string>{"box notified 2", "deleted box"}));
    EXPECT_EQ(gui.app().queuedMessages(), 0u);
}

TEST_F(LifetimeTest, PostsNotificationsAndTimersOfADestroyedWindowAreRefused)
{
    Logged* parent = new Logged("parent");
    parent->create(Rect(0, 0, 100, 100), WS_VISIBLE, 1);
    Chooser* child = new Chooser;
    child->create(parent, Rect(0, 0, 10, 10), WS_VISIBLE);
    Logged* closed = new Logged("closed");
    closed->create(Rect(0, 0, 10, 10), 0, 2);
    closed->setTimer(10);
    closed->postMsg(0x3000);
    child->destroy();
    closed->destroy();  // kept until the runtime ends, so it can still be asked

    EXPECT_EQ(closed->setTimer(10), 0);
    EXPECT_EQ(closed->postMsg(0x3000), -1);
    EXPECT_EQ(gui.app().addMsg(textMessage(closed, "freed on refusal")), -1);
    EXPECT_EQ(child->sendNotifyMsg(7, 0), -1);
    EXPECT_EQ(child->postNotifyMsg(7, 0), -1);
    EXPECT_EQ(gui.app().queuedMessages(), 0u);  // the one queued before the destroy is gone too
    gui.advance(100);
    EXPECT_EQ(count("closed timer"), 0);
    EXPECT_EQ(count("parent notified 7"), 0);
}

TEST_F(LifetimeTest, TheLayerFreesTheTextsThatNoHandlerTakes)
{
    struct Keeper : MainWndBase {
        int handleMessage(LUMOMessage& msg) override
        {
            if (msg.id == 0x3001) kept.push_back(takeMessageText(msg));
            return MainWndBase::handleMessage(msg);
        }
        std::vector<char*> kept;
    };
    Keeper* wnd = new Keeper;
    wnd->create(Rect(0, 0, 10, 10), WS_VISIBLE, 101);
    const std::string text(1000, 't');
    auto rounds = [&](int id) {
        for (int i = 0; i < 500; ++i) {
            LUMOMessage msg = textMessage(wnd, text);
            msg.id = id;
            gui.app().addMsg(msg);
        }
        gui.settle();
    };
    rounds(0x3000);  // the queue and the log reach their size
    size_t before = testsupport::heapInUse();
    rounds(0x3000);
    EXPECT_LT(testsupport::heapInUse(), before + 50 * 1000) << "texts nobody took were kept";

    rounds(0x3001);  // taken: the handler's to free, and still good after the dispatch
    ASSERT_EQ(wnd->kept.size(), 500u);
    EXPECT_EQ(std::string(wnd->kept.back()), text);
    for (char* kept : wnd->kept) std::free(kept);
}
