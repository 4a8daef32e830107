#include "shell/sigchld.h"

#include "lumo/debug.h"
#include "lumo/msgloop.h"
#include "shell/qorguiapp.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

namespace {

// Async-signal-safe throughout: waitpid, a write(2)-based log line, plain stores, a pipe write.
void onSigChld(int, siginfo_t* info, void*)
{
    pid_t pid = info->si_pid;
    // Only this child: others (a shell command run with system()) are waited for by their starter.
    waitpid(pid, nullptr, WNOHANG);
    do_log_debug("child process %d exited\n", pid);
    if (auto* app = static_cast<QorGuiApp*>(theGuiApp())) {
        app->childExited(pid);
        app->msgLoop().wakeup();
    }
}

}  // namespace

int installSigChld()
{
    struct sigaction action {};
    action.sa_sigaction = onSigChld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    if (sigaction(SIGCHLD, &action, nullptr) != 0) {
        std::perror("install sigchld");
        return -1;
    }
    return 0;
}
