#include "lumo/guirt.h"

#include "lumo/debug.h"
#include "lumo/desktop.h"
#include "lumo/display.h"
#include "lumo/keys.h"
#include "lumo/screen.h"
#include "lumo/wnd.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

GuiRT* s_runtime = nullptr;
volatile sig_atomic_t s_snapshotRequested = 0;
volatile sig_atomic_t s_endSignal = 0;
// The signals that end a program from outside (SIGUSR1 is the snapshot's, SIGPIPE is ignored):
// each ends the loop, so that the program ends in order, its screen written and its console back.
constexpr int s_endSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR2};

void onSnapshotSignal(int)
{
    s_snapshotRequested = 1;
    // The flag is set before the wake-up, so the loop finds it when it comes round.
    if (s_runtime) s_runtime->msgLoop().wakeup();
}

void onEndSignal(int signal)
{
    // A second one before the loop took the first: the loop is held up (a test blocks in it), and
    // the program ends here, with the console given back.
    if (s_endSignal != 0) {
        run_emergency_cleanup();
        _exit(128 + signal);
    }
    s_endSignal = signal;
    if (s_runtime) s_runtime->msgLoop().wakeup();
}

void handleSignal(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a test item's blocking read goes on; the loop ends after it
    sigaction(signal, &action, nullptr);
}

}  // namespace

GuiRT::GuiRT() { s_runtime = this; }

GuiRT::~GuiRT()
{
    // Taken while the windows still exist, so the picture shows them.
    if (m_screen && !m_snapshotPath.empty()) {
        m_screen->flush();
        m_screen->snapshot(m_snapshotPath.c_str());
    }
    if (m_desktop) m_desktop->deleteAll();  // windows go first: they still talk to the runtime
    m_desktop.reset();
    if (!m_snapshotPath.empty()) std::signal(SIGUSR1, SIG_DFL);
    if (m_screen)
        for (int signal : s_endSignals) std::signal(signal, SIG_DFL);
    // A signal not yet collected must not end the loop of a runtime made later in the process.
    s_endSignal = 0;
    m_screen.reset();
    s_runtime = nullptr;
}

GuiRT* GuiRT::instance() { return s_runtime; }

int GuiRT::init()
{
    if (m_screen) return 0;
    return init(openDisplay(std::getenv("KIOSKER_DISPLAY")));
}

int GuiRT::init(std::unique_ptr<DisplayBackend> display)
{
    if (m_screen) return 0;
    if (!display) return -1;
    m_screen = std::make_unique<Screen>(std::move(display));
    m_desktop = std::make_unique<Desktop>(*m_screen, m_loop);
    for (int signal : s_endSignals) handleSignal(signal, onEndSignal);
    const char* snapshot = std::getenv("KIOSKER_SNAPSHOT");
    if (snapshot && *snapshot) {
        m_snapshotPath = snapshot;
        handleSignal(SIGUSR1, onSnapshotSignal);
    }
    return 0;
}

int GuiRT::deliverKeyEvent(int key, unsigned flags)
{
    LUMOMessage msg;
    msg.id = flags == KEYFLAG_DOWN ? MSG_KEYDOWN : MSG_KEYUP;
    msg.param1 = key;
    msg.param2 = static_cast<int>(flags);
    return queueMessage(msg);
}

int Display::getParam(int param)
{
    const Bitmap& frame = s_runtime->screen().frame();
    switch (param) {
    case Display::WIDTH:
        return frame.width();
    case Display::HEIGHT:
        return frame.height();
    default:
        return 0;
    }
}

bool GuiRT::takeRequestedSnapshot()
{
    if (!s_snapshotRequested || m_snapshotPath.empty()) return false;
    // Cleared before writing, so a signal that arrives during the write asks for another snapshot.
    s_snapshotRequested = 0;
    if (m_screen->snapshot(m_snapshotPath.c_str()) == 0) std::printf("[Screen] snapshot written to %s\n", m_snapshotPath.c_str());
    return true;
}

int GuiRT::takeEndSignal()
{
    int signal = s_endSignal;
    if (signal == 0) return 0;
    s_endSignal = 0;
    std::printf("[GuiRT] signal %d: the program ends\n", signal);
    return signal;
}
