// The board as kiosker-sim has it: the window's input reaching the board's devices as the
// program reads them, and the control channel's commands run in order, in the board's own time.
#include "simboard/board.h"
#include "simboard/kiosker_sim/window_input.h"

#include "platform/devroot.h"
#include "platform/kernel.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <linux/netlink.h>
#include <linux/videodev2.h>
#include <sys/socket.h>

using namespace simboard;

namespace {

namespace fs = std::filesystem;

struct Record {
    int type, code, value;
    bool operator==(const Record& other) const
    {
        return type == other.type && code == other.code && value == other.value;
    }
};

// A device root with the board's input directory, which KIOSKER_ROOT names.
struct BoardRoot : testsupport::DeviceRoot {
    BoardRoot() { fs::create_directories(file("dev/input")); }
};

class Board : public ::testing::Test {
protected:

    int open(const char* node) { return sysio::kernel().open(devroot::path(node).c_str(), O_RDWR, 0); }
    // The records that `fd` has to read, SYN_REPORT left out.
    std::vector<Record> records(int fd)
    {
        std::vector<Record> out;
        input_event events[64];
        ssize_t n = sysio::kernel().read(fd, events, sizeof events);
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
            if (events[i].type != EV_SYN || events[i].code != SYN_REPORT)
                out.push_back({events[i].type, events[i].code, events[i].value});
        return out;
    }
    // Lets the board's time run for `ms`, as a program's waits do.
    void run(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) sysio::kernel().poll(nullptr, 0, 10);
    }

    BoardRoot root;
    testsupport::ScopedEnv faults{kFaultsVariable};
    SimulatedBoard board{BoardSetup{root.path(), [] { return ScreenPoint{800, 480}; }, {}}};
};

TEST_F(Board, TheWindowsInputReachesTheBoardsDevices)
{
    const int keys = open("/dev/input/event0"), touch = open("/dev/input/event1"), keyboard = open("/dev/input/event2");
    ASSERT_GE(keys, 0);
    ASSERT_GE(touch, 0);
    ASSERT_GE(keyboard, 0);
    const int uevents = sysio::kernel().socket(AF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(uevents, 0);
    WindowInput input(board);

    input.onKey(KEY_F8, true);  // the board's Menu key
    input.onKey(KEY_F8, false);
    input.onKey(KEY_A, true);   // the USB keyboard's
    EXPECT_EQ(records(keys), (std::vector<Record>{{EV_KEY, KEY_MENU, 1}, {EV_KEY, KEY_MENU, 0}}));
    EXPECT_EQ(records(keyboard), (std::vector<Record>{{EV_KEY, KEY_A, 1}}));

    // Before any calibration a touch lands where the pointer is; held, it moves; released, it lifts.
    input.onPointer(100, 200, true);
    input.onPointer(110, 205, true);
    input.onPointer(110, 205, false);
    const std::vector<Record> touches = records(touch);
    const Record first[] = {{EV_ABS, ABS_MT_POSITION_X, 100}, {EV_ABS, ABS_MT_POSITION_Y, 200}};
    EXPECT_NE(std::search(touches.begin(), touches.end(), std::begin(first), std::end(first)), touches.end());
    const Record moved[] = {{EV_ABS, ABS_MT_POSITION_X, 110}, {EV_ABS, ABS_MT_POSITION_Y, 205}};
    EXPECT_NE(std::search(touches.begin(), touches.end(), std::begin(moved), std::end(moved)), touches.end());

    // F9 plugs the mouse in, with the kernel's events, and pulls it out again.
    EXPECT_FALSE(fs::exists(root.file("dev/input/event3")));
    input.onKey(KEY_F9, true);
    input.onKey(KEY_F9, false);
    EXPECT_TRUE(board.mousePlugged());
    EXPECT_TRUE(fs::exists(root.file("dev/input/event3")));
    char datagram[2048] = {};
    ASSERT_GT(sysio::kernel().recvfrom(uevents, datagram, sizeof datagram - 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(datagram).rfind("add@/devices/", 0), 0u) << datagram;
    input.onKey(KEY_F9, true);
    EXPECT_FALSE(board.mousePlugged());
    EXPECT_FALSE(fs::exists(root.file("dev/input/event3")));

    for (int fd : {keys, touch, keyboard, uevents}) sysio::kernel().close(fd);
}

// The program uses the board's devices for as long as it runs: its rescans open every input device
// and write its LED records to each, every camera test streams and reads the camera's boot
// variables, every calibration talks to the touch driver. The board keeps the keyboard's LEDs, and
// no record of every use.
TEST_F(Board, DevicesUsedAgainAndAgainKeepNoGrowingRecord)
{
    const std::string numLockOn = fake::evdevBytes({{EV_LED, LED_NUML, 1}});
    const std::string capsLockOn = fake::evdevBytes({{EV_LED, LED_CAPSL, 1}});
    for (int rescan = 0; rescan < 100; ++rescan)
        for (const char* node : {"/dev/input/event0", "/dev/input/event1", "/dev/input/event2"}) {
            const int fd = open(node);
            ASSERT_GE(fd, 0) << node;
            const std::string& led = rescan % 2 ? capsLockOn : numLockOn;
            EXPECT_EQ(sysio::kernel().write(fd, led.data(), led.size()), static_cast<ssize_t>(led.size()));
            sysio::kernel().close(fd);
        }
    EXPECT_TRUE(board.keyboard().led(LED_NUML));
    EXPECT_TRUE(board.keyboard().led(LED_CAPSL));
    EXPECT_EQ(board.keyboard().writes().size(), 1u);
    EXPECT_TRUE(board.keyboard().openFlags().empty());

    for (int use = 0; use < 100; ++use) {
        const int camera = open("/dev/video0");
        ASSERT_GE(camera, 0);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        EXPECT_EQ(sysio::kernel().ioctl(camera, VIDIOC_STREAMON, &type), 0);
        int wrongType = 0;
        EXPECT_EQ(sysio::kernel().ioctl(camera, VIDIOC_STREAMOFF, &wrongType), -1);
        sysio::kernel().close(camera);

        const int flash = open("/dev/mtd0");
        ASSERT_GE(flash, 0);
        EnvRequest request{};
        std::strcpy(request.name, "camera_chip");
        EXPECT_EQ(sysio::kernel().ioctl(flash, KIOSKER_MEMGETENV, &request), 0);
        EXPECT_STREQ(request.value, "cmos_vga");
        sysio::kernel().close(flash);

        const int touch = open("/dev/ts_lumo");
        ASSERT_GE(touch, 0);
        fake::FakeTouchDriver::Record raw{};
        EXPECT_EQ(sysio::kernel().ioctl(touch, RAWDATA, raw.data()), 0);
        sysio::kernel().close(touch);
    }
    EXPECT_TRUE(board.camera().requests.empty());
    EXPECT_TRUE(board.environment().requests().empty());
    EXPECT_TRUE(board.touchDriver().requests().empty());
    EXPECT_TRUE(board.touchDriver().openFlags().empty());
}

TEST_F(Board, CommandsRunInOrderWithTheirWaitsAsTheProgramWaits)
{
    const int touch = open("/dev/input/event1");
    ASSERT_GE(touch, 0);
    std::string error;
    EXPECT_FALSE(board.command("fault no_such_fault", error));
    EXPECT_NE(error.find("no fault"), std::string::npos) << error;
    ASSERT_TRUE(board.command("tap 30 40 200", error)) << error;
    ASSERT_TRUE(board.command("fault nand_missing", error)) << error;

    run(60);  // down, not yet lifted, the fault not yet set
    std::vector<Record> down = records(touch);
    ASSERT_FALSE(down.empty());
    EXPECT_NE(std::find(down.begin(), down.end(), Record{EV_ABS, ABS_MT_POSITION_X, 30}), down.end());
    EXPECT_FALSE(board.faults().any());
    run(300);
    EXPECT_FALSE(records(touch).empty());  // the lift
    EXPECT_TRUE(board.faults().test(static_cast<size_t>(Fault::NandMissing)));
    EXPECT_STREQ(std::getenv(kFaultsVariable), "nand_missing");

    const int partitions = sysio::kernel().open(devroot::path("/proc/partitions").c_str(), O_RDONLY, 0);
    ASSERT_GE(partitions, 0);
    char text[512] = {};
    ASSERT_GT(sysio::kernel().read(partitions, text, sizeof text - 1), 0);
    EXPECT_EQ(std::string(text).find("mtdblock"), std::string::npos) << text;
    sysio::kernel().close(partitions);
    sysio::kernel().close(touch);
}

}  // namespace
