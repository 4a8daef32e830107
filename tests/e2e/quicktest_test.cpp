// kiosker 6, the factory quick test, in a temporary device root and working directory: what it prints
// and shows as the demonstration items run up to the first question, that nothing moves the run on
// while the question waits, and a run of the board's real items that ends in the all-passed verdict.
#include "autorun_client.h"
#include "process.h"
#include "screen_layout.h"
#include "temp_dir.h"

#include "lumo/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace testsupport::screen;
using testsupport::AutorunClient;
using testsupport::colourCount;
using testsupport::Process;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuickTest : public ::testing::Test {
protected:
    QuickTest()
    {
        fs::create_directory(root.file("tmp"));
        // Never the machine's own poweroff: this one only records that it ran.
        tools.write("poweroff", "#!/bin/sh\ntouch '" + tools.file("poweroff-ran") + "'\n");
        fs::permissions(tools.file("poweroff"), fs::perms::owner_all);
    }

    std::unique_ptr<Process> start(const std::string& program)
    {
        started = Clock::now();
        return std::make_unique<Process>(program, std::vector<std::string>{"6"},
                                         std::map<std::string, std::string>{{"KIOSKER_ROOT", devRoot},
                                                                            {"KIOSKER_DISPLAY", "headless:800x480"},
                                                                            {"KIOSKER_SNAPSHOT", shotPath()},
                                                                            {"PATH", tools.path() + ":/usr/bin:/bin"}},
                                         work.path());
    }
    std::string shotPath() const { return work.file("shot.png"); }
    std::unique_ptr<Bitmap> shot() { return std::unique_ptr<Bitmap>(ImageMan::load(shotPath().c_str())); }
    long long millisecondsSinceStart() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    }

    TempDir root;
    TempDir work;
    TempDir tools;
    std::string devRoot = root.path();
    Clock::time_point started;
};

}  // namespace

TEST_F(QuickTest, TheDemonstrationItemsRunUpToTheFirstQuestionInTheLayoutOfTheDevice)
{
    work.write("config.ini", "[function]\n[autorun]\nrunall=1\n");
    auto kiosker = start(KIOSKER_BINARY);
    ASSERT_TRUE(kiosker->waitForOutput("auto run 3 \n")) << kiosker->output();
    // Three runs 50 ms apart, the first 50 ms after the window: never sooner.
    EXPECT_GE(millisecondsSinceStart(), 150);
    AutorunClient channel(devRoot);
    ASSERT_TRUE(channel.snapshot(*kiosker));
    EXPECT_NE(kiosker->output().find("[--I] receive startup type=6 \nauto run 1 \nauto run 2 \nauto run 3 \n"),
              std::string::npos)
        << kiosker->output();
    auto screen = shot();
    ASSERT_TRUE(screen);

    // The title, white on blue, and the verdict of test2's failure, red on light blue.
    EXPECT_EQ(screen->pixel(2, 2), kBlue);
    EXPECT_GT(colourCount(*screen, Rect(0, 0, 320, 70), kWhite), 200);
    EXPECT_EQ(screen->pixel(322, 2), kLightBlue);
    EXPECT_EQ(screen->pixel(797, 67), kLightBlue);
    EXPECT_GT(colourCount(*screen, kVerdict, kRed), 300);

    // The list: test1 green, test2 red, the second test2 (the current row, light grey) and the two
    // after it dark grey; rows alternate white and near-white; the list's ground is white.
    struct Row {
        Color ground;
        Color name;
    } rows[] = {{kWhite, kGreen}, {kOddRow, kRed}, {kLightGrey, kDarkGrey}, {kOddRow, kDarkGrey}, {kWhite, kDarkGrey}};
    for (int i = 0; i < 5; ++i) {
        const Rect r = row(i);
        EXPECT_EQ(screen->pixel(200, r.top + 6), rows[i].ground) << "row " << i;
        EXPECT_GT(colourCount(*screen, Rect(r.left, r.top, 150, r.bottom), rows[i].name), 30) << "row " << i;
        for (Color other : {kGreen, kRed, kDarkGrey}) {
            if (other == rows[i].name) continue;
            EXPECT_EQ(colourCount(*screen, r, other), 0) << "row " << i;
        }
    }
    EXPECT_EQ(screen->pixel(5, 75), kWhite);
    EXPECT_EQ(screen->pixel(200, row(5).top + 6), kWhite);
    EXPECT_EQ(screen->pixel(200, 377), kWhite);

    // The log area with test2's three lines in dark grey.
    EXPECT_EQ(screen->pixel(790, 372), kLightGrey);
    EXPECT_GT(colourCount(*screen, Rect(320, 70, 560, 150), kDarkGrey), 300);
    EXPECT_EQ(colourCount(*screen, Rect(320, 160, 800, 380), kDarkGrey), 0);

    // The status label "test2:" in white, and the window's grey around it.
    EXPECT_GT(colourCount(*screen, kStatus, kWhite), 30);
    EXPECT_EQ(screen->pixel(5, 400), kWindowColor);

    // The legend: grey, green and red squares, each with its white caption.
    const Color squares[] = {kDarkGrey, kGreen, kRed};
    for (int i = 0; i < 3; ++i) {
        const int x = 10 + 90 * i;
        EXPECT_EQ(colourCount(*screen, Rect(x, 435, x + 30, 465), squares[i]), 900) << i;
        EXPECT_GT(colourCount(*screen, Rect(x + 30, 435, x + 80, 465), kWhite), 30) << i;
    }
    EXPECT_EQ(screen->pixel(10, 434), kWindowColor);

    // "下一项" and "关机": blue with white captions.
    for (int left : {470, 650}) {
        EXPECT_EQ(screen->pixel(left, 420), kBlue);
        EXPECT_EQ(screen->pixel(left + 119, 459), kBlue);
        EXPECT_GT(colourCount(*screen, Rect(left, 420, left + 120, 460), kWhite), 50);
        EXPECT_EQ(screen->pixel(left - 1, 440), kWindowColor);
    }

    // The question in the middle of the screen: grey with a blue frame, two blue buttons.
    EXPECT_EQ(screen->pixel(400, 155), kBlue);
    EXPECT_EQ(screen->pixel(400, 160), kBoxColor);
    EXPECT_EQ(screen->pixel(400, 324), kBlue);
    EXPECT_EQ(screen->pixel(400, 154), kLightGrey);
    EXPECT_EQ(screen->pixel(400, 325), kLightGrey);
    EXPECT_GT(colourCount(*screen, Rect(250, 160, 550, 260), kWhite), 300);
    EXPECT_GT(colourCount(*screen, Rect(300, 270, 510, 310), kBlue), 2 * 80 * 30);

    // While the question waits, test-finished datagrams and other reports move nothing on.
    for (const char* datagram : {"3@0", "3@100", "1@a line", "5@information", "2@"})
        ASSERT_TRUE(channel.send(datagram, *kiosker));
    ASSERT_TRUE(channel.sync(*kiosker));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(channel.snapshot(*kiosker));
    auto later = shot();
    ASSERT_TRUE(later);
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) changed += later->pixel(x, y) != screen->pixel(x, y);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(kiosker->output().find("auto run 4"), std::string::npos) << kiosker->output();
    EXPECT_TRUE(kiosker->running());
    EXPECT_FALSE(fs::exists(tools.file("poweroff-ran")));
    EXPECT_EQ(kiosker->output().find("Sanitizer"), std::string::npos) << kiosker->output();
    kiosker->signal(SIGKILL);
}

// The board's storage and WiFi tests pass on its files and stand-in tools; with them alone the run
// ends in the all-passed verdict and its box.
TEST_F(QuickTest, ARunOfItemsThatAllPassEndsInTheAllPassedVerdict)
{
    // A copy of the board: the tests write into its root; its tools after the recording poweroff.
    const fs::path sim = fs::path(KIOSKER_SOURCE_DIR) / "sim";
    fs::copy(sim / "root", work.file("root"), fs::copy_options::recursive);
    fs::copy(sim / "iwlist", work.file("iwlist"));
    fs::copy(sim / "bin", tools.path(), fs::copy_options::recursive | fs::copy_options::skip_existing);
    devRoot = work.file("root");
    work.write("config.ini", "[function]\ntest_nandflash=1\ntest_USBDisk=1\ntest_wifi=1\n[autorun]\nrunall=0\ndemo_items=0\n");

    auto kiosker = start(KIOSKER_BINARY);
    ASSERT_TRUE(kiosker->waitForOutput("find cell\n")) << kiosker->output();
    AutorunClient channel(devRoot);
    ASSERT_TRUE(channel.sync(*kiosker));
    ASSERT_TRUE(channel.snapshot(*kiosker));
    const std::string out = kiosker->output();
    EXPECT_NE(out.find("auto run 1 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("auto run 3 \n"), std::string::npos) << out;
    EXPECT_EQ(out.find("auto run 4"), std::string::npos) << out;
    auto screen = shot();
    ASSERT_TRUE(screen);

    // Three green names, the verdict in green, and the all-passed box over the middle.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(colourCount(*screen, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
        EXPECT_EQ(colourCount(*screen, row(i), kRed), 0) << "row " << i;
    }
    EXPECT_GT(colourCount(*screen, kVerdict, kGreen), 300);
    EXPECT_EQ(colourCount(*screen, kVerdict, kRed), 0);
    EXPECT_EQ(screen->pixel(400, 160), kBoxColor);
    EXPECT_GT(colourCount(*screen, Rect(250, 160, 550, 260), kWhite), 300);
    EXPECT_FALSE(fs::exists(tools.file("poweroff-ran")));
    kiosker->signal(SIGKILL);
}
