/*
 * Follows one external program from start to end. A call to setExternalApp() with `started` set
 * records the pid, puts up the dummy window and tells the listeners. The end begins in signal
 * context, where childExited() just stores the pid and raises a flag; onIdle() later takes the
 * stored pids and passes them to setExternalApp(), which keeps window and listener work out of the
 * handler. Between the two, filterMsg() answers 1 to key presses.
 */
#include "shell/qorguiapp.h"

#include "lumo/keys.h"
#include "lumo/msgloop.h"
#include "lumo/wnd.h"
#include "shell/dummywindow.h"
#include "shell/sigchld.h"

#include <cstdio>

namespace {
DummyWindow* s_dummyWindow = nullptr;
}

QorGuiApp::~QorGuiApp() { uninstallSigChld(*this); }

int QorGuiApp::init(const char* name)
{
    if (GuiApp::init(name) != 0) return -1;
    installSigChld(*this);
    return 0;
}

void QorGuiApp::term()
{
    m_externalMsgHandler = nullptr;
    GuiApp::term();
}

QorGuiApp::ExternalMsgHandler QorGuiApp::setExternalMsgHandler(ExternalMsgHandler handler)
{
    ExternalMsgHandler previous = m_externalMsgHandler;
    m_externalMsgHandler = handler;
    return previous;
}

void QorGuiApp::setExternAppNotify(ExternalAppNotify& notify, bool add)
{
    if (add)
        m_appNotifies.push_front(notify);
    else
        m_appNotifies.remove(notify);
}

void QorGuiApp::ExternalAppEvent(bool started)
{
    m_appNotifies.forEach([started](ExternalAppNotify& listener) { listener.notify(started); });
}

void QorGuiApp::setExternalApp(int pid, bool started, bool closeInput, const char* name)
{
    if (started) {
        m_externalPid = pid;
        if (closeInput && !m_inputClosed) std::puts("ExternApp exit, close input.");
        m_inputClosed = closeInput;
        // A second start while the window is still up keeps that window, under its first name, and
        // just replaces the pid.
        if (!s_dummyWindow) {
            s_dummyWindow = new DummyWindow;
            s_dummyWindow->create(name);
            s_dummyWindow->showWindow(true);
            s_dummyWindow->updateWindow();
        }
        std::printf("s_dummyWindow = %p.\n", static_cast<void*>(s_dummyWindow));
        ExternalAppEvent(true);
        return;
    }

    // Other children's ends arrive here as well, so a pid that is not the recorded one must leave
    // the window and the listeners alone.
    if (pid != m_externalPid) {
        std::printf("unknown process %d terminated.\n", pid);
        return;
    }
    std::printf("ExternApp %d terminated.\n", pid);
    m_externalPid = 0;
    if (m_inputClosed) std::puts("ExternApp exit, close input.");
    m_inputClosed = false;
    std::printf("s_dummyWindow = %p.\n", static_cast<void*>(s_dummyWindow));
    if (s_dummyWindow) {
        std::puts("close dummywindow ");
        s_dummyWindow->destroy();
        s_dummyWindow = nullptr;
    }
    if (WndBase* top = getTopWnd()) top->invalidateRect();
    msgLoop().wakeup();
    ExternalAppEvent(false);
}

void QorGuiApp::childExited(int pid)
{
    // Beyond kMaxExited the pid is dropped but still counted: 70 ends between two idle steps store
    // 64 pids, and onIdle() prints that 6 more went unseen.
    if (m_exitedCount < kMaxExited) m_exitedPids[m_exitedCount] = pid;
    m_exitedCount = m_exitedCount + 1;
    m_childExited = 1;
}

int QorGuiApp::onIdle()
{
    if (!m_childExited) return 0;
    // Take the pids with SIGCHLD held off, so that a child ending meanwhile waits for the next step.
    sigset_t chld, previous;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &previous);
    int reported = m_exitedCount;
    int count = reported < kMaxExited ? reported : kMaxExited;
    int pids[kMaxExited];
    for (int i = 0; i < count; ++i) pids[i] = m_exitedPids[i];
    m_exitedCount = 0;
    m_childExited = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    if (reported > count) std::printf("%d more child processes ended unseen.\n", reported - count);
    for (int i = 0; i < count; ++i) setExternalApp(pids[i], false, false, nullptr);
    return 0;
}

int QorGuiApp::filterMsg(LUMOMessage& msg)
{
    if (msg.id < 0) {
        if (m_externalMsgHandler) m_externalMsgHandler(msg);
        return 1;
    }
    if (msg.id == MSG_KEYDOWN) {
        if (!externalAppExist()) return 0;
        if (msg.param1 == VK_Escape) std::puts("filt VK_Escape");
        return 1;
    }
    if (msg.id == MSG_POINTER) {
        // The message itself is changed, so the caller sees the press too. Release, move, move
        // becomes release, press, move, because the rewritten kind is the one remembered.
        if (msg.param2 == MOUSE_MOVE && m_lastPointerKind == MOUSE_RELEASE) msg.param2 = MOUSE_PRESS;
        m_lastPointerKind = msg.param2;
    }
    return 0;
}
