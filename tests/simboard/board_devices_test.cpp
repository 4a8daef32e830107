// The board's own small drivers: what the NAND, charger, USB disk, motor and keyboard give the
// program, with and without their faults.
#include "simboard/board_devices.h"

#include "fake_gsensor.h"
#include "text_count.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>

using namespace simboard;
using testsupport::countOf;

namespace {

// Checks the simulated devices at two levels: the USB disk through a FakeKernel, by path and
// descriptor, the others by calling their functions directly with arbitrary descriptor numbers.
// Where a device can be missing or broken, the test switches that on the same object and checks
// what the program would then see.
TEST(BoardDevices, DriverFilesTellThePartitionsAndTheSupply)
{
    // Spaced as the kernel writes its table (the flash item logs these lines as they are).
    EXPECT_EQ(partitionsText(true),
              "major minor  #blocks  name\n\n"
              "  31        0       1024 mtdblock0\n  31        1         64 mtdblock1\n"
              "  31        2         64 mtdblock2\n  31        3       4096 mtdblock3\n"
              "  31        4     114688 mtdblock4\n  31        5     131072 mtdblock5\n");
    // Without the flash the table keeps its heading but has no rows.
    EXPECT_EQ(countOf(partitionsText(false), "mtdblock"), 0u);
    EXPECT_NE(partitionsText(false).find("major minor"), std::string::npos);
    for (int supply : {0, 1, 2}) {
        int parsed = -1;
        ASSERT_EQ(std::sscanf(batteryText(supply).c_str(), "supply_power=%d", &parsed), 1);
        EXPECT_EQ(parsed, supply);
    }
}

TEST(BoardDevices, TheUsbDiskReadsAsAnEmptyPartitionTableAndVanishesWhenPulled)
{
    fake::FakeKernel kernel;
    // Shared with the kernel, so setPresent(false) further down acts on the very device that was
    // added there.
    auto disk = std::make_shared<UsbDisk>();
    kernel.add("/board/sda", disk);
    int fd = kernel.open("/board/sda", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    unsigned char sector[512];
    ASSERT_EQ(kernel.read(fd, sector, sizeof sector), 512);
    EXPECT_EQ(sector[0], 0);
    EXPECT_EQ(sector[510], 0x55);
    // 0x55 0xAA in the last two bytes is the signature of a partition table; the program finds a
    // valid table with nothing in it.
    EXPECT_EQ(sector[511], 0xAA);
    EXPECT_EQ(kernel.lseek(fd, 0, SEEK_END), static_cast<off_t>(UsbDisk::kBytes));
    // The seek left the position at the end, so this read returns 0, end of file, and not an
    // error.
    EXPECT_EQ(kernel.read(fd, sector, sizeof sector), 0);
    kernel.close(fd);

    disk->setPresent(false);
    // Cleared so that the ENOENT below can only come from this open.
    errno = 0;
    EXPECT_EQ(kernel.open("/board/sda", O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(BoardDevices, TheMotorRunsForEachWriteAndAMissingOneDoesNotOpen)
{
    Vibrator motor;
    ASSERT_EQ(motor.onOpen(3, O_WRONLY), 0);
    EXPECT_EQ(motor.write(3, "5\n", 2), 2);
    EXPECT_EQ(motor.write(3, "5\n", 2), 2);
    // Writing the same value twice counts as two runs.
    EXPECT_EQ(motor.runs(), 2);
    motor.setPresent(false);
    EXPECT_EQ(motor.onOpen(3, O_WRONLY), -1);
}

TEST(BoardDevices, TheKeyboardKeepsTheLedsTheProgramSets)
{
    Keyboard keyboard;
    const std::string leds =
        fake::evdevBytes({{EV_LED, LED_NUML, 1}, {EV_LED, LED_CAPSL, 0}, {EV_LED, LED_SCROLLL, 1}});
    ASSERT_EQ(keyboard.write(3, leds.data(), leds.size()), static_cast<ssize_t>(leds.size()));
    EXPECT_TRUE(keyboard.led(LED_NUML));
    EXPECT_FALSE(keyboard.led(LED_CAPSL));
    EXPECT_TRUE(keyboard.led(LED_SCROLLL));
    // Carries an event for one LED only; those it does not name must keep their state, as Scroll
    // Lock does below.
    const std::string off = fake::evdevBytes({{EV_LED, LED_NUML, 0}});
    keyboard.write(3, off.data(), off.size());
    EXPECT_FALSE(keyboard.led(LED_NUML));
    EXPECT_TRUE(keyboard.led(LED_SCROLLL));
}

TEST(BoardDevices, TheGsensorAnswersItsSelfTestUntilItIsEnded)
{
    fake::FakeGsensor sensor;
    auto readAll = [&sensor] {
        sensor.onOpen(4, O_RDWR);
        // Zeroed, and the two reads fill at most 5 + 58 = 63 bytes, so the last byte stays NUL and
        // ends the string.
        char text[64] = {};
        sensor.read(4, text, 5);
        sensor.read(4, text + 5, sizeof text - 6);  // a read goes on where the last ended
        sensor.onClose(4);
        return std::string(text);
    };
    EXPECT_EQ(readAll(), "x=12 y=-8 z=1016\n");
    // Written through descriptor 3 but read back through 4: the self-test state belongs to the
    // device, not to one open.
    sensor.write(3, "sensor_test=1", 13);
    EXPECT_EQ(readAll(), "test_pass=1\n");
    EXPECT_EQ(readAll(), "test_pass=1\n");  // each open from the start
    sensor.write(3, "sensor_testend=1", 16);
    EXPECT_FALSE(sensor.selfTesting());
    sensor.setWorking(false);
    sensor.write(3, "sensor_test=1", 13);
    EXPECT_EQ(readAll(), "test_fail=1\n");
    // Both starts count, the failed one too; reading the result again or ending the test adds
    // nothing.
    EXPECT_EQ(sensor.selfTests(), 2);
}

}  // namespace
