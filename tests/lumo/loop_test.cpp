// The message loop: the order of a step, timers, descriptor handlers, wake-ups and exit.
#include "fake_kernel.h"
#include "gui_harness.h"
#include "stdout_capture.h"

#include "lumo/msgloop.h"
#include "lumo/wnd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::GuiHarness;

namespace {

// Points at the running test's journal between SetUp and TearDown and is null otherwise. The
// harness is built before and destroyed after that span, so note() must not be reached from its
// construction or destruction.
std::vector<std::string>* s_journal = nullptr;
void note(const std::string& what) { s_journal->push_back(what); }

class JournalApp : public GuiApp {
public:
    // Message 77 is the one that gets filtered: the non-zero result keeps it from the window. It
    // is still noted, so the journal shows that it came this far.
    int filterMsg(LUMOMessage& msg) override
    {
        note("filter " + std::to_string(msg.id));
        return msg.id == 77 ? 1 : 0;
    }
    int onIdle() override
    {
        note("idle");
        return 0;
    }
};

// Records what reaches the window and in which order. Message 50 ends the loop with its param1 as
// the exit code.
class JournalWnd : public MainWndBase {
public:
    int handleMessage(LUMOMessage& msg) override
    {
        note("message " + std::to_string(msg.id));
        if (msg.id == 50) theGuiApp()->exit(msg.param1);
        return MainWndBase::handleMessage(msg);
    }
    int onPaint() override
    {
        note("paint");
        return 0;
    }
    int onTimer(int id) override
    {
        note("timer " + std::to_string(id));
        return 0;
    }
};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { s_journal = &journal; }
    void TearDown() override { s_journal = nullptr; }

    std::vector<std::string> journal;
    // Declared after the journal, so it is destroyed first.
    GuiHarness<JournalApp> gui;
};

// Reads one byte per call, as a device handler reads one record.
struct ByteReader : EventHandler {
    int reads = 0;
    std::vector<short> hangups;
    int onRead(int fd) override
    {
        char c;
        // Reads through sysio, so that the same handler serves real pipes and the fake devices.
        // Only a successful read counts.
        if (sysio::read(fd, &c, 1) == 1) ++reads;
        return 0;
    }
    void onHangup(int, short revents) override { hangups.push_back(revents); }
};

LUMOMessage messageFor(WndBase* target, int id, int param1 = 0)
{
    LUMOMessage msg;
    msg.target = target;
    msg.id = id;
    msg.param1 = param1;
    return msg;
}

}  // namespace

TEST_F(LoopTest, AStepDeliversMessagesThenTimersThenPaintsThenIdles)
{
    JournalWnd* wnd = new JournalWnd;
    wnd->create(Rect(0, 0, 100, 100), WS_VISIBLE, 5);
    // Works off the paint caused by creating the window, so that the step below contains only what
    // is prepared here.
    gui.settle();
    int timer = wnd->setTimer(10);
    // Moves the time to the exact moment the timer is due without running the loop. The timer thus
    // becomes due before the message is queued, and yet must come after it.
    gui.clock().advance(10);
    gui.app().addMsg(messageFor(wnd, 40));
    wnd->invalidateRect();
    journal.clear();

    gui.app().step(false);
    // Timers and paints have no "filter" or "message" entry: they reach the window without passing
    // filterMsg or handleMessage.
    std::vector<std::string> expected{"filter 40", "message 40", "timer " + std::to_string(timer), "paint", "idle"};
    EXPECT_EQ(journal, expected);
}

TEST_F(LoopTest, FilteredMessagesNeverReachTheWindowAndLoseTheirText)
{
    JournalWnd* wnd = new JournalWnd;
    wnd->create(Rect(0, 0, 10, 10), WS_VISIBLE, 5);
    LUMOMessage dropped = messageFor(wnd, 77);
    // Allocated with strdup because the layer frees the text of a message that no handler takes,
    // and a filtered one is no exception.
    dropped.text = strdup("freed by the layer");
    gui.app().addMsg(dropped);
    gui.app().addMsg(messageFor(wnd, 78));
    gui.settle();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "message 77"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "message 78"), 1);
}

TEST_F(LoopTest, WindowAndLoopTimersRepeatUntilKilledAndSkipMissedPeriods)
{
    JournalWnd* wnd = new JournalWnd;
    wnd->create(Rect(0, 0, 10, 10), 0, 5);
    int windowTimer = wnd->setTimer(20);
    // Static because a lambda without captures is needed as a plain function pointer, and it can
    // still use a static local. The reset below keeps repeated runs of the test independent.
    static int s_loopTicks;
    s_loopTicks = 0;
    MsgLoop& loop = gui.app().msgLoop();
    int loopTimer = loop.addTimer(30, [](void*, int) { ++s_loopTicks; }, nullptr);
    EXPECT_NE(loopTimer, 0);
    // Both kinds of timer draw on distinct ids, and 0 is not a valid one.
    EXPECT_NE(loopTimer, windowTimer);

    gui.advance(60);
    // 60 ms hold three periods of 20 and two of 30.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "timer " + std::to_string(windowTimer)), 3);
    EXPECT_EQ(s_loopTicks, 2);

    // A stall of 200 ms fires each timer once, not once per missed period.
    gui.clock().advance(200);
    gui.settle();
    // Up from 2 by one, although 200 ms cover six periods of 30.
    EXPECT_EQ(s_loopTicks, 3);

    EXPECT_EQ(wnd->killTimer(windowTimer), 0);
    EXPECT_EQ(loop.delTimer(loopTimer), 0);
    // The id is unknown after the first delete, which is reported and does no harm to other
    // timers.
    EXPECT_EQ(loop.delTimer(loopTimer), -1);
    journal.clear();
    gui.advance(100);
    EXPECT_EQ(s_loopTicks, 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "timer " + std::to_string(windowTimer)), 0);
}

TEST_F(LoopTest, ATimerMayDeleteItselfAndAnotherOneDueAtTheSameTime)
{
    struct Pair {
        MsgLoop* loop;
        int first = 0, second = 0, fired = 0;
    } pair{&gui.app().msgLoop()};
    // Whichever timer fires first removes itself and then its partner, so the test does not depend
    // on the order of two timers due at the same time. The loop must cope with its list changing
    // in the middle of a callback.
    auto proc = [](void* data, int id) {
        Pair* p = static_cast<Pair*>(data);
        ++p->fired;
        p->loop->delTimer(id);
        p->loop->delTimer(id == p->first ? p->second : p->first);
    };
    pair.first = pair.loop->addTimer(10, proc, &pair);
    pair.second = pair.loop->addTimer(10, proc, &pair);
    gui.advance(50);
    // A count of 2 would mean that the loop still called a timer already deleted. As both are
    // gone, nothing refers to the local `pair` when the test ends.
    EXPECT_EQ(pair.fired, 1);
}

TEST_F(LoopTest, DescriptorHandlersRunWhileReadableUntilUnregistered)
{
    ByteReader reader;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    MsgLoop& loop = gui.app().msgLoop();
    EXPECT_EQ(loop.registerHandler(-1, &reader), -1);
    EXPECT_EQ(loop.registerHandler(fds[0], nullptr), -1);
    ASSERT_EQ(loop.registerHandler(fds[0], &reader), 0);

    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    gui.settle();
    // Three bytes at one per call: the handler is called again as long as input is left.
    EXPECT_EQ(reader.reads, 3);

    // Unregistering comes before the descriptor is closed. The byte written next stays in the
    // pipe, and the count must not move.
    EXPECT_EQ(loop.unregisterHandler(fds[0]), 0);
    ASSERT_EQ(write(fds[1], "d", 1), 1);
    gui.settle();
    EXPECT_EQ(reader.reads, 3);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(LoopTest, ABurstOfInputIsReadInOneStepUpToALimit)
{
    ByteReader reader;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    gui.app().msgLoop().registerHandler(fds[0], &reader);
    ASSERT_EQ(write(fds[1], std::string(100, 'x').data(), 100), 100);
    gui.app().step(false);
    EXPECT_EQ(reader.reads, 64);  // then the step goes on: the screen is not held up for long
    gui.app().step(false);
    // The remaining 36 bytes stay in the pipe between the steps and are not lost.
    EXPECT_EQ(reader.reads, 100);
    gui.app().msgLoop().unregisterHandler(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

// A device that goes away, or a writer that hangs up: what is left is read, then the handler is let
// go of and told, and the loop settles instead of spinning on a descriptor that stays "ready".
TEST_F(LoopTest, AHangUpWithoutInputUnregistersTheHandler)
{
    MsgLoop& loop = gui.app().msgLoop();
    ByteReader reader;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(loop.registerHandler(fds[0], &reader), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    // Closing the writing end before the loop runs makes the two bytes and the hang-up visible
    // together, so the test shows that the input is read first.
    close(fds[1]);
    gui.settle();
    EXPECT_EQ(reader.reads, 2);
    EXPECT_EQ(reader.hangups, std::vector<short>{POLLHUP});
    // The loop has already dropped the handler by itself, so there is nothing left to unregister.
    // The descriptor stays the test's to close.
    EXPECT_EQ(loop.unregisterHandler(fds[0]), -1);
    close(fds[0]);

    testsupport::DeviceRoot root;
    fake::FakeKernel kernel;
    // Has a byte for each read, so that only the readable flag decides when the input stops.
    struct Keys : fake::FakeDevice {
        ssize_t read(int, void* buf, size_t) override
        {
            static_cast<char*>(buf)[0] = 'k';
            return 1;
        }
    };
    kernel.add(root.file("dev/input/event3"), std::make_shared<Keys>());
    ByteReader keys;
    int fd = sysio::open(root.file("dev/input/event3").c_str(), O_RDONLY);
    ASSERT_EQ(loop.registerHandler(fd, &keys), 0);
    fake::FakeDevice::setReadable(fd, true);
    gui.app().step(false);
    EXPECT_EQ(keys.reads, 64);  // readable until told otherwise: one burst per step
    // Cleared before the unplug, so that the hang-up arrives with no input pending.
    fake::FakeDevice::setReadable(fd, false);
    kernel.unplug(root.file("dev/input/event3"));
    gui.settle();
    EXPECT_EQ(keys.hangups, std::vector<short>{POLLHUP | POLLERR});
    EXPECT_EQ(loop.unregisterHandler(fd), -1);
    sysio::close(fd);
}

namespace {
// A signal handler receives nothing but the signal number, so the loop has to be reachable through
// a global. It must be set before the handler is installed.
MsgLoop* s_wokenLoop = nullptr;
void wakeFromSignal(int) { s_wokenLoop->wakeup(); }
}  // namespace

TEST_F(LoopTest, ASignalHandlerWakesAWaitingLoop)
{
    // Real time, no timers: without the wake-up this step would wait forever (the watchdog would
    // end the test).
    lumo::setClock(nullptr);
    s_wokenLoop = &gui.app().msgLoop();
    struct sigaction action {};
    action.sa_handler = wakeFromSignal;
    sigaction(SIGUSR2, &action, nullptr);
    // Empties the loop of pending work, so that the waiting step has nothing but the signal to
    // return for.
    gui.settle();

    // The signal is aimed at the thread that runs the loop. Sent to the whole process, it could be
    // handled on the signalling thread instead.
    pthread_t self = pthread_self();
    std::thread signaller([self] {
        // Gives the step time to reach its wait, so that the signal interrupts a loop that is
        // really waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(self, SIGUSR2);
    });
    journal.clear();
    gui.app().step(true);
    signaller.join();
    // The wake-up itself brings no message, timer or paint. The step just runs through to its idle
    // call.
    EXPECT_EQ(journal, std::vector<std::string>{"idle"});
    signal(SIGUSR2, SIG_DFL);
    lumo::setClock(&gui.clock());
}

TEST_F(LoopTest, ExitEndsRunAfterTheCurrentStep)
{
    JournalWnd* wnd = new JournalWnd;
    wnd->create(Rect(0, 0, 10, 10), 0, 5);
    gui.app().addMsg(messageFor(wnd, 50, 7));
    // Queued behind the message that calls exit, to show that the rest of the queue is not
    // dropped.
    gui.app().addMsg(messageFor(wnd, 51));
    EXPECT_EQ(gui.app().run(), 7);
    // The step that asked for the end still delivered what it had.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "message 51"), 1);
}

TEST_F(LoopTest, ALoopThatNeverSettlesIsReported)
{
    struct Echo : MainWndBase {
        int handleMessage(LUMOMessage& msg) override
        {
            // Each delivery queues the next one, so the queue is never empty and the loop cannot
            // become idle.
            postMsg(msg.id);
            return 0;
        }
    };
    Echo* echo = new Echo;
    echo->create(Rect(0, 0, 1, 1), 0, 9);
    echo->postMsg(60);
    testsupport::StdoutCapture captured;
    // Must give up and return false instead of running on for good, and say so in its output.
    EXPECT_FALSE(gui.app().runUntilIdle(100));
    EXPECT_NE(captured.finish().find("still busy"), std::string::npos);
}
