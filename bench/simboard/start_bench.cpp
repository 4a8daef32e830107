// kiosker-sim 6, the factory quick test on the simulated board, run headless: from its start to its
// first flushed frame, against bare_start, a process that only maps and writes a frame and binds a
// socket, the two started in turn in every iteration of the same run.
//
// What is timed for kiosker-sim: from posix_spawn to the line "[GuiRT] signal 15: the program ends".
// The benchmark sends SIGTERM as soon as it reads "[--I] receive startup type=6", which kiosker
// prints once the runtime (and its display) is up, before it makes the quick test's window. The loop
// takes the signal at the end of its first step, after that step has painted the window and flushed
// the screen, and prints the line then. A signal that came after the first step would be taken at
// the end of a later one, so the time is never shorter than the start to the first flushed frame.
// Each run has a fresh copy of sim/ as its board, made as tests/e2e/sim_board_fixture.h makes it
// (KIOSKER_ROOT, PATH and KIOSKER_DISPLAY=headless, and nothing else in the environment); the copy
// is not timed. What is timed for bare_start: from posix_spawn to its line "ready".
//
// BM_SimStartAgainstBareStart: the iteration's time is kiosker-sim's; "bare_ms" is the baseline's,
// and "times_bare_start" how many times the baseline's time kiosker-sim takes.
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLineLimit = std::chrono::seconds(20);

// A program started with its own environment and working directory, standard output and error on a
// pipe read here, ended by its pid.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& workingDir)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        m_out = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
        // The program starts as from a shell: no signal blocked.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
    }
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }

    // Reads until the output holds `line`; false at the end of the output or after kLineLimit.
    bool waitForLine(const std::string& line)
    {
        const auto deadline = Clock::now() + kLineLimit;
        while (m_output.find(line, m_searched) == std::string::npos) {
            m_searched = m_output.size() < line.size() ? 0 : m_output.size() - line.size();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    void signal(int number) { kill(m_pid, number); }

    // Waits for the end (the rest of the output read and dropped); true when the program ended by
    // itself with `expected`.
    bool endsWith(int expected)
    {
        char buffer[4096];
        while (read(m_out, buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        const bool ended = waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == expected;
    }

    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
    size_t m_searched = 0;
};

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// bare_start from its start to "ready"; false, with the reason, when it did not get there.
bool timeBareStart(const std::string& dir, Clock::duration& time, std::string& error)
{
    const auto start = Clock::now();
    Child bare(BARE_START_BINARY, {dir}, {}, dir);
    if (!bare.started() || !bare.waitForLine("ready\n")) {
        error = "bare_start did not report: " + bare.output();
        return false;
    }
    time = Clock::now() - start;
    if (!bare.endsWith(0)) {
        error = "bare_start failed";
        return false;
    }
    return true;
}

// kiosker-sim 6 on a fresh copy of the board from its start to its first flushed frame (above).
bool timeSimStart(const std::string& dir, Clock::duration& time, std::string& error)
{
    const std::string board = dir + "/board";
    std::error_code copyError;
    fs::copy(fs::path(KIOSKER_SOURCE_DIR) / "sim", board, fs::copy_options::recursive, copyError);
    if (copyError) {
        error = "cannot copy the board: " + copyError.message();
        return false;
    }
    const auto start = Clock::now();
    Child sim(KIOSKER_SIM_BINARY, {"6"},
              {"KIOSKER_ROOT=" + board + "/root", "KIOSKER_DISPLAY=headless", "PATH=" + board + "/bin:/usr/bin:/bin"},
              board);
    if (!sim.started() || !sim.waitForLine("[--I] receive startup type=6")) {
        error = "kiosker-sim did not start the quick test: " + sim.output();
        return false;
    }
    sim.signal(SIGTERM);
    if (!sim.waitForLine("[GuiRT] signal 15: the program ends")) {
        error = "kiosker-sim did not end its first step: " + sim.output();
        return false;
    }
    time = Clock::now() - start;
    if (!sim.endsWith(128 + SIGTERM)) {
        error = "kiosker-sim did not end in order: " + sim.output();
        return false;
    }
    fs::remove_all(board, copyError);
    return true;
}

void BM_SimStartAgainstBareStart(benchmark::State& state)
{
    testsupport::TempDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    Clock::duration simTotal{}, bareTotal{};
    for (auto _ : state) {
        Clock::duration sim{}, bare{};
        std::string error;
        if (!timeBareStart(dir.path(), bare, error) || !timeSimStart(dir.path(), sim, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds(sim));
        simTotal += sim;
        bareTotal += bare;
    }
    state.counters["bare_ms"] = 1e3 * seconds(bareTotal) / static_cast<double>(state.iterations());
    state.counters["times_bare_start"] = seconds(simTotal) / seconds(bareTotal);
}
BENCHMARK(BM_SimStartAgainstBareStart)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
