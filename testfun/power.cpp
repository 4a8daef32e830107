#include "testfun/power.h"

#include "testfun/devfile.h"
#include "testfun/power_texts.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {
constexpr size_t kBatteryAnswerBytes = 180;
constexpr int kMotorMs = 5;
}  // namespace

int parseSupplyPower(const char* answer)
{
    static const char kKey[] = "supply_power=";
    if (std::strncmp(answer, kKey, sizeof kKey - 1) != 0) return SUPPLY_UNKNOWN;
    const char* number = answer + sizeof kKey - 1;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(number, &end, 10);
    // Read as %d would, except that a number beyond int is no supply: wrapped around, a huge one
    // could come out as a known supply.
    if (end == number || errno == ERANGE || value < INT_MIN || value > INT_MAX) return SUPPLY_UNKNOWN;
    return static_cast<int>(value);
}

int TestBattery::execute(Log* log)
{
    sysio::Fd battery = devfile::open("/proc/batt_config", O_RDWR);
    if (!battery.valid()) {
        log->Message(TXT_BATTERY_OPEN_FAILED);
        return TEST_FAILED;
    }
    char answer[kBatteryAnswerBytes + 1] = {};
    size_t length = devfile::readUpTo(battery.get(), answer, kBatteryAnswerBytes);
    answer[length] = '\0';
    battery.reset();

    switch (parseSupplyPower(answer)) {
    case SUPPLY_BATTERY:
        log->Message(TXT_BATTERY_SUPPLY);
        break;
    case SUPPLY_EXTERNAL:
        log->Message(TXT_EXTERNAL_SUPPLY);
        break;
    default:
        log->Message(TXT_NO_SUPPLY);
        return TEST_FAILED;
    }
    setResult(TEST_ASK);
    return TEST_ASK;
}

int TestMotor::execute(Log* log)
{
    sysio::Fd motor = devfile::open("/sys/class/timed_output/vibrator/enable", O_WRONLY);
    if (!motor.valid()) {
        log->Message(TXT_MOTOR_OPEN_FAILED);
        return TEST_FAILED;
    }
    char command[16];
    int length = std::snprintf(command, sizeof command, "%d\n", kMotorMs);
    // The driver takes the run time twice; its answers are not looked at.
    devfile::writeAll(motor.get(), command, length);
    devfile::writeAll(motor.get(), command, length);
    motor.reset();
    log->Message(TXT_MOTOR_ASK);
    return TEST_ASK;
}
