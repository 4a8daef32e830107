// kiosker-sim 6 on a copy of the simulated board (sim/), headless, driven through the board's
// control pipe as an operator drives the device: the whole quick test from start to the all-passed
// verdict, answering every question, and a run with faults set that ends red, is re-tested and
// then passes. What it shows is checked in snapshots; with KIOSKER_KEEP_SNAPSHOTS naming a
// directory, the snapshots are kept there for a person to look at.
#include "process.h"
#include "temp_dir.h"

#include "lumo/image.h"
#include "simboard/board_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using testsupport::Process;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr Color kWhite = 0xffff;
constexpr Color kBlack = 0x0000;
constexpr Color kGreen = 0x5d82;
constexpr Color kRed = 0xf800;
constexpr Color kBoxColor = 0x8c71;
constexpr Color kCalibrationGrey = 0x18E3;
constexpr Color kStrokeBlue = 0x001F;
constexpr Color kBands[5] = {0xF800, 0x07E0, 0x001F, 0x07FF, 0xFFE0};

// Where an operator touches on an 800 x 480 screen: the buttons of the message boxes, the list's
// rows, the calibration's targets.
constexpr int kYesX = 347, kNoX = 457, kOkX = 402, kButtonY = 288;
Rect row(int i) { return Rect(12, 78 + 42 * i, 308, 120 + 42 * i); }
const Rect kVerdict(320, 0, 800, 70);

int countColor(const Bitmap& shot, const Rect& area, Color color)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += shot.pixel(x, y) == color;
    return count;
}

size_t countOf(const std::string& haystack, const std::string& text)
{
    size_t count = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size())) ++count;
    return count;
}

bool boxUp(const Bitmap& shot) { return shot.pixel(400, 165) == kBoxColor && shot.pixel(260, 300) == kBoxColor; }
bool verdictIs(const Bitmap& shot, Color color)
{
    return countColor(shot, kVerdict, color) > 300 && countColor(shot, kVerdict, color == kRed ? kGreen : kRed) == 0;
}

bool allPassedShown(const Bitmap& shot) { return verdictIs(shot, kGreen) && boxUp(shot); }
bool failureVerdictShown(const Bitmap& shot) { return verdictIs(shot, kRed) && boxUp(shot); }

// The calibration's five targets, each touched as long as a tap lasts.
const std::string s_fiveTargets =
    "tap 50 50\nwait 300\ntap 750 50\nwait 300\ntap 750 430\nwait 300\ntap 50 430\nwait 300\ntap 400 240\n";

class SimBoard : public ::testing::Test {
protected:
    SimBoard()
    {
        fs::copy(fs::path(KIOSKER_SOURCE_DIR) / "sim", board, fs::copy_options::recursive);
    }
    ~SimBoard() override
    {
        if (kiosker && kiosker->running()) kiosker->signal(SIGKILL);
    }

    // Sets the line "key=..." of the board's config.ini to `value`.
    void configure(const std::string& key, const std::string& value)
    {
        std::string text = work.read("board/config.ini");
        size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        work.write("board/config.ini", text);
    }
    // Only these tests of [function].
    void onlyTests(const std::vector<std::string>& keys)
    {
        for (const char* key : {"test_mouse", "test_nandflash", "test_USBDisk", "test_wifi", "test_calts",
                                "test_ethernet", "test_camera", "test_lcd", "test_audio", "test_motor", "test_sensor",
                                "test_charge", "test_keypress"})
            configure(key, std::find(keys.begin(), keys.end(), key) != keys.end() ? "1" : "0");
    }

    void start(const std::string& faults = "")
    {
        kiosker = std::make_unique<Process>(
            KIOSKER_SIM_BINARY, std::vector<std::string>{"6"},
            std::map<std::string, std::string>{{"KIOSKER_ROOT", board + "/root"},
                                               {"KIOSKER_DISPLAY", "headless:800x480"},
                                               {"KIOSKER_SNAPSHOT", work.file("shot.png")},
                                               {"KIOSKER_BOARD_FAULTS", faults},
                                               {"PATH", board + "/bin:/usr/bin:/bin"}},
            board);
        ASSERT_TRUE(kiosker->waitForOutput("[--I] receive startup type=6")) << kiosker->output();
    }

    // Writes lines to the board's control pipe; the board runs them in order.
    void send(const std::string& lines)
    {
        int fd = ::open((board + "/board-control").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << kiosker->output();
        ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ::close(fd);
    }
    void tap(int x, int y) { send("tap " + std::to_string(x) + " " + std::to_string(y) + "\n"); }

    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 30s)
    {
        return kiosker->waitForOutput(text, limit);
    }
    // The screen as it is now, or null when kiosker wrote none.
    std::unique_ptr<Bitmap> snapshot()
    {
        const size_t before = countOf(kiosker->output(), "snapshot written");
        kiosker->signal(SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (countOf(kiosker->output(), "snapshot written") == before) {
            if (std::chrono::steady_clock::now() > deadline || !kiosker->running()) return nullptr;
            std::this_thread::sleep_for(5ms);
        }
        return std::unique_ptr<Bitmap>(ImageMan::load(work.file("shot.png").c_str()));
    }
    // Snapshots until one shows what `shows` looks for; that one, kept as `name` when snapshots are
    // kept, or null after the time limit.
    std::unique_ptr<Bitmap> waitForScreen(const std::string& name, const std::function<bool(const Bitmap&)>& shows,
                                          std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            std::unique_ptr<Bitmap> shot = snapshot();
            if (shot && shows(*shot)) {
                if (const char* keep = std::getenv("KIOSKER_KEEP_SNAPSHOTS"))
                    fs::copy_file(work.file("shot.png"), fs::path(keep) / (name + ".png"),
                                  fs::copy_options::overwrite_existing);
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline && kiosker->running());
        ADD_FAILURE() << "the screen never showed " << name << "\n" << kiosker->output();
        return nullptr;
    }
    // Answers the question of the item that "auto run N" started.
    void answer(int item, int x, const std::string& name)
    {
        ASSERT_TRUE(waitFor("auto run " + std::to_string(item) + " \n")) << kiosker->output();
        ASSERT_TRUE(waitForScreen(name, boxUp));
        tap(x, kButtonY);
    }

    TempDir work;
    std::string board = work.file("board");
    std::unique_ptr<Process> kiosker;
};

// Every item of the board's config.ini, in the list's order, as an operator runs them.
TEST_F(SimBoard, TheWholeQuickTestPassesOnTheBoard)
{
    start();
    // The mouse test looks for a mouse; the operator plugs one in, and the hot-plug rescan finds it.
    ASSERT_TRUE(waitFor("auto run 1 \n")) << kiosker->output();
    send("plug mouse\n");
    ASSERT_TRUE(waitFor("[--I] mouse set TEST_PASS")) << kiosker->output();

    // The calibration: a cross on dark grey at the first target, five touches, then the drawing grid.
    ASSERT_TRUE(waitFor(" [--I] CAL_START......")) << kiosker->output();
    auto target = waitForScreen("calibration-target", [](const Bitmap& shot) {
        return shot.pixel(700, 300) == kCalibrationGrey && shot.pixel(50, 50) == kWhite;
    });
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pixel(70, 70), kCalibrationGrey);
    send(s_fiveTargets);
    ASSERT_TRUE(waitFor("[--I] CAL_DONE......")) << kiosker->output();
    EXPECT_NE(kiosker->output().find("Maximum error"), std::string::npos);
    // The operator draws across the grid, the finger down all the while.
    std::string strokes = "touch 100 300\n";
    for (int x = 110; x <= 700; x += 10) strokes += "wait 60\ntouch " + std::to_string(x) + " 300\n";
    send(strokes + "lift\n");
    ASSERT_TRUE(waitFor("[board] touch 300 300")) << kiosker->output();
    auto drawing = waitForScreen("calibration-drawing", [](const Bitmap& shot) {
        return countColor(shot, Rect(100, 296, 300, 305), kStrokeBlue) > 500;
    });
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->pixel(10, 5), kBlack);  // the grid
    EXPECT_EQ(drawing->pixel(15, 5), kWhite);
    EXPECT_EQ(countColor(*drawing, Rect(0, 440, 800, 480), kCalibrationGrey), 0);

    // The camera's picture came through, the operator confirms it; then the LCD's bands, the sound,
    // the motor (the sensor judges itself) and the charger.
    answer(7, kYesX, "camera-question");
    ASSERT_TRUE(waitFor("auto run 8 \n")) << kiosker->output();
    auto bands =
        waitForScreen("lcd-bands", [](const Bitmap& shot) { return boxUp(shot) && shot.pixel(20, 20) == kBands[0]; });
    ASSERT_TRUE(bands);
    for (int band = 0; band < 5; ++band) {
        const int top = band * 96;
        EXPECT_EQ(bands->pixel(20, top + 48), kBands[band]) << band;
        EXPECT_EQ(countColor(*bands, Rect(0, top, 200, top + 96), kBands[band]), 200 * 96) << band;
    }
    tap(kYesX, kButtonY);
    answer(9, kYesX, "audio-question");
    answer(10, kYesX, "motor-question");
    answer(12, kYesX, "charger-question");

    // The keys: Menu, Back, Volume up and down on the board's keys.
    ASSERT_TRUE(waitFor("auto run 13 \n")) << kiosker->output();
    send("key KEY_MENU\nwait 200\nkey KEY_BACK\nwait 200\nkey KEY_VOLUMEUP\nwait 200\nkey KEY_VOLUMEDOWN\n");
    auto passed = waitForScreen("all-passed", allPassedShown);
    ASSERT_TRUE(passed);
    // The list's last page: every name green.
    for (int i = 0; i < 7; ++i) {
        EXPECT_GT(countColor(*passed, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
        EXPECT_EQ(countColor(*passed, row(i), kRed), 0) << "row " << i;
    }

    const std::string out = kiosker->output();
    EXPECT_EQ(out.find("auto run 14"), std::string::npos) << out;
    for (const char* line : {"find cell\n", "udhcpc: lease of", "write done\n", "[board] the vibrator runs for 5 ms",
                             "[board] keyboard LEDs: Num Lock on", "eventInit Success"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    // All that was played, the recording twelvefold included, is in the board's WAV file.
    EXPECT_GT(fs::file_size(board + "/played.wav"), 44u + 576000u);
    EXPECT_TRUE(kiosker->running());
}

// Faults make items fail: the red name, the re-test question, the failure verdict; mended, a
// chosen row and a re-test answered yes run again and pass, and the run ends all passed.
TEST_F(SimBoard, FailedItemsShowRedAndPassWhenReTestedAfterTheFaultIsMended)
{
    onlyTests({"test_nandflash", "test_USBDisk", "test_wifi"});
    configure("runall", "0");
    start("nand_missing,no_access_point");

    // The flash fails: red name, and the question whether to test it again. No.
    auto retest = waitForScreen("fault-retest-question", [](const Bitmap& shot) {
        return boxUp(shot) && countColor(shot, Rect(12, row(0).top, 150, row(0).bottom), kRed) > 30;
    });
    ASSERT_TRUE(retest);
    tap(kNoX, kButtonY);
    auto failed = waitForScreen("fault-verdict", failureVerdictShown);
    ASSERT_TRUE(failed);
    EXPECT_EQ(countColor(*failed, Rect(12, row(1).top, 150, row(1).bottom), kGreen), 0);  // nothing else ran
    tap(kOkX, kButtonY);

    // The fault is mended and the operator chooses the flash's row: it passes and the run goes on;
    // the WiFi scan fails, and its re-test, after the access point is back, passes.
    send("mend nand_missing\n");
    ASSERT_TRUE(waitFor("[board] mend nand_missing")) << kiosker->output();
    ASSERT_TRUE(waitForScreen("fault-stopped", [](const Bitmap& shot) { return !boxUp(shot); }));
    tap(150, row(0).top + 20);
    ASSERT_TRUE(waitFor("not find cell\n")) << kiosker->output();
    ASSERT_TRUE(waitForScreen("fault-wifi-retest-question", [](const Bitmap& shot) {
        return boxUp(shot) && countColor(shot, Rect(12, row(2).top, 150, row(2).bottom), kRed) > 30 &&
               countColor(shot, Rect(12, row(0).top, 150, row(0).bottom), kGreen) > 30;
    }));
    send("mend no_access_point\n");
    tap(kYesX, kButtonY);
    auto passed = waitForScreen("fault-mended-all-passed", allPassedShown);
    ASSERT_TRUE(passed);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(countColor(*passed, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
    const std::string out = kiosker->output();
    EXPECT_EQ(countOf(out, "not find cell\n"), 1u) << out;
    EXPECT_EQ(countOf(out, "find cell\n"), 2u) << out;  // "not find cell" ends in it too
}

// Every fault of the board fails the item it is for: each item that the faults' tests make up ends
// failed in the results record, the operator answering "否" only where the item asks (the sound).
TEST_F(SimBoard, EveryFaultFailsItsItem)
{
    std::vector<std::string> tests;
    std::string faults;
    for (const simboard::FaultInfo& info : simboard::faultTable()) {
        tests.push_back(info.test);
        faults += std::string(faults.empty() ? "" : ",") + info.name;
    }
    onlyTests(tests);
    start(faults);

    // The noisy panel: three rounds of the five targets, each fit rejected.
    ASSERT_TRUE(waitFor(" [--I] CAL_START......")) << kiosker->output();
    std::string taps;
    for (int round = 0; round < 3; ++round)
        taps += s_fiveTargets + "wait 300\n";
    send(taps);
    // The sound, after the calibration, Ethernet and camera.
    answer(7, kNoX, "every-fault-audio-question");
    // The keys time out by themselves, the last item.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (countOf(work.read("board/root/data/quicktest-results.jsonl"), "\"result\":\"failed\"") < tests.size() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    const std::string results = work.read("board/root/data/quicktest-results.jsonl");
    for (const std::string& key : tests)
        EXPECT_NE(results.find("\"key\":\"" + key + "\",\"name\":"), std::string::npos) << key;
    EXPECT_EQ(countOf(results, "\"result\":\"failed\""), tests.size()) << results;
    EXPECT_EQ(countOf(results, "\"result\":\"passed\""), 0u) << results;

    auto failed = waitForScreen("every-fault-failed", [](const Bitmap& shot) {
        return verdictIs(shot, kRed) && countColor(shot, Rect(12, 78, 150, 372), kGreen) == 0;
    });
    ASSERT_TRUE(failed);
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(countColor(*failed, Rect(12, row(i).top, 150, row(i).bottom), kRed), 30) << "row " << i;
    EXPECT_NE(kiosker->output().find("============= calibrate fails done......"), std::string::npos);
    EXPECT_EQ(countOf(kiosker->output(), "[--I] CAL_DONE......"), 1u);  // only the old record restored
}

}  // namespace
