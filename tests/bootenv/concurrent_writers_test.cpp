// Twenty bootenv processes setting variables of the same flash at once, round after round, some of
// them killed (SIGKILL) at random moments. The sets get through one at a time: after every round
// the environment that bootenv reads is the one that the boot loader's rule reads (a valid copy;
// of two, the one whose flag is 1; equal flags, copy 1), and it holds every set that bootenv said
// it had done. The two copies never end with both flags 0. At the end fw_printenv, a reader of
// the format of its own, reads the same environment.
#include "block_format.h"
#include "env_fixtures.h"
#include "process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using envtest::Layout;

constexpr int kWriters = 20;

// Starts bootenv with `args` in the background, its output thrown away.
pid_t spawn(const std::vector<std::string>& args)
{
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv = {const_cast<char*>("bootenv")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BOOTENV_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// The environment as the boot loader's rule takes it from the two copies; `found` false when
// neither is valid.
envtest::Vars loaderEnvironment(const std::string& copy1, const std::string& copy2, bool& found, bool& bothObsolete)
{
    const envtest::FormatView one = envtest::readBlockFormat(copy1, Layout::Redundant);
    const envtest::FormatView two = envtest::readBlockFormat(copy2, Layout::Redundant);
    found = one.valid || two.valid;
    bothObsolete = one.valid && two.valid && !one.active && !two.active;
    if (one.valid && two.valid) return two.active && !one.active ? two.vars : one.vars;
    return one.valid ? one.vars : two.vars;
}

std::map<std::string, std::string> asMap(const envtest::Vars& vars) { return {vars.begin(), vars.end()}; }

// What `bootenv kel_get` prints of a variable; "" when it finds none.
std::string bootenvValue(const std::string& name, const std::string& root)
{
    testsupport::RunResult r = testsupport::run(BOOTENV_BINARY, {"kel_get", name}, {{"KIOSKER_ROOT", root}});
    const std::string prefix = "varval = ";
    const size_t at = r.output.find(prefix);
    if (r.status != 0 || at == std::string::npos) return "";
    return r.output.substr(at + prefix.size(), r.output.find(" \n", at) - at - prefix.size());
}

TEST(ConcurrentWriters, EverySetThatWasAcknowledgedIsThereAndEveryReaderAgrees)
{
    envtest::DeviceRoot root{2};
    root.addFramebufferStandIn();
    root.writeCopy(1, envtest::block({{"bootdelay", "3"}}, Layout::Redundant, 1));
    root.writeCopy(2, envtest::block({{"bootdelay", "3"}}, Layout::Redundant, 0));

    const int rounds = std::getenv("KIOSKER_WRITER_ROUNDS") ? std::atoi(std::getenv("KIOSKER_WRITER_ROUNDS")) : 100;
    std::mt19937 random(29);
    // Per variable: the value of its last acknowledged set, and the values of sets killed since,
    // which may or may not have landed.
    std::map<std::string, std::string> acknowledged;
    std::map<std::string, std::set<std::string>> maybe;
    int sets = 0, killed = 0;
    for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
        const std::string value = "r" + std::to_string(round);
        std::vector<pid_t> writers;
        for (int i = 0; i < kWriters; ++i) writers.push_back(spawn({"kel_set", "w" + std::to_string(i), value}));
        // A few of them die at a random moment of the round.
        std::set<int> victims;
        while (victims.size() < 3) victims.insert(static_cast<int>(random() % kWriters));
        for (int victim : victims) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            ::kill(writers[static_cast<size_t>(victim)], SIGKILL);
        }
        for (int i = 0; i < kWriters; ++i) {
            int status = 0;
            waitpid(writers[static_cast<size_t>(i)], &status, 0);
            const std::string name = "w" + std::to_string(i);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                acknowledged[name] = value;
                maybe[name].clear();
                ++sets;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status)) << name << " in round " << round << " ended with " << status;
                maybe[name].insert(value);
                ++killed;
            }
        }

        bool found = false, bothObsolete = false;
        const auto loader = asMap(loaderEnvironment(root.readCopy(1), root.readCopy(2), found, bothObsolete));
        ASSERT_TRUE(found) << "round " << round << ": no valid copy";
        EXPECT_FALSE(bothObsolete) << "round " << round << ": both copies valid with flag 0";
        EXPECT_EQ(loader.at("bootdelay"), "3") << "round " << round;
        for (const auto& [name, value] : acknowledged) {
            auto it = loader.find(name);
            const std::string got = it == loader.end() ? "" : it->second;
            EXPECT_TRUE(got == value || maybe[name].count(got)) << "round " << round << ": " << name << "=" << got
                                                                << ", acknowledged " << value;
        }
        // bootenv reads what the loader's rule reads.
        const std::string name = "w" + std::to_string(random() % kWriters);
        auto it = loader.find(name);
        EXPECT_EQ(bootenvValue(name, root.path()), it == loader.end() ? "" : it->second) << "round " << round;
    }
    EXPECT_GT(sets, rounds * kWriters / 2);
    EXPECT_GT(killed, 0);

    // fw_printenv reads the two copies as the boot loader does.
    root.dir().write("fw_env.config", root.dir().file("dev/mtdblock1") + " 0x0 0x10000 0x10000\n" +
                                          root.dir().file("dev/mtdblock2") + " 0x0 0x10000 0x10000\n");
    testsupport::RunResult printed = testsupport::run("/usr/bin/fw_printenv", {"-c", root.dir().file("fw_env.config")});
    ASSERT_EQ(printed.status, 0) << printed.output;
    bool found = false, bothObsolete = false;
    std::string expected;
    // It lists the variables sorted by name.
    for (const auto& [name, value] : asMap(loaderEnvironment(root.readCopy(1), root.readCopy(2), found, bothObsolete)))
        expected += name + "=" + value + "\n";
    EXPECT_EQ(printed.output, expected);
    std::printf("[writers] %d rounds of %d writers: %d sets acknowledged, %d killed\n", rounds, kWriters, sets, killed);
}

}  // namespace
