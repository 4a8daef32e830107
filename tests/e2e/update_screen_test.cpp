// kiosker 7, the update screen, as the updater drives it: datagrams in, the screen and the end out.
#include "autorun_client.h"
#include "process.h"
#include "screen_layout.h"
#include "temp_dir.h"

#include "charset/charset.h"
#include "lumo/image.h"
#include "shell/qornotifier.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

using namespace testsupport::screen;
using testsupport::AutorunClient;
using testsupport::colourCount;
using testsupport::countOf;
using testsupport::Process;
using testsupport::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

std::string gbk(const char* utf8)
{
    std::unique_ptr<char, decltype(&std::free)> text(utf82str(utf8, CP_GBK), &std::free);
    return text.get();
}

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// How often the process has gone to sleep and been woken; -1 when it cannot be read.
long voluntaryContextSwitches(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

class UpdateScreen : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(root.file("tmp")); }

    // kiosker with the given startup type, its working directory empty (no configuration, no
    // resources), once it is ready for datagrams.
    std::unique_ptr<Process> start(const char* startupType, const char* readyLine)
    {
        auto kiosker = std::make_unique<Process>(
            KIOSKER_BINARY, std::vector<std::string>{startupType},
            std::map<std::string, std::string>{{"KIOSKER_ROOT", root.path()},
                                               {"KIOSKER_DISPLAY", "headless:800x480"},
                                               {"KIOSKER_SNAPSHOT", shotPath()}},
            work.path());
        EXPECT_TRUE(kiosker->waitForOutput(readyLine)) << kiosker->output();
        return kiosker;
    }
    std::string shotPath() const { return root.file("shot.png"); }
    std::string socketPath() const { return root.file("tmp/autorun_msg.dat"); }
    std::unique_ptr<Bitmap> shot() { return std::unique_ptr<Bitmap>(ImageMan::load(shotPath().c_str())); }

    TempDir root;
    TempDir work;
};

}  // namespace

TEST_F(UpdateScreen, ShowsTheReportsInTheLayoutOfTheDevice)
{
    auto kiosker = start("7", "UpdateWnd::create()\n");
    AutorunClient updater(root.path());
    ASSERT_TRUE(updater.connected());
    for (std::string datagram : {"2@" + gbk("系统升级"), "1@" + gbk("检查升级包"), "1@" + gbk("升级包校验通过"),
                                 "1@" + gbk("写入 kernel 分区"), std::string("3@45"), "5@" + gbk("正在写入系统分区")})
        ASSERT_TRUE(updater.send(datagram, *kiosker));
    ASSERT_TRUE(updater.sync(*kiosker));
    ASSERT_TRUE(updater.snapshot(*kiosker));
    auto screen = shot();
    ASSERT_TRUE(screen);

    // The header band, with the title in white from x = 120 on (no logo here).
    EXPECT_EQ(screen->pixel(50, 40), kHeadColor);
    EXPECT_EQ(screen->pixel(799, 2), kHeadColor);
    EXPECT_EQ(colourCount(*screen, Rect(0, 0, 120, 80), kWhite), 0);
    EXPECT_GT(colourCount(*screen, Rect(120, 0, 260, 80), kWhite), 150);
    EXPECT_EQ(colourCount(*screen, Rect(400, 0, 800, 80), kWhite), 0);

    // List rows of 42 pixels from y = 88: white, near-white, and the current (last) one in grey
    // with blue text; below them the list's white background.
    EXPECT_EQ(screen->pixel(785, 88 + 20), kWhite);
    EXPECT_EQ(screen->pixel(785, 130 + 20), kOddRow);
    EXPECT_EQ(screen->pixel(785, 172 + 20), kLightGrey);
    EXPECT_GT(colourCount(*screen, Rect(15, 172, 300, 214), 0x339), 20);
    EXPECT_GT(colourCount(*screen, Rect(15, 88, 300, 130), kDarkGrey), 20);
    EXPECT_EQ(screen->pixel(785, 214 + 20), kWhite);
    EXPECT_EQ(screen->pixel(5, 85), kWhite);

    // The progress bar (20, 410) - (720, 434): 45 % of its 700 pixels filled.
    EXPECT_EQ(screen->pixel(20, 421), 0x87ff);
    EXPECT_EQ(screen->pixel(334, 421), 0x87ff);
    EXPECT_EQ(screen->pixel(335, 421), 0x5aeb);
    EXPECT_EQ(screen->pixel(719, 421), 0x5aeb);
    EXPECT_EQ(screen->pixel(20, 412), kWindowColor);

    // The percentage and the information in red on the window's grey.
    EXPECT_GT(colourCount(*screen, Rect(730, 410, 800, 434), kRed), 10);
    EXPECT_EQ(screen->pixel(799, 411), kWindowColor);
    EXPECT_GT(colourCount(*screen, Rect(20, 434, 720, 464), kRed), 50);
    EXPECT_EQ(screen->pixel(400, 472), kWindowColor);

    // The end: status 0, the socket file gone, the screen black.
    ASSERT_TRUE(updater.send("4@reboot", *kiosker));
    EXPECT_EQ(kiosker->wait(std::chrono::seconds(10)), 0) << kiosker->output();
    EXPECT_NE(kiosker->output().find("[--I]exit app \n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
    screen = shot();
    ASSERT_TRUE(screen);
    for (Point p : {Point{400, 40}, Point{400, 240}, Point{400, 421}, Point{799, 479}})
        EXPECT_EQ(screen->pixel(p.x, p.y), 0) << p.x << ", " << p.y;
}

TEST_F(UpdateScreen, EndsOneSecondAfterTheLastEndReport)
{
    for (int endReports : {1, 2}) {
        auto kiosker = start("7", "UpdateWnd::create()\n");
        AutorunClient updater(root.path());
        Clock::time_point first = Clock::now(), last = first;
        ASSERT_TRUE(updater.send("4@", *kiosker));
        if (endReports == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            last = Clock::now();
            ASSERT_TRUE(updater.send("4@", *kiosker));
        }
        EXPECT_EQ(kiosker->wait(std::chrono::seconds(10)), 0) << kiosker->output();
        // Lower bounds only: a loaded machine may be late, never early. The exact second is the
        // window's own test, on the stand-in clock.
        EXPECT_GE(millisecondsSince(last), 1000) << endReports;
        EXPECT_GE(millisecondsSince(first), 1000 + 500 * (endReports - 1));
        EXPECT_EQ(countOf(kiosker->output(), "[--I]exit app "), 1u);
        EXPECT_FALSE(std::filesystem::exists(socketPath()));
    }
}

TEST_F(UpdateScreen, WithoutAnUpdateWindowDatagramsArePrintedAndDropped)
{
    auto kiosker = start("5", "[--I] receive startup type=5 \n");
    AutorunClient sender(root.path());
    ASSERT_TRUE(sender.send("2@title", *kiosker));
    ASSERT_TRUE(sender.send("7", *kiosker));
    ASSERT_TRUE(sender.send("4@", *kiosker));
    ASSERT_TRUE(sender.sync(*kiosker));
    std::string out = kiosker->output();
    EXPECT_NE(out.find("[QorNotifier::onRead()] 2@title\n[QorNotifier::onRead()] 7\n[QorNotifier::onRead()] 4@\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Receive NULL"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(kiosker->running());  // nobody took the end report
    kiosker->signal(SIGKILL);
}

// Waiting for the next datagram, the program sleeps: it does not wake for a list that does not move.
TEST_F(UpdateScreen, WaitingForReportsItSleeps)
{
    auto kiosker = start("7", "UpdateWnd::create()\n");
    AutorunClient updater(root.path());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(updater.send("1@" + gbk("检查升级包"), *kiosker));
    ASSERT_TRUE(updater.send("3@10", *kiosker));
    ASSERT_TRUE(updater.sync(*kiosker));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long before = voluntaryContextSwitches(kiosker->pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long woken = voluntaryContextSwitches(kiosker->pid()) - before;
    EXPECT_GE(before, 0);
    EXPECT_LT(woken, 10) << "an idle screen woke " << woken << " times in a second";
    kiosker->signal(SIGKILL);
}

TEST_F(UpdateScreen, ASocketThatCannotBeBoundEndsTheProgramWithStatusOne)
{
    std::filesystem::remove(root.file("tmp"));
    auto result = testsupport::run(KIOSKER_BINARY, {"7"},
                                   {{"KIOSKER_ROOT", root.path()}, {"KIOSKER_DISPLAY", "headless:800x480"}}, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("bind: No such file or directory\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("UpdateWnd::create()"), std::string::npos);
}

// FIFOs in the places of the cursor's pictures and the logo hold nothing up: kiosker says it cannot
// load them and runs without them.
TEST_F(UpdateScreen, FifosInThePlacesOfItsPicturesHoldNothingUp)
{
    std::filesystem::create_directory(work.file("res"));
    for (const char* picture : {"res/cursor_busy.bmp", "res/cursor_pointer.bmp", "res/cursor_pointer_busy.bmp",
                                "res/logo.bmp"})
        ASSERT_EQ(mkfifo(work.file(picture).c_str(), 0600), 0) << picture;
    work.write("config.ini", "[Log]\nlog_path=res/logo.bmp\n");
    auto kiosker = start("7", "UpdateWnd::create()\n");
    EXPECT_NE(kiosker->output().find("[ImageMan] cannot load res/logo.bmp: not a regular file"), std::string::npos)
        << kiosker->output();
    AutorunClient updater(root.path());
    ASSERT_TRUE(updater.send("4@", *kiosker));
    EXPECT_EQ(kiosker->wait(std::chrono::seconds(10)), 0) << kiosker->output();
}

// A second kiosker finds the first one's channel answering: it says so and ends with status 1,
// before it touches the screen, and the first one goes on hearing its datagrams. A directory that
// somebody made at the path is moved aside and does not keep kiosker from starting.
TEST_F(UpdateScreen, OneKioskerHasTheChannelAndNothingElseAtItsPathStopsIt)
{
    std::filesystem::create_directories(socketPath() + "/made by somebody");
    auto first = start("7", "UpdateWnd::create()\n");
    EXPECT_NE(first->output().find("[Autorun] " + socketPath() + " is no socket: moved out of the way to " +
                                   socketPath() + ".moved-"),
              std::string::npos)
        << first->output();
    auto second = testsupport::run(KIOSKER_BINARY, {"7"},
                                   {{"KIOSKER_ROOT", root.path()}, {"KIOSKER_DISPLAY", "headless:800x480"}}, work.path());
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "[Autorun] " + socketPath() + " answers: another kiosker runs and has the channel; this one ends\n");

    AutorunClient updater(root.path());
    ASSERT_TRUE(updater.send("4@", *first));
    EXPECT_EQ(first->wait(std::chrono::seconds(10)), 0) << first->output();
}

// Junk of every kind, as much as an updater gone mad might send: kiosker takes it all and still
// shows the next good report. Run under the sanitizers, this also finds leaks and bad accesses.
TEST_F(UpdateScreen, SurvivesAFloodOfJunkAndStillShowsTheNextTitle)
{
    auto kiosker = start("7", "UpdateWnd::create()\n");
    AutorunClient updater(root.path());
    const std::string title = "2@" + gbk("系统升级 V2.3.1");
    ASSERT_TRUE(updater.send(title, *kiosker));
    ASSERT_TRUE(updater.sync(*kiosker));
    ASSERT_TRUE(updater.snapshot(*kiosker));
    auto before = shot();
    ASSERT_TRUE(before);

    std::mt19937 random(20240611);
    auto bytes = [&](size_t length) {
        std::string junk(length, '\0');
        for (char& c : junk) c = static_cast<char>(random());
        return junk;
    };
    const char* prefixes[] = {"1@", "2@", "3@", "5@", "0@", "-1@", "+2@", " 5@", "1234567890@", "3@99999999999", "@", ""};
    auto junk = [&]() -> std::string {
        switch (random() % 10) {
        case 0:
            return "";
        case 1:
            return bytes(1000 + random() % 2000);  // 1024 and more: cut by the socket
        case 2:
            return std::string(prefixes[random() % 12]) + "\x81\x30\xfe\xff\x80" + bytes(random() % 8);  // broken GBK
        case 3:
        case 4:
        case 5:
            return std::string(prefixes[random() % 12]) + bytes(random() % 80);
        default:
            return bytes(random() % 64);
        }
    };
    const int kFlood = 100000;
    for (int sent = 0; sent < kFlood;) {
        std::string datagram = junk();
        // The one report that would end the program is left out of the flood.
        AutorunReport report;
        std::string received = datagram.substr(0, kMaxAutorunDatagram);
        if (parseAutorunDatagram(received.data(), received.size(), report) == AUTORUN_PARSED && report.type == 4)
            continue;
        ASSERT_TRUE(updater.send(datagram, *kiosker)) << "after " << sent << " datagrams";
        ++sent;
    }

    ASSERT_TRUE(updater.send(title, *kiosker));
    ASSERT_TRUE(updater.sync(*kiosker));
    ASSERT_TRUE(updater.snapshot(*kiosker));
    auto after = shot();
    ASSERT_TRUE(after);
    for (int y = 0; y < 80; ++y)
        for (int x = 120; x < 800; ++x) ASSERT_EQ(after->pixel(x, y), before->pixel(x, y)) << x << ", " << y;

    ASSERT_TRUE(updater.send("4@", *kiosker));
    EXPECT_EQ(kiosker->wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(kiosker->output().find("Sanitizer"), std::string::npos);
}
