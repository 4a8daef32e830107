// Child processes: the SIGCHLD handler reaps and logs them, the next idle step reports them.
#include "gui_harness.h"

#include "shell/qorguiapp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::GuiHarness;

namespace {

class ChildrenTest : public ::testing::Test {
protected:
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }

    pid_t spawnChild()
    {
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        return pid;
    }
    // Waits (without running the loop) until the handler has logged the child.
    bool handled(pid_t pid)
    {
        std::string line = "child process " + std::to_string(pid) + " exited\n";
        for (int i = 0; i < 500; ++i) {
            if (readOutput().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string readOutput()
    {
        fflush(stdout);
        std::string now = testing::internal::GetCapturedStdout();
        m_output += now;
        testing::internal::CaptureStdout();
        return m_output;
    }

    GuiHarness<QorGuiApp> gui;
    std::string m_output;
};

}  // namespace

TEST_F(ChildrenTest, AnEndedChildIsReapedLoggedAndReportedInTheNextIdleStep)
{
    testing::internal::CaptureStdout();
    pid_t child = spawnChild();
    ASSERT_TRUE(handled(child));
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);  // reaped by the handler
    EXPECT_EQ(readOutput().find("unknown process"), std::string::npos);
    gui.settle();
    EXPECT_NE(readOutput().find("unknown process " + std::to_string(child) + " terminated.\n"), std::string::npos);
    readOutput();
    testing::internal::GetCapturedStdout();
}

TEST_F(ChildrenTest, TwoChildrenEndingBetweenIdleStepsAreBothReported)
{
    testing::internal::CaptureStdout();
    pid_t first = spawnChild();
    ASSERT_TRUE(handled(first));
    pid_t second = spawnChild();
    ASSERT_TRUE(handled(second));
    gui.settle();
    std::string out = readOutput();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("unknown process " + std::to_string(first) + " terminated.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown process " + std::to_string(second) + " terminated.\n"), std::string::npos) << out;
}

TEST_F(ChildrenTest, AChildItsStarterAlreadyReapedIsLoggedAllTheSame)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(system("exit 3"), 3 << 8);  // system() waits for its shell itself
    std::string out;
    for (int i = 0; i < 200 && out.find("child process") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = readOutput();
    }
    gui.settle();
    out = readOutput();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("child process "), std::string::npos) << out;
    EXPECT_NE(out.find("unknown process "), std::string::npos) << out;
}
