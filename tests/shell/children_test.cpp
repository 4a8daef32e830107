// Child processes: the SIGCHLD handler reaps and logs them, the next idle step reports them.
#include "gui_harness.h"
#include "temp_dir.h"

#include "shell/qorguiapp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::GuiHarness;

namespace {

// Standard output into a file for the whole test: the SIGCHLD handler writes at any moment, so the
// capture must never be switched off in between.
class StdoutFile {
public:
    StdoutFile() : m_saved(dup(STDOUT_FILENO))
    {
        fflush(stdout);
        int fd = open(m_dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutFile()
    {
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    std::string text()
    {
        fflush(stdout);
        return m_dir.read("out");
    }

private:
    testsupport::TempDir m_dir;
    int m_saved;
};

class ChildrenTest : public ::testing::Test {
protected:
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }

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
    StdoutFile out;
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
