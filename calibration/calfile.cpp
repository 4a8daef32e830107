#include "calibration/calfile.h"

#include "calibration/touchdev.h"
#include "platform/kernel.h"
#include "testfun/devfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int writeConfigFile(char* buffer, int length)
{
    sysio::Fd file(sysio::open(CALIBRATION_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) {
        std::printf("[writeConfigFile] open %s fail \n", CALIBRATION_FILE);
        return -1;
    }
    // Half a record on file would reach the driver at the next start.
    if (length < 0 || !devfile::writeAll(file.get(), buffer, static_cast<size_t>(length))) {
        std::printf("[writeConfigFile] write %s fail \n", CALIBRATION_FILE);
        return -1;
    }
    return 0;
}

int loadConfigFile(char* buffer, int length)
{
    sysio::Fd file(sysio::open(CALIBRATION_FILE, O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        std::printf("[loadConfigFile] open %s fail \n", CALIBRATION_FILE);
        return -1;
    }
    if (length < 0) return -1;
    // One byte more than a record tells an over-long file from a whole one.
    std::vector<char> content(static_cast<size_t>(length) + 1);
    size_t got = devfile::readUpTo(file.get(), content.data(), content.size());
    if (got != static_cast<size_t>(length)) {
        std::printf("[loadConfigFile] %s is not one record \n", CALIBRATION_FILE);
        return -1;
    }
    std::memcpy(buffer, content.data(), got);
    return 0;
}

int touchScreenCalibrate()
{
    if (::access(CALIBRATION_FILE, F_OK) != 0 && errno == ENOENT) {
        std::printf("First calibrated! \n");
        return 0;
    }
    int record[CAL_RECORD_INTS];
    std::memcpy(record, CAL_IDENTITY, sizeof record);
    loadConfigFile(reinterpret_cast<char*>(record), sizeof record);
    // A refused file leaves the identity; a Delta of 0 would have the driver divide by zero.
    bool identity = record[CAL_DELTA] == 1 && record[CAL_A1] == 1 && record[CAL_B2] == 1;
    if (identity || record[CAL_DELTA] == 0) {
        std::printf("uncalibrated.. \n");
        return 0;
    }
    return pointerCalibrationSet(CAL_CMD_DONE, record) == 0 ? 1 : 0;
}
