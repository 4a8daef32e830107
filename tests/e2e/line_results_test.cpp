// The line's view of its results, from records that the quick test itself wrote on the simulated
// board: four runs on three devices (a first pass, a failure mended and re-tested, an operator's
// "否" and the repaired device's second run), each powered off, their lines copied to a USB disk
// that is pulled before one run and back for the next, and a line that a power cut left unfinished.
// scripts/results-summary reads the device's record and the disk together and its tables say what
// each run, item and device did.
#include "sim_board_fixture.h"
#include "text_count.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace simtest;
using testsupport::countOf;

const char* const kPowerOff = "[sim] poweroff: the board switches itself off now";
const char* const kMotorRow = "auto run 3 \n";

class LineResults : public SimBoard {
protected:
    void SetUp() override
    {
        onlyTests({"test_nandflash", "test_wifi", "test_motor"});
    }

    // The board's USB disk, where its config.ini has the runs copied.
    std::string usb() const { return board + "/root/media/usb"; }
    std::string record() const { return board + "/root/data/quicktest-results.jsonl"; }

    // One device's run: its Ethernet address set, kiosker started with the board's faults.
    void startDevice(const std::string& address, const std::string& faults = "")
    {
        work.write("board/root/sys/class/net/eth0/address", address + "\n");
        start(faults);
    }
    // The all-passed box acknowledged, then "关机"; the power-off ran and kiosker is ended.
    void powerOff(bool allPassed)
    {
        if (allPassed) {
            ASSERT_TRUE(waitForScreen("line-all-passed", allPassedShown));
            tap(kOkX, kButtonY);
            ASSERT_TRUE(waitForScreen("line-box-gone", [](const Bitmap& shot) { return !boxUp(shot); }));
        } else {
            ASSERT_TRUE(waitForScreen("line-failed", [](const Bitmap& shot) { return verdictIs(shot, kRed); }));
        }
        tap(710, 440);
        ASSERT_TRUE(waitFor(kPowerOff)) << kiosker->output();
        kiosker->signal(SIGKILL);
        kiosker->wait();
    }

    // The rows of one table of `results-summary --csv`, without the header, only the columns
    // `kept` (their indexes), joined by commas.
    std::vector<std::string> table(const std::string& name, const std::vector<size_t>& kept)
    {
        std::string text = work.read("csv/" + name + ".csv");
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << name << ": no byte order mark";
        std::istringstream lines(text.substr(3));
        std::vector<std::string> rows;
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
            if (!line.empty() && line.back() == ',') cells.emplace_back();
            std::string row;
            for (size_t column : kept) row += (row.empty() ? "" : ",") + (column < cells.size() ? cells[column] : "?");
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(LineResults, TheSummaryOfTheDeviceAndItsCopiesSaysWhatEachRunItemAndDeviceDid)
{
    // A: everything passes first time.
    startDevice("02:00:00:00:00:0a");
    answer(3, kYesX, "line-motor-question");
    powerOff(true);

    // B: no access point, so the WiFi test fails; the run goes on; mended, the row chosen again passes.
    startDevice("02:00:00:00:00:0b", "no_access_point");
    answer(3, kYesX, "line-motor-question");
    ASSERT_TRUE(waitForScreen("line-wifi-failed", [](const Bitmap& shot) { return verdictIs(shot, kRed); }));
    send("mend no_access_point\n");
    ASSERT_TRUE(waitFor("[board] mend no_access_point")) << kiosker->output();
    tap(150, row(1).top + 20);
    powerOff(true);

    // C: the disk is pulled; the operator says "否" to the motor. The copy is reported once, the
    // power-off still happens.
    fs::rename(usb(), work.file("pulled-disk"));
    startDevice("02:00:00:00:00:0c");
    answer(3, kNoX, "line-motor-question");
    powerOff(false);
    const std::string pulled = "[Report] cannot copy the record to " + usb() +
                               "/02-00-00-00-00-0c.jsonl: No such file or directory; its lines stay on the device\n";
    EXPECT_EQ(countOf(kiosker->output(), pulled), 1u) << kiosker->output();

    // A power cut in the middle of a line; the disk is back, and C, repaired, passes.
    { std::ofstream(record(), std::ios::app) << "{\"event\":\"result\",\"run\":\"c"; }
    fs::rename(work.file("pulled-disk"), usb());
    startDevice("02:00:00:00:00:0c");
    answer(3, kYesX, "line-motor-question");
    powerOff(true);

    // The disk holds a file a device, C's only with its second run.
    std::set<std::string> copies;
    for (const auto& entry : fs::directory_iterator(usb()))
        if (entry.path().extension() == ".jsonl") copies.insert(entry.path().filename().string());
    EXPECT_EQ(copies, (std::set<std::string>{"02-00-00-00-00-0a.jsonl", "02-00-00-00-00-0b.jsonl",
                                             "02-00-00-00-00-0c.jsonl"}));
    EXPECT_EQ(countOf(work.read("board/root/media/usb/02-00-00-00-00-0c.jsonl"), "\"event\":\"run\""), 1u);

    const std::string summary = KIOSKER_SOURCE_DIR "/scripts/results-summary";
    auto csv = testsupport::run(summary, {"--csv", work.file("csv"), record(), usb()});
    ASSERT_EQ(csv.status, 0) << csv.output;
    // run: device, verdict, first pass, powered off (in the order they started)
    EXPECT_EQ(table("runs", {1, 5, 6, 7}), (std::vector<std::string>{
                                               "02:00:00:00:00:0a,passed,yes,yes",
                                               "02:00:00:00:00:0b,passed,no,yes",
                                               "02:00:00:00:00:0c,failed,no,yes",
                                               "02:00:00:00:00:0c,passed,yes,yes",
                                           }));
    // the devices, the first-pass and final yields (A only passed first time; all three in the end)
    EXPECT_EQ(table("yield", {1, 2, 3, 4, 5})[0], "3,1,33.3,3,100.0");
    // key, name, runs, first-attempt failures, first attempts, failure rate, re-tests: Pareto order
    EXPECT_EQ(table("items", {0, 1, 2, 3, 4, 5, 6}), (std::vector<std::string>{
                                                         "test_wifi,无线,5,1,4,25.0,1",
                                                         "test_motor,震动,4,1,4,25.0,0",
                                                         "test_nandflash,内部储存,4,0,4,0.0,0",
                                                     }));
    // device, runs, its last run's verdict and the items that failed in it
    EXPECT_EQ(table("devices", {0, 1, 4, 5}), (std::vector<std::string>{
                                                  "02:00:00:00:00:0a,1,passed,",
                                                  "02:00:00:00:00:0b,1,passed,无线",
                                                  "02:00:00:00:00:0c,2,passed,",
                                              }));

    // The text: the same runs once, the lines met twice and the cut one named.
    auto text = testsupport::run(summary, {record(), usb()});
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output.rfind("4 runs on 3 devices, ", 0), 0u) << text.output;
    EXPECT_NE(text.output.find("first-pass yield 33.3 % (1 of 3 devices), final yield 100.0 % (3 of 3)\n"),
              std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("1 line not read (cut short by a power cut, or no record): " + record() + ":"),
              std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find(" lines met in more than one record, counted once\n"), std::string::npos) << text.output;
}

}  // namespace
