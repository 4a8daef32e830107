/*
 * Checks how devroot moves absolute paths under the directory named by KIOSKER_ROOT, so that
 * device paths and shell commands can work on a scratch tree. The first cases compare strings
 * only: single paths, shell quoting, and whole command lines, which need both. The last one hands
 * rewritten commands to the shell and looks at the files they leave. Tests that depend on the root
 * set it through ScopedEnv before they call devroot.
 */
#include "platform/devroot.h"

#include "standin_tools.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ScopedEnv;

TEST(DevRoot, AbsolutePathsResolveUnderTheRoot)
{
    // The root ends in a slash and the path starts with one, yet the result must hold a single
    // slash between them.
    ScopedEnv root("KIOSKER_ROOT", "/tmp/board/");
    EXPECT_EQ(devroot::path("/dev/fb0"), "/tmp/board/dev/fb0");
    EXPECT_EQ(devroot::path("config.ini"), "config.ini");
    EXPECT_EQ(devroot::path("res/cursor_busy.bmp"), "res/cursor_busy.bmp");
}

TEST(DevRoot, EmptyRootMeansTheRealRoot)
{
    ScopedEnv root("KIOSKER_ROOT", "");
    EXPECT_EQ(devroot::path("/proc/mtd"), "/proc/mtd");
}

TEST(DevRoot, ShellQuotingSurvivesAnyBytes)
{
    // Inside single quotes only the quote itself is special to the shell: it's closes the quotes,
    // adds an escaped quote and opens them again. An empty word still needs '' to remain an
    // argument.
    struct Case {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"plain", "'plain'"},
        {"it's", "'it'\\''s'"},
        {"a b;rm -rf /", "'a b;rm -rf /'"},
        {"$(reboot)`x`", "'$(reboot)`x`'"},
        {"", "''"},
    };
    for (const Case& c : cases) EXPECT_EQ(devroot::shellQuote(c.word), c.quoted) << c.word;
}

TEST(DevRoot, CommandsGetTheirAbsolutePathsRootedAndQuoted)
{
    ScopedEnv root("KIOSKER_ROOT", "/tmp/my board");
    EXPECT_EQ(devroot::command("rm /tmp/autorun_msg.dat"), "rm '/tmp/my board/tmp/autorun_msg.dat'");
    EXPECT_EQ(devroot::command("lsmod > /lsmod.txt"), "lsmod > '/tmp/my board/lsmod.txt'");
    EXPECT_EQ(devroot::command("poweroff"), "poweroff");
    EXPECT_EQ(devroot::command("./iwlist  wlan0 scan"), "./iwlist  wlan0 scan");
}

TEST(DevRoot, RedirectionsToSystemPathsAreRootedToo)
{
    ScopedEnv root("KIOSKER_ROOT", "/tmp/b");
    // The operator and a descriptor digit such as 2 must stay outside the quotes, or the shell
    // would take them for part of a word.
    struct Case {
        const char* command;
        const char* rooted;
    } cases[] = {
        {"lsmod >/lsmod.txt", "lsmod >'/tmp/b/lsmod.txt'"},
        {"./iwlist ra0 scanning >/data/wifi_aplist", "./iwlist ra0 scanning >'/tmp/b/data/wifi_aplist'"},
        {"cat </proc/mtd", "cat <'/tmp/b/proc/mtd'"},
        {"echo x >>/data/log", "echo x >>'/tmp/b/data/log'"},
        {"ifconfig eth0 2>/data/err", "ifconfig eth0 2>'/tmp/b/data/err'"},
        {"echo a>b", "echo a>b"},
        {"echo >relative", "echo >relative"},
    };
    for (const Case& c : cases) EXPECT_EQ(devroot::command(c.command), c.rooted) << c.command;
}

TEST(DevRoot, RedirectedOutputLandsInTheDeviceRootAndNowhereElse)
{
    namespace fs = std::filesystem;
    testsupport::TempDir scratch;
    const std::string root = scratch.file("my board");  // a blank in the root needs the quoting
    fs::create_directories(root + "/data");
    ScopedEnv rootEnv("KIOSKER_ROOT", root);
    // The commands run in a directory of their own, so that output landing at a relative path
    // would show up there.
    testsupport::TempDir work;
    testsupport::ScopedCwd cwd(work.path());
    testsupport::StandinTools tools;
    tools.add("lsmod", "echo 'Module Size Used by'");
    tools.addAt(work.file("iwlist"), "./iwlist", "echo 'Cell 01'; echo 'scan warning' >&2");
    // The host may have files of these names already, so their presence is noted before the
    // commands run and only new ones count as a failure.
    const char* hostPaths[] = {"/lsmod.txt", "/data/wifi_aplist", "/data/scan_errors"};
    bool hostHad[3];
    for (int i = 0; i < 3; ++i) hostHad[i] = fs::exists(hostPaths[i]);

    EXPECT_EQ(std::system(devroot::command("lsmod >/lsmod.txt").c_str()), 0);
    EXPECT_EQ(std::system(devroot::command("./iwlist ra0 scanning >/data/wifi_aplist 2>/data/scan_errors").c_str()), 0);

    EXPECT_EQ(scratch.read("my board/lsmod.txt"), "Module Size Used by\n");
    EXPECT_EQ(scratch.read("my board/data/wifi_aplist"), "Cell 01\n");
    EXPECT_EQ(scratch.read("my board/data/scan_errors"), "scan warning\n");
    std::vector<std::string> workFiles;
    for (const auto& entry : fs::directory_iterator(work.path())) workFiles.push_back(entry.path().filename());
    EXPECT_EQ(workFiles, std::vector<std::string>{"iwlist"});
    for (int i = 0; i < 3; ++i) {
        if (!hostHad[i]) {
            EXPECT_FALSE(fs::exists(hostPaths[i])) << hostPaths[i];
        }
    }
}
