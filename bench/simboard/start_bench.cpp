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
// Each run has a fresh copy of sim/ as its board, started as tests/e2e/sim_board_fixture.h starts it
// (KIOSKER_ROOT, PATH and KIOSKER_DISPLAY=headless set, the board's faults and the snapshot unset);
// the copy is not timed. What is timed for bare_start: from posix_spawn to its line "ready". Both are
// started and read with the tests' testsupport::Process.
//
// BM_SimStartAgainstBareStart: the iteration's time is kiosker-sim's; "bare_ms" is the baseline's,
// and "times_bare_start" how many times the baseline's time kiosker-sim takes.
#include "process.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLineLimit = std::chrono::seconds(20);

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// bare_start from its start to "ready"; false, with the reason, when it did not get there.
bool timeBareStart(const std::string& dir, Clock::duration& time, std::string& error)
{
    const auto start = Clock::now();
    testsupport::Process bare(BARE_START_BINARY, {dir}, {}, dir);
    if (!bare.waitForOutput("ready\n", kLineLimit)) {
        error = "bare_start did not report: " + bare.output();
        return false;
    }
    time = Clock::now() - start;
    if (bare.wait(kLineLimit) != 0) {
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
    testsupport::Process sim(KIOSKER_SIM_BINARY, {"6"},
                             {{"KIOSKER_ROOT", board + "/root"},
                              {"KIOSKER_DISPLAY", "headless"},
                              {"KIOSKER_SNAPSHOT", ""},
                              {"KIOSKER_BOARD_FAULTS", ""},
                              {"KIOSKER_BOARD_TOUCH", ""},
                              {"PATH", board + "/bin:/usr/bin:/bin"}},
                             board);
    if (!sim.waitForOutput("[--I] receive startup type=6", kLineLimit)) {
        error = "kiosker-sim did not start the quick test: " + sim.output();
        return false;
    }
    sim.signal(SIGTERM);
    if (!sim.waitForOutput("[GuiRT] signal 15: the program ends", kLineLimit)) {
        error = "kiosker-sim did not end its first step: " + sim.output();
        return false;
    }
    time = Clock::now() - start;
    if (sim.wait(kLineLimit) != 128 + SIGTERM) {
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
