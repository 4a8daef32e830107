// kiosker's start: the startup type, the loop that idles, snapshots of the screen.
#include "process.h"
#include "temp_dir.h"

#include "lumo/image.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

using testsupport::Process;
using testsupport::TempDir;

namespace {

class KioskerStart : public ::testing::Test {
protected:
    // The autorun socket is bound in every mode, in the root's tmp/.
    void SetUp() override { std::filesystem::create_directory(root.file("tmp")); }
    std::map<std::string, std::string> environment(const std::string& display = "headless:800x480")
    {
        return {{"KIOSKER_ROOT", root.path()}, {"KIOSKER_DISPLAY", display}, {"KIOSKER_SNAPSHOT", root.file("shot.png")}};
    }
    TempDir root;
};

}  // namespace

TEST_F(KioskerStart, WithoutAStartupTypeItSaysSoAndTouchesNothing)
{
    // The default display is the framebuffer, which this root lacks: opening it would be reported.
    auto result = testsupport::run(KIOSKER_BINARY, {}, environment(""));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "ERROR: application parameter error!\n");
    EXPECT_FALSE(std::ifstream(root.file("shot.png")).good());
}

// Like the missing startup type, the options leave the screen and the devices alone: the default
// display, the framebuffer, is not there, and opening it would be reported.
TEST_F(KioskerStart, OptionsAreAnsweredWithoutTouchingADevice)
{
    auto version = testsupport::run(KIOSKER_BINARY, {"--version"}, environment(""));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "kiosker " KIOSKER_VERSION "\n");
    auto help = testsupport::run(KIOSKER_BINARY, {"--help", "6"}, environment(""));
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: kiosker STARTUP_TYPE\n", 0), 0u) << help.output;
    for (const char* option : {"--quicktest", "--6", "--"}) {
        auto unknown = testsupport::run(KIOSKER_BINARY, {option}, environment(""));
        EXPECT_EQ(unknown.status, 2) << option;
        EXPECT_EQ(unknown.output, "kiosker: unknown option \"" + std::string(option) + "\"\n" + help.output) << option;
    }
    EXPECT_FALSE(std::filesystem::exists(root.file("tmp/autorun_msg.dat")));
    EXPECT_FALSE(std::ifstream(root.file("shot.png")).good());
}

TEST_F(KioskerStart, AnyOtherTypeIdlesInTheLoopAndShowsItsScreenOnSigusr1)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"5"}, "[--I] receive startup type=5 \n"},
        {{"abc"}, "[--I] receive startup type=0 \n"},
        {{"5", "ignored"}, "[--I] receive startup type=5 \n"},
    };
    for (const Case& c : cases) {
        Process kiosker(KIOSKER_BINARY, c.args, environment());
        ASSERT_TRUE(kiosker.waitForOutput(c.line)) << kiosker.output();
        kiosker.signal(SIGUSR1);
        ASSERT_TRUE(kiosker.waitForOutput("snapshot written")) << kiosker.output();
        EXPECT_TRUE(kiosker.running());
        std::unique_ptr<Bitmap> shot(ImageMan::load(root.file("shot.png").c_str()));
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->width(), 800);
        EXPECT_EQ(shot->height(), 480);
        kiosker.signal(SIGKILL);
        kiosker.wait();
    }
}

// On the device a screen that nobody can see must not pass for a running quick test: without a
// framebuffer kiosker says why and ends with a status that is not 0, unless headless was asked for.
TEST_F(KioskerStart, WithoutAFramebufferItEndsWithAnError)
{
    for (const char* display : {"", "fbdev"}) {
        auto result = testsupport::run(KIOSKER_BINARY, {"7"}, environment(display));
        EXPECT_EQ(result.status, 1) << display;
        EXPECT_NE(result.output.find("[Display] cannot use the framebuffer " + root.file("dev/fb0") +
                                     ": open: No such file or directory"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("UpdateWnd::create()"), std::string::npos) << result.output;
    }
}

// Every signal that ends kiosker from outside ends it in order: its last screen is written, and it
// ends with 128 and the signal.
TEST_F(KioskerStart, EverySignalThatEndsItEndsItInOrder)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR2}) {
        std::filesystem::remove(root.file("shot.png"));
        Process kiosker(KIOSKER_BINARY, {"5"}, environment());
        ASSERT_TRUE(kiosker.waitForOutput("[--I] receive startup type=5 \n")) << kiosker.output();
        kiosker.signal(signal);
        EXPECT_EQ(kiosker.wait(), 128 + signal) << kiosker.output();
        EXPECT_NE(kiosker.output().find("[GuiRT] signal " + std::to_string(signal) + ": the program ends"),
                  std::string::npos)
            << kiosker.output();
        EXPECT_TRUE(std::filesystem::exists(root.file("shot.png"))) << signal;
    }
}
