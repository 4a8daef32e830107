// The main of every test program: GoogleTest, and a check that each test leaves the process's global
// state as it found it: the environment, the working directory, the kernel seam and the clock. A test
// that changes one of them and does not put it back fails, and the state is put back, so that the
// tests after it start from the same place whatever order they run in.
#include "lumo/clock.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    return variables;
}

std::string workingDirectory()
{
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

class GlobalStateGuard : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_environment = environment();
        m_cwd = workingDirectory();
        m_kernel = &sysio::kernel();
        m_clock = &lumo::clock();
    }

    // Runs before the result is printed (listeners end in reverse order), so the failure counts.
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::string changed;
        std::map<std::string, std::string> now = environment();
        for (const auto& [name, value] : now) {
            auto before = m_environment.find(name);
            if (before != m_environment.end() && before->second == value) continue;
            changed += " " + name;
            if (before == m_environment.end()) unsetenv(name.c_str());
        }
        for (const auto& [name, value] : m_environment) {
            auto after = now.find(name);
            if (after != now.end() && after->second == value) continue;
            if (after == now.end()) changed += " " + name;
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (workingDirectory() != m_cwd) {
            changed += " the working directory";
            std::error_code ignored;
            std::filesystem::current_path(m_cwd, ignored);
        }
        if (&sysio::kernel() != m_kernel) {
            changed += " the kernel seam";
            sysio::setKernel(m_kernel);
        }
        if (&lumo::clock() != m_clock) {
            changed += " the clock";
            lumo::setClock(m_clock);
        }
        if (!changed.empty()) ADD_FAILURE() << "the test left global state changed:" << changed;
    }

private:
    std::map<std::string, std::string> m_environment;
    std::string m_cwd;
    sysio::Kernel* m_kernel = nullptr;
    Clock* m_clock = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new GlobalStateGuard);
    return RUN_ALL_TESTS();
}
