#include "shell/sigchld.h"

#include "lumo/debug.h"
#include "lumo/msgloop.h"
#include "shell/qorguiapp.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>

namespace {

// The installer's application object, and what SIGCHLD did before it.
QorGuiApp* volatile s_app = nullptr;
struct sigaction s_previous {};

// Async-signal-safe throughout: waitpid, a write(2)-based log line, plain stores, a pipe write. The
// interrupted code's errno is put back, so that a system call failing around the signal still
// reports its own error.
void onSigChld(int, siginfo_t* info, void*)
{
    int savedErrno = errno;
    pid_t pid = info->si_pid;
    // Only this child: others (a shell command run with system()) are waited for by their starter.
    waitpid(pid, nullptr, WNOHANG);
    do_log_debug("child process %d exited\n", pid);
    if (QorGuiApp* app = s_app) {
        app->childExited(pid);
        app->msgLoop().wakeup();
    }
    errno = savedErrno;
}

}  // namespace

int installSigChld(QorGuiApp& app)
{
    struct sigaction action {};
    action.sa_sigaction = onSigChld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    struct sigaction previous {};
    if (sigaction(SIGCHLD, &action, &previous) != 0) {
        std::perror("install sigchld");
        return -1;
    }
    // A second installer takes over; what ran before the first one is what comes back at the end.
    if (!s_app) s_previous = previous;
    s_app = &app;
    return 0;
}

void uninstallSigChld(QorGuiApp& app)
{
    if (s_app != &app) return;
    sigaction(SIGCHLD, &s_previous, nullptr);
    s_app = nullptr;
}
