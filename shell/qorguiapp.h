// The program's application object: filters the loop's messages, keeps track of one external
// program (covering the screen with a "Loading" window while it starts), and turns the ends of
// child processes, reported by the SIGCHLD handler, into the end of that program.
#pragma once

#include "lumo/guiapp.h"
#include "shell/listhead.h"

#include <csignal>

// A listener told when the external program starts (true) or ends (false); owned by whoever
// registers it.
struct ExternalAppNotify {
    list_head links;
    void (*notify)(bool started);
};

class QorGuiApp : public GuiApp {
public:
    using ExternalMsgHandler = int (*)(LUMOMessage& msg);

    QorGuiApp() = default;
    // Takes its SIGCHLD handler away again.
    ~QorGuiApp() override;

    // GuiApp::init, then the SIGCHLD handler for this object. 0, or -1 (and no handler) when
    // GuiApp::init fails.
    int init(const char* name);
    void term();

    // Receives the messages with negative ids; returns the previous handler.
    ExternalMsgHandler setExternalMsgHandler(ExternalMsgHandler handler);
    bool externalAppExist() const { return m_externalPid != 0; }
    void setExternAppNotify(ExternalAppNotify& notify, bool add);
    void ExternalAppEvent(bool started);
    void setExternalApp(int pid, bool started, bool closeInput, const char* name);

    int onIdle() override;
    int filterMsg(LUMOMessage& msg) override;

    // For the SIGCHLD handler only: async-signal-safe.
    void childExited(int pid);

private:
    // Child ends reported between two idle steps; each one is handled, none overwrites another.
    static constexpr int kMaxExited = 64;
    volatile sig_atomic_t m_childExited = 0;
    volatile sig_atomic_t m_exitedPids[kMaxExited] = {};
    volatile sig_atomic_t m_exitedCount = 0;

    ExternalMsgHandler m_externalMsgHandler = nullptr;
    int m_externalPid = 0;
    ListHead<ExternalAppNotify, 0u> m_appNotifies;
    bool m_inputClosed = false;
    int m_lastPointerKind = 1;  // second parameter of the previous message 0x11
};
