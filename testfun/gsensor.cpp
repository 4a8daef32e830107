#include "testfun/gsensor.h"

#include "lumo/clock.h"
#include "testfun/devfile.h"
#include "testfun/gsensor_texts.h"

#include <cstring>
#include <fcntl.h>

namespace {

constexpr const char* kSensorFile = "/proc/gsensor_config";
constexpr char kStart[] = "sensor_test=1";
constexpr char kPassed[] = "test_pass=1";
constexpr char kEnd[] = "sensor_testend=1";
constexpr int kPolls = 3;
constexpr int kPollPauseMs = 2000;
constexpr size_t kAnswerBytes = 50;

// Writes one command to the driver; false (and the log line) when the driver does not open.
bool tell(Log* log, const char* command)
{
    sysio::Fd sensor = devfile::open(kSensorFile, O_RDWR);
    if (!sensor.valid()) {
        log->Message(TXT_SENSOR_OPEN_FAILED);
        return false;
    }
    devfile::writeAll(sensor.get(), command, std::strlen(command));
    return true;
}

}  // namespace

bool sensorAnswerPassed(const char* answer)
{
    // Only the first 11 characters count: "test_pass=10" passes.
    return std::strncmp(answer, kPassed, sizeof kPassed - 1) == 0;
}

int TestSensor::execute(Log* log)
{
    log->Message(TXT_SENSOR_START);
    if (!tell(log, kStart)) return TEST_FAILED;

    bool passed = false;
    for (int poll = 0; poll < kPolls && !passed; ++poll) {
        lumo::clock().sleepMs(kPollPauseMs);
        sysio::Fd sensor = devfile::open(kSensorFile, O_RDWR);
        if (!sensor.valid()) {
            // The self-test still has to be ended below.
            log->Message(TXT_SENSOR_OPEN_FAILED);
            break;
        }
        char answer[64] = {};
        devfile::readUpTo(sensor.get(), answer, kAnswerBytes);
        passed = sensorAnswerPassed(answer);
    }
    tell(log, kEnd);
    return passed ? TEST_PASSED : TEST_FAILED;
}
