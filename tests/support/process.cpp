/*
 * Forks and executes a program with its output joined into one pipe, and follows it by polling,
 * not blocking. The waits loop over running(), which reaps the child and stores its status, and
 * over drain(), which moves what the pipe holds into the collected output. Both must keep going
 * during a wait, so the end is noticed and the pipe never stays full.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& workingDir)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the program; the copies that dup2 makes lack the
    // flag and survive.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // _exit skips the exit handlers and stdio buffers that the child inherited from the test
        // process.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        // A test may have blocked or ignored signals; the program starts as from a shell.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGCHLD, SIGUSR1, SIGUSR2, SIGTERM, SIGPIPE}) std::signal(sig, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Only the child's side may hold the write end, or the reader would never see end of file.
    close(out[1]);
    m_outFd = out[0];
    // Non-blocking, so drain() stops when the pipe is empty instead of waiting for more.
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
}

Process::~Process()
{
    if (running()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0) close(m_outFd);
}

void Process::drain()
{
    char buffer[4096];
    ssize_t n;
    while (m_outFd >= 0 && (n = read(m_outFd, buffer, sizeof buffer)) > 0) m_output.append(buffer, static_cast<size_t>(n));
}

const std::string& Process::output()
{
    drain();
    return m_output;
}

bool Process::running()
{
    // Once the status is stored the pid has been reaped and may belong to another process, so it
    // is not used again.
    if (m_pid <= 0 || m_status != -1) return false;
    int status;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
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
        // Looks once more after the end, since the program may have written the text between the
        // first look and its exit.
        if (!running() && output().find(text) == std::string::npos) return false;
        pollfd fd{m_outFd, POLLIN, 0};
        // Wakes early on output, and after 20 ms at the latest to check the deadline and the
        // process again.
        poll(&fd, 1, 20);
    }
    return true;
}

int Process::wait(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        // A program that fills the pipe blocks in its write and would never end if nobody read.
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    int status = process.wait(std::chrono::seconds(60));
    return RunResult{status, process.output()};
}

}  // namespace testsupport
