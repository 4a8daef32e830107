/*
 * Checks the battery and motor tests through fake driver files. The battery answer is parsed to a
 * number, and the number selects the logged line and whether the operator is asked. The motor test
 * has no answer to read: it writes its timer values and leaves the verdict to the operator. In
 * both, a driver that does not open fails with its own message.
 */
#include "device_root.h"

#include "testfun/power.h"
#include "testfun/power_texts.h"

#include <fcntl.h>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

TEST(ParseSupplyPower, ReadsTheValueOrZero)
{
    // Blanks are accepted after the equals sign but not before the key. -4294967294 is there
    // because it would wrap around to 2, which means external supply.
    struct Case {
        const char* answer;
        int value;
    } cases[] = {
        {"supply_power=1", 1},
        {"supply_power=2\n", 2},
        {"supply_power=0\nbattery_level=80\n", 0},
        {"supply_power=-3", -3},
        {"supply_power= 2", 2},
        {"supply_power=2147483647", 2147483647},
        // Beyond int: no supply, never a wrapped-around one (4294967297 would read as 1).
        {"supply_power=4294967297", 0},
        {"supply_power=-4294967294", 0},
        {"supply_power=1222222222222222222222222222222222", 0},
        {"supply_power=", 0},
        {"supply_power=x", 0},
        {" supply_power=1", 0},
        {"battery=1", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSupplyPower(c.answer), c.value) << c.answer;
}

using PowerTest = DeviceRoot;

TEST_F(PowerTest, BatteryNamesTheSupplyAndAsksTheOperator)
{
    struct Case {
        // In the two long answers byte 180 is the last one read. The first has 14 + 166 = 180
        // bytes before the second key. The other has 13 + 167 = 180 before the digit 2, so it
        // reads as 0.
        std::string answer;
        int code;
        const char* line;
    } cases[] = {
        {"supply_power=1\n", TEST_ASK, TXT_BATTERY_SUPPLY},
        {"supply_power=2\n", TEST_ASK, TXT_EXTERNAL_SUPPLY},
        {"supply_power=0\n", TEST_FAILED, TXT_NO_SUPPLY},
        {"supply_power=3\n", TEST_FAILED, TXT_NO_SUPPLY},
        {"charging\n", TEST_FAILED, TXT_NO_SUPPLY},
        // The driver fills the whole read: the answer is parsed as the 180 bytes read and no more.
        {"supply_power=1" + std::string(166, ' ') + "supply_power=2", TEST_ASK, TXT_BATTERY_SUPPLY},
        {"supply_power=" + std::string(167, '0') + "2", TEST_FAILED, TXT_NO_SUPPLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        log.lines.clear();
        auto battery = driver("/proc/batt_config", c.answer);
        TestBattery item("charge");
        EXPECT_EQ(item.execute(&log), c.code);
        // A failure is returned but not stored, so the item still counts as untested. The casts
        // give both branches of the conditional the same type.
        EXPECT_EQ(item.getResult(), c.code == TEST_ASK ? int{TEST_ASK} : int{RESULT_UNTESTED});
        EXPECT_EQ(log.lines, Lines{c.line});
        ASSERT_EQ(battery->opens().size(), 1u);
        EXPECT_EQ(battery->opens()[0].flags & O_ACCMODE, O_RDWR);
        // The driver is opened for reading and writing, yet nothing may be written to it.
        EXPECT_EQ(battery->opens()[0].written, "");
        EXPECT_EQ(kernel.openCount(), 0);
    }
}

TEST_F(PowerTest, BatteryWithoutADriverFails)
{
    TestBattery missing("charge");
    EXPECT_EQ(missing.execute(&log), TEST_FAILED);
    EXPECT_EQ(log.lines, Lines{TXT_BATTERY_OPEN_FAILED});

    // A driver that opens but cannot be read has no supply to tell.
    log.lines.clear();
    // The open succeeds, so the message is the one for no supply, not the one for a failed open.
    driver("/proc/batt_config", "supply_power=1")->failReads();
    TestBattery unreadable("charge");
    EXPECT_EQ(unreadable.execute(&log), TEST_FAILED);
    EXPECT_EQ(log.lines, Lines{TXT_NO_SUPPLY});
    EXPECT_EQ(kernel.openCount(), 0);
}

TEST_F(PowerTest, MotorGetsItsTimerTwiceAndTheOperatorJudges)
{
    auto vibrator = driver("/sys/class/timed_output/vibrator/enable");
    TestMotor motor("motor");
    EXPECT_EQ(motor.execute(&log), TEST_ASK);
    EXPECT_EQ(log.lines, Lines{TXT_MOTOR_ASK});
    ASSERT_EQ(vibrator->opens().size(), 1u);
    EXPECT_EQ(vibrator->opens()[0].flags & O_ACCMODE, O_WRONLY);
    // Both writes go through the one open counted above, each value ending in a newline.
    EXPECT_EQ(vibrator->opens()[0].written, "5\n5\n");
    EXPECT_EQ(kernel.openCount(), 0);

    log.lines.clear();
    kernel.unplug(devroot::path("/sys/class/timed_output/vibrator/enable"));
    TestMotor missing("motor");
    // With the driver gone the operator is not asked: there would be no vibration to judge.
    EXPECT_EQ(missing.execute(&log), TEST_FAILED);
    EXPECT_EQ(log.lines, Lines{TXT_MOTOR_OPEN_FAILED});
}
