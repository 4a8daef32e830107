// The fatal-signal handlers: the signal's name, then the calls that led to it, from the handler
// itself back through the signal's frame into the program's own.
#include "lumo/debug.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDepth = 12;

// Recurses down to depth 0 and raises there, so a start depth of 12 puts 13 frames of this
// function on the stack.
__attribute__((noinline)) void raiseAtDepth(int depth, int signal)
{
    if (depth == 0)
        raise(signal);
    else
        raiseAtDepth(depth - 1, signal);
    asm volatile("");  // no tail call: every level keeps its frame
}

struct Death {
    int status = 0;
    std::string stderrText;
};

// Forks so that the signal kills only the child, whose stderr comes back through a pipe along with
// its wait status.
Death dieOf(int signal)
{
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        install_sigchk();
        raiseAtDepth(kDepth, signal);
        // Reached only if the signal did not end the child; the normal exit then fails the
        // WIFSIGNALED check.
        _exit(0);
    }
    // While the parent held this write end open, the read loop below would never see end of file.
    close(out[1]);
    Death death;
    char buffer[4096];
    // Drains the pipe before waitpid: a child blocked on a full pipe could not finish dying.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) death.stderrText.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, &death.status, 0);
    return death;
}

size_t frameLines(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find("[0x"); at != std::string::npos; at = text.find("[0x", at + 1)) ++count;
    return count;
}

}  // namespace

TEST(FatalSignal, NamesTheSignalAndTheCallsThatLedToItThenDiesOfIt)
{
    const struct {
        int signal;
        const char* line;
    } cases[] = {{SIGSEGV, "*** fatal signal SIGSEGV\n"}, {SIGABRT, "*** fatal signal SIGABRT\n"},
                 {SIGFPE, "*** fatal signal SIGFPE\n"}};
    for (const auto& c : cases) {
        const Death death = dieOf(c.signal);
        EXPECT_TRUE(WIFSIGNALED(death.status) && WTERMSIG(death.status) == c.signal) << death.status;
        // With position 0, rfind can match only at the very start, so nothing may precede the
        // signal's line.
        EXPECT_EQ(death.stderrText.rfind(c.line, 0), 0u) << death.stderrText;
        EXPECT_GT(frameLines(death.stderrText), static_cast<size_t>(kDepth)) << death.stderrText;
        const std::string handlerFrame = std::string(c.line) + program_invocation_name + "(";
        EXPECT_EQ(death.stderrText.rfind(handlerFrame, 0), 0u) << death.stderrText;
    }
}
