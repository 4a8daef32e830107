// Runs a program of ours for a whole-program test or a benchmark: its own environment and working
// directory, its standard output and error collected, time limits on every wait, and the end of the
// process by its pid, signalled by the test. Started with posix_spawn (no copy of the caller), and
// its end waited for in poll(), so that a benchmark can time a short process from start to end.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class Process {
public:
    // Starts `program` with `args`; `env` entries are set (an empty value unsets the variable).
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {}, const std::string& workingDir = "");
    // Kills the process (SIGKILL) if it still runs.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits until the output holds `text`; false after the time limit.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the end; the exit status, 128 + signal when killed, 127 when it could not be started
    // (no such program or working directory), -1 after the time limit.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool running();
    void signal(int sig);
    // All output so far (standard output and error, interleaved as written).
    const std::string& output();

private:
    void drain();

    pid_t m_pid = -1;
    int m_outFd = -1;
    bool m_outClosed = false;  // every writer of the output has closed it
    int m_endFd = -1;          // readable once the process has ended (a pidfd), -1 if none
    int m_status = -1;
    std::string m_output;
};

// Runs a program to its end and returns its exit status and output.
struct RunResult {
    int status;
    std::string output;
};
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}, const std::string& workingDir = "");

}  // namespace testsupport
