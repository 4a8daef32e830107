#include "platform/devroot.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

TEST(DevRoot, AbsolutePathsResolveUnderTheRoot)
{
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
