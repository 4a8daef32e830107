// kiosker's start in the quick test mode: the touch screen is looked for before the quick test's
// window runs anything; the update screen opens no input device.
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using testsupport::Process;
using testsupport::TempDir;

TEST(KioskerInput, TheQuickTestLooksForTheTouchScreenFirstAndTheUpdateScreenNever)
{
    TempDir root;
    TempDir work;
    std::filesystem::create_directories(root.file("tmp"));
    // An entry of the input directory that cannot be opened is reported by the scan.
    std::filesystem::create_directories(root.file("dev/input/by-path"));
    work.write("config.ini", "[function]\n[autorun]\nrunall=1\n");
    const std::map<std::string, std::string> env{{"KIOSKER_ROOT", root.path()}, {"KIOSKER_DISPLAY", "headless:800x480"}};
    const std::string scanned = "[--I] could not open " + root.file("dev/input/by-path") + ", Is a directory\n";

    Process quickTest(KIOSKER_BINARY, {"6"}, env, work.path());
    ASSERT_TRUE(quickTest.waitForOutput("auto run 1 \n")) << quickTest.output();
    EXPECT_NE(quickTest.output().find("[--I] receive startup type=6 \n" + scanned + "auto run 1 \n"), std::string::npos)
        << quickTest.output();
    quickTest.signal(SIGKILL);
    quickTest.wait();

    Process update(KIOSKER_BINARY, {"7"}, env, work.path());
    ASSERT_TRUE(update.waitForOutput("UpdateWnd::create()\n")) << update.output();
    update.signal(SIGKILL);
    update.wait();
    EXPECT_EQ(update.output().find("could not open"), std::string::npos) << update.output();
}
