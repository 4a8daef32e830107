// kiosker-sim 6 on a copy of the simulated board (sim/), headless, driven through the board's
// control pipe as an operator drives the device: the whole quick test from start to the all-passed
// verdict, answering every question, and a run with faults set that ends red, is re-tested and
// then passes. What it shows is checked in snapshots; with KIOSKER_KEEP_SNAPSHOTS naming a
// directory, the snapshots are kept there for a person to look at.
#include "sim_board_fixture.h"

namespace {

using namespace simtest;

// Every item of the board's config.ini, in the list's order, as an operator runs them, on each kind
// of touch screen: the board's own type-A panel, a type-B one and a single-touch one.
class SimBoardPanels : public SimBoard, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Panels, SimBoardPanels, ::testing::Values("type-a", "type-b", "single"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_P(SimBoardPanels, TheWholeQuickTestPassesOnTheBoard)
{
    start("", GetParam());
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
    send(kFiveTargets);
    ASSERT_TRUE(waitFor("[--I] CAL_DONE......")) << kiosker->output();
    EXPECT_NE(kiosker->output().find("Maximum error"), std::string::npos);
    // The operator draws across the grid, the finger down all the while.
    std::string strokes = "touch 100 300\n";
    for (int x = 110; x <= 700; x += 10) strokes += "wait 60\ntouch " + std::to_string(x) + " 300\n";
    send(strokes + "lift\n");
    ASSERT_TRUE(waitFor("[board] touch 300 300")) << kiosker->output();
    auto drawing = waitForScreen("calibration-drawing", [](const Bitmap& shot) {
        return colourCount(shot, Rect(100, 296, 300, 305), kStrokeBlue) > 500;
    });
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->pixel(10, 5), kBlack);  // the grid
    EXPECT_EQ(drawing->pixel(15, 5), kWhite);
    EXPECT_EQ(colourCount(*drawing, Rect(0, 440, 800, 480), kCalibrationGrey), 0);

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
        EXPECT_EQ(colourCount(*bands, Rect(0, top, 200, top + 96), kBands[band]), 200 * 96) << band;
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
        EXPECT_GT(colourCount(*passed, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
        EXPECT_EQ(colourCount(*passed, row(i), kRed), 0) << "row " << i;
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
        return boxUp(shot) && colourCount(shot, Rect(12, row(0).top, 150, row(0).bottom), kRed) > 30;
    });
    ASSERT_TRUE(retest);
    tap(kNoX, kButtonY);
    auto failed = waitForScreen("fault-verdict", failureVerdictShown);
    ASSERT_TRUE(failed);
    EXPECT_EQ(colourCount(*failed, Rect(12, row(1).top, 150, row(1).bottom), kGreen), 0);  // nothing else ran
    tap(kOkX, kButtonY);

    // The fault is mended and the operator chooses the flash's row: it passes and the run goes on;
    // the WiFi scan fails, and its re-test, after the access point is back, passes.
    send("mend nand_missing\n");
    ASSERT_TRUE(waitFor("[board] mend nand_missing")) << kiosker->output();
    ASSERT_TRUE(waitForScreen("fault-stopped", [](const Bitmap& shot) { return !boxUp(shot); }));
    tap(150, row(0).top + 20);
    ASSERT_TRUE(waitFor("not find cell\n")) << kiosker->output();
    ASSERT_TRUE(waitForScreen("fault-wifi-retest-question", [](const Bitmap& shot) {
        return boxUp(shot) && colourCount(shot, Rect(12, row(2).top, 150, row(2).bottom), kRed) > 30 &&
               colourCount(shot, Rect(12, row(0).top, 150, row(0).bottom), kGreen) > 30;
    }));
    send("mend no_access_point\n");
    tap(kYesX, kButtonY);
    auto passed = waitForScreen("fault-mended-all-passed", allPassedShown);
    ASSERT_TRUE(passed);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(colourCount(*passed, Rect(12, row(i).top, 150, row(i).bottom), kGreen), 30) << "row " << i;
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
        taps += kFiveTargets + "wait 300\n";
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
        return verdictIs(shot, kRed) && colourCount(shot, Rect(12, 78, 150, 372), kGreen) == 0;
    });
    ASSERT_TRUE(failed);
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(colourCount(*failed, Rect(12, row(i).top, 150, row(i).bottom), kRed), 30) << "row " << i;
    EXPECT_NE(kiosker->output().find("============= calibrate fails done......"), std::string::npos);
    EXPECT_EQ(countOf(kiosker->output(), "[--I] CAL_DONE......"), 1u);  // only the old record restored
}

}  // namespace
