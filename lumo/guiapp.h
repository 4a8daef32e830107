// The application object and its message loop. One per process, reached with theGuiApp().
//
// A loop step: deliver the queued messages (each through filterMsg first), fire the due timers,
// repaint the invalid area and show it (and write a snapshot that was asked for; end the loop with
// 128 + the signal when SIGTERM or SIGINT came), call onIdle() when nothing is pending, then wait on
// the registered descriptors and the wake-up pipe until the next timer is due, and read what they
// have.
//
// The messages wait in the loop's queue (msgloop.h). A message's text, when set, is a malloc'd
// string that addMsg takes over. A handler that keeps it takes it with takeMessageText(msg); the
// layer frees every text that no handler took once the message is dispatched, filtered out,
// refused or dropped.
#pragma once

#include "lumo/message.h"

#include <string>

class MsgLoop;
class WndBase;

class GuiApp {
public:
    GuiApp();
    virtual ~GuiApp();
    GuiApp(const GuiApp&) = delete;
    GuiApp& operator=(const GuiApp&) = delete;

    // 0, or -1 when the runtime (GuiRT) is not up.
    int init(const char* name);
    // Runs the loop until exit(); returns the exit code.
    int run();
    // Ends run() after the current step.
    void exit(int code);
    // Drops what is still queued.
    void term();

    // Queues a copy of the message, as queueMessage (wnd.h) does.
    int addMsg(const LUMOMessage& msg);
    WndBase* getWndById(int id);
    // Whether `wnd` is still a window (created, neither destroyed nor deleted): a window that keeps
    // the address of another asks before it sends to it.
    bool isWindow(const WndBase* wnd);
    WndBase* getTopWnd();
    MsgLoop& msgLoop();

    // Called when the loop has nothing to do, before it waits.
    virtual int onIdle();
    // Sees every message first; 1 drops it.
    virtual int filterMsg(LUMOMessage& msg);

    // One step of the loop; waits for the next event only when mayWait. True when it did anything.
    bool step(bool mayWait);
    // Steps without waiting until a step does nothing; false (with a message) when the loop is
    // still busy after maxSteps, which means it never settles.
    bool runUntilIdle(int maxSteps = 100000);
    size_t queuedMessages();

private:
    void dispatch(LUMOMessage& msg);

    std::string m_name;
    bool m_exitRequested = false;
    int m_exitCode = 0;
};

GuiApp* theGuiApp();
