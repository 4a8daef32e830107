// Shell commands with their time limits: a command's status as system() gives it, its output
// through a pipe, and a command that outlives its limit ended with everything it started.
#include "stdout_capture.h"
#include "temp_dir.h"

#include "platform/shellcmd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether the process whose pid the file holds still runs (a zombie that nobody reaped yet does not).
bool stillRuns(const std::string& pidFile)
{
    std::ifstream in(pidFile);
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return stat >> pidField >> name >> state && state != "Z";
}

}  // namespace

TEST(ShellCommand, RunsToItsEndWithinItsLimit)
{
    testsupport::StdoutCapture quiet;
    EXPECT_EQ(shellcmd::run("exit 3", 5000), 3 << 8);
    std::string output;
    EXPECT_EQ(shellcmd::capture("echo out; echo err >&2", 100, output, true, 5000), 0);
    EXPECT_EQ(output, "out\nerr\n");
    EXPECT_EQ(shellcmd::capture("yes", 10, output, false, 5000) == shellcmd::TIMED_OUT, false);
    EXPECT_EQ(output, "y\ny\ny\ny\ny\n");  // the rest is not read: yes ends on its pipe
}

// A command still running at its limit is ended, and so is everything it started in its group,
// a child that ignores SIGTERM included (SIGKILL a second later); the caller hears TIMED_OUT.
TEST(ShellCommand, ACommandThatOutlivesItsLimitIsEndedWithItsChildren)
{
    testsupport::TempDir dir;
    const std::string pids = dir.file("pid");
    struct Case {
        const char* what;
        std::string command;
        long atLeastMs;
    } cases[] = {
        // (A system path in a command ends at a blank: the device root goes before it.)
        {"a command that never ends", "sleep 600 & echo $! > " + pids + " ; wait", 300},
        {"one that ignores SIGTERM", "trap '' TERM; sh -c 'trap \"\" TERM; echo $$ > " + pids + " ; exec sleep 600' ; :",
         1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(pids.c_str());
        testsupport::StdoutCapture out;
        const auto start = Clock::now();
        const int status = shellcmd::run(c.command.c_str(), 300);
        const long took = msSince(start);
        const std::string printed = out.finish();
        EXPECT_EQ(status, shellcmd::TIMED_OUT);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_EQ(printed, "[Shell] \"" + c.command + "\" did not end within 300 ms: ended\n");
        for (int i = 0; i < 100 && stillRuns(pids); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(stillRuns(pids)) << "a process the command started is still there";
    }

    std::string output;
    testsupport::StdoutCapture out;
    EXPECT_EQ(shellcmd::capture("echo half; sleep 600", 100, output, false, 300), shellcmd::TIMED_OUT);
    EXPECT_EQ(output, "half\n");
    out.finish();
}
