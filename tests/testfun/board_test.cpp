// The device tests on a copy of the simulated board (sim/): its driver files, its stand-in tools and
// its configuration give every item its verdict, as kiosker 6 runs them there.
#include "fake_driver_file.h"
#include "fake_mii.h"
#include "gui_harness.h"
#include "recording_log.h"
#include "temp_dir.h"

#include "lumo/inifile.h"
#include "testfun/gsensor.h"
#include "testfun/network.h"
#include "testfun/power.h"
#include "testfun/power_texts.h"
#include "testfun/storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/socket.h>

namespace {

namespace fs = std::filesystem;

class SimulatedBoard : public ::testing::Test {
protected:
    SimulatedBoard()
    {
        // The board's programs write into its device root: they get a copy (links followed).
        for (const char* part : {"root", "bin", "iwlist", "config.ini"})
            fs::copy(fs::path(KIOSKER_SOURCE_DIR) / "sim" / part, board.file(part), fs::copy_options::recursive);
    }

    // The number that [function] of the board's config.ini gives `key`.
    int enabled(const char* key)
    {
        IniFile ini;
        char value[10] = {};
        if (ini.open("config.ini") != 0 || ini.readString("function", key, value, sizeof value) != 0) return 0;
        return std::atoi(value);
    }

    testsupport::TempDir board;
    testsupport::ScopedEnv root{"KIOSKER_ROOT", board.file("root")};
    testsupport::ScopedEnv path{"PATH", board.file("bin") + ":/usr/bin:/bin"};
    testsupport::ScopedCwd cwd{board.path()};
    // For the drivers that the board's files cannot stand in for.
    fake::FakeKernel kernel;
    RecordingLog log;
};

template <class Item>
int run(Log* log)
{
    Item item("item");
    return item.execute(log);
}

}  // namespace

TEST_F(SimulatedBoard, ItsFilesAndToolsGiveTheDeviceTestsTheirVerdicts)
{
    struct Row {
        const char* key;
        int (*run)(Log*);
        int code;
    } rows[] = {
        {"test_nandflash", run<TestNandFlash>, TEST_PASSED},
        {"test_USBDisk", run<TestUdisk>, TEST_PASSED},
        {"test_wifi", run<TestWIFI>, TEST_PASSED},
        {"test_motor", run<TestMotor>, TEST_ASK},
        {"test_charge", run<TestBattery>, TEST_ASK},
    };
    for (const Row& row : rows) {
        EXPECT_NE(enabled(row.key), 0) << row.key;
        EXPECT_EQ(row.run(&log), row.code) << row.key;
    }
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), TXT_EXTERNAL_SUPPLY), log.lines.end());
}

// The board has no PHY and no G-sensor that a file could stand in for, so its config.ini leaves
// these two items off; given those drivers, its tools and files let them pass.
TEST_F(SimulatedBoard, EthernetAndSensorPassGivenTheDriversFilesCannotBe)
{
    kernel.addSocket(AF_INET, 0, std::make_shared<fake::FakeMiiPhy>(fake::FakeMiiPhy::kLinkUp));
    EXPECT_EQ(run<TestNetWork>(&log), TEST_PASSED);

    auto sensor = std::make_shared<fake::FakeDriverFile>();
    sensor->setAnswers({"", "test_pass=1\n"});
    kernel.add(board.file("root/proc/gsensor_config"), sensor);
    testsupport::ManualClock clock;
    Clock* previous = lumo::setClock(&clock);
    EXPECT_EQ(run<TestSensor>(&log), TEST_PASSED);
    lumo::setClock(previous);
}
