#include "platform/shellcmd.h"

#include "platform/devroot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shellcmd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitStepMs = 5;
// A command that outlives its limit is asked to end (SIGTERM), and made to a second later.
constexpr int kEndGraceMs = 1000;

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void pauseMs(int ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// SIGCHLD held back while a command runs, as system() holds it: the application's handler would
// otherwise reap the command before its starter learns how it ended.
class ChildSignalHeld {
public:
    ChildSignalHeld()
    {
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child, &m_previous);
    }
    ~ChildSignalHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    ChildSignalHeld(const ChildSignalHeld&) = delete;
    ChildSignalHeld& operator=(const ChildSignalHeld&) = delete;

    const sigset_t& previous() const { return m_previous; }

private:
    sigset_t m_previous;
};

// Starts the shell on `command` in a process group of its own, its standard output (and with
// `withErrors` its standard error) on `output` unless that is -1. The child's pid, or -1.
pid_t start(const std::string& command, int output, bool withErrors, const sigset_t& mask)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    std::signal(SIGPIPE, SIG_DFL);  // the program ignores it; a command gets what a shell gives it
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        if (withErrors) dup2(output, STDERR_FILENO);
        close(output);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Whether the child has ended by the deadline; its status then in `status`.
bool endsBy(pid_t pid, Clock::time_point deadline, int& status)
{
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (Clock::now() >= deadline) return false;
        pauseMs(std::min(kWaitStepMs, std::max(msUntil(deadline), 1)));
    }
}

// Waits for the child up to the deadline; one that is still there then is ended with its whole
// process group, and said so. The status as system() gives it, or TIMED_OUT.
int finish(pid_t pid, Clock::time_point deadline, const char* text, int limitMs)
{
    int status = 0;
    if (endsBy(pid, deadline, status)) return status;
    std::printf("[Shell] \"%s\" did not end within %d ms: ended\n", text, limitMs);
    kill(-pid, SIGTERM);
    if (!endsBy(pid, Clock::now() + std::chrono::milliseconds(kEndGraceMs), status)) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return TIMED_OUT;
}

}  // namespace

int run(const char* text, int limitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    // The command writes to our standard output too: what we printed comes first.
    std::fflush(stdout);
    ChildSignalHeld held;
    pid_t pid = start(devroot::command(text), -1, false, held.previous());
    if (pid < 0) return -1;
    return finish(pid, deadline, text, limitMs);
}

int capture(const char* text, size_t limit, std::string& output, bool withErrors, int limitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    output.clear();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::fflush(stdout);
    ChildSignalHeld held;
    pid_t pid = start(devroot::command(text), pipeFds[1], withErrors, held.previous());
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return -1;
    }
    char block[512];
    while (output.size() < limit) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        int ready = poll(&readable, 1, msUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the time is up: finish() ends the command
        ssize_t n = read(pipeFds[0], block, std::min(sizeof block, limit - output.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(block, static_cast<size_t>(n));
    }
    // What is not read any more makes a command that still writes end (SIGPIPE), as with popen.
    close(pipeFds[0]);
    return finish(pid, deadline, text, limitMs);
}

}  // namespace shellcmd
