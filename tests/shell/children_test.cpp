// Child processes: the SIGCHLD handler reaps and logs them, the next idle step reports them.
#include "gui_harness.h"
#include "stdout_capture.h"

#include "shell/qorguiapp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::GuiHarness;

namespace {

class ChildrenTest : public ::testing::Test {
protected:
    pid_t spawnChild()
    {
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        return pid;
    }
    // Waits (without running the loop) until the output holds `text`.
    bool printed(const std::string& text)
    {
        for (int i = 0; i < 500; ++i) {
            if (out.text().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool handled(pid_t pid) { return printed("child process " + std::to_string(pid) + " exited\n"); }
    static std::string reported(pid_t pid) { return "unknown process " + std::to_string(pid) + " terminated.\n"; }

    GuiHarness<QorGuiApp> gui;
    // For the whole test: the SIGCHLD handler writes at any moment, so the capture never pauses.
    testsupport::StdoutCapture out;
};

}  // namespace

TEST_F(ChildrenTest, AnEndedChildIsReapedLoggedAndReportedInTheNextIdleStep)
{
    pid_t child = spawnChild();
    ASSERT_TRUE(handled(child));
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);  // reaped by the handler
    EXPECT_EQ(out.text().find("unknown process"), std::string::npos);
    gui.settle();
    EXPECT_NE(out.text().find(reported(child)), std::string::npos) << out.text();
}

TEST_F(ChildrenTest, TwoChildrenEndingBetweenIdleStepsAreBothReported)
{
    pid_t first = spawnChild();
    ASSERT_TRUE(handled(first));
    pid_t second = spawnChild();
    ASSERT_TRUE(handled(second));
    gui.settle();
    EXPECT_NE(out.text().find(reported(first)), std::string::npos) << out.text();
    EXPECT_NE(out.text().find(reported(second)), std::string::npos) << out.text();
}

TEST_F(ChildrenTest, AChildItsStarterAlreadyReapedIsLoggedAllTheSame)
{
    ASSERT_EQ(system("exit 3"), 3 << 8);  // system() waits for its shell itself
    ASSERT_TRUE(printed("child process "));
    gui.settle();
    EXPECT_NE(out.text().find("unknown process "), std::string::npos) << out.text();
}

// The handler runs between any two instructions of the loop: whatever errno the interrupted code was
// about to read, it reads it unchanged.
TEST_F(ChildrenTest, TheHandlerLeavesErrnoAsItWas)
{
    errno = EDOM;
    raise(SIGCHLD);  // as if a child ended: the handler's waitpid fails with ECHILD
    EXPECT_EQ(errno, EDOM);
    ASSERT_TRUE(printed("child process " + std::to_string(getpid()) + " exited\n"));
    gui.settle();
    EXPECT_NE(out.text().find(reported(getpid())), std::string::npos) << out.text();
}

// The handler belongs to the application object that installed it, and goes with it.
TEST(ChildrenHandler, GoesWithItsApplicationObject)
{
    auto current = [] {
        struct sigaction action {};
        sigaction(SIGCHLD, nullptr, &action);
        return action.sa_handler;
    };
    ASSERT_EQ(current(), SIG_DFL);
    {
        GuiHarness<QorGuiApp> gui;
        EXPECT_NE(current(), SIG_DFL);
    }
    EXPECT_EQ(current(), SIG_DFL);
}
