/*
 * Spawns a child with both output streams on one pipe, then collects its text and exit status from
 * the calling thread. Output moves from the pipe into m_output only when a call drains it, and
 * running() is where an ended child is reaped and its status stored. The waits alternate between
 * these two and poll(), so a caller has to keep calling for output to be read. Once a status is
 * stored, the pid is no longer used.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// The environment of this process with `env` applied (an empty value unsets the variable).
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Names in `env` are skipped here, so an override never stands beside the inherited value;
        // with {"A", ""} the inherited A is dropped and nothing replaces it.
        if (env.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& workingDir)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec, while the pipe's own descriptors are
    // close-on-exec, so the program holds the pipe only as its output and error.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // A test may have blocked or ignored signals; the program starts as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGCHLD, SIGUSR1, SIGUSR2, SIGTERM, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // envp points into these strings, so they must live until posix_spawn returns.
    const std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // A working directory or program that is not there: as a shell says, status 127.
    if (posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) {
        m_pid = -1;
        m_status = 127;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end left open, read() would never report the end of the output.
    close(out[1]);
    m_outFd = out[0];
    // Lets drain() stop when the pipe is empty instead of blocking; the child's write end stays
    // blocking.
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    // Its end can be waited for in poll(), with its output.
    if (m_pid > 0) m_endFd = pidfd_open(m_pid, 0);
}

Process::~Process()
{
    if (running()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0) close(m_outFd);
    if (m_endFd >= 0) close(m_endFd);
}

void Process::drain()
{
    char buffer[4096];
    ssize_t n = -1;
    while (m_outFd >= 0 && (n = read(m_outFd, buffer, sizeof buffer)) > 0) m_output.append(buffer, static_cast<size_t>(n));
    // Zero means every writer has closed; an empty pipe that is still open gives -1.
    if (n == 0) m_outClosed = true;
}

const std::string& Process::output()
{
    drain();
    return m_output;
}

bool Process::running()
{
    if (m_pid <= 0 || m_status != -1) return false;
    int status;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        // A child killed by SIGKILL (9) gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool Process::waitForOutput(const std::string& text, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Searches again after the end is seen, since the text may have been written between the
        // first search and the exit.
        if (!running() && output().find(text) == std::string::npos) return false;
        pollfd fd{m_outFd, POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return true;
}

int Process::wait(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return -1;
        // Emptying the pipe on each turn keeps a child with much output from blocking on a full
        // pipe.
        drain();
        if (m_endFd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Woken by its end or by output; output that outlives it (a child of its own holding the
        // pipe) does not keep the wait going once it has ended.
        pollfd fds[2] = {{m_endFd, POLLIN, 0}, {m_outFd, POLLIN, 0}};
        // A closed pipe would make poll() return at once every time, so it is left out.
        const bool outputOpen = m_outFd >= 0 && !m_outClosed;
        // The extra millisecond makes up for rounding down: with under 1 ms left, the wait is 1
        // rather than 0.
        poll(fds, outputOpen ? 2 : 1, static_cast<int>(std::min<long>(left.count() + 1, 1000)));
    }
    // Picks up what was written between the last drain and the end.
    drain();
    return m_status;
}

void Process::signal(int sig)
{
    if (running()) kill(m_pid, sig);
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const std::string& workingDir)
{
    Process process(program, args, env, workingDir);
    // After 60 seconds the status is -1, and the destructor kills the program on return.
    int status = process.wait(std::chrono::seconds(60));
    return RunResult{status, process.output()};
}

}  // namespace testsupport
