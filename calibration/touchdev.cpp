#include "calibration/touchdev.h"

#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

// One descriptor for the process: the driver may keep raw mode per descriptor, and a new one for
// every request ran out of descriptors after a few calibrations.
sysio::Fd s_tsFd;

int openDevice()
{
    s_tsFd.reset(sysio::open(devroot::path(TS_DEVICE_PATH).c_str(), O_RDWR | O_CLOEXEC));
    if (s_tsFd.valid()) return 0;
    std::printf("open device error......\n");
    return -1;
}

struct RequestText {
    unsigned long request;
    const char* issued;
    const char* failed;
};

const RequestText s_requests[] = {
    {CAL_START, " [--I] CAL_START......", "CAL_START......ioctl failed!"},
    {CAL_DONE, "[--I] CAL_DONE......", "CAL_DONE......ioctl failed!"},
    {RAWDATA, "[--I] RAWDATA......", "RAWDATA......ioctl failed!"},
};

}  // namespace

int pointerCalibrationSet(int command, int* record)
{
    if (command < CAL_CMD_START || command > CAL_CMD_RAWDATA) return 0;
    const RequestText& text = s_requests[command];
    if (!s_tsFd.valid() && openDevice() < 0) return -1;
    std::printf("%s\n", text.issued);
    int result = sysio::ioctl(s_tsFd.get(), text.request, record);
    // The driver was unloaded and loaded again: the old descriptor is dead, a new one may work.
    if (result < 0 && errno == ENODEV) {
        if (openDevice() < 0) return -1;
        result = sysio::ioctl(s_tsFd.get(), text.request, record);
    }
    if (result >= 0) return 0;
    std::printf("%s\n", text.failed);
    return -1;
}

void pointerCalibrationClose() { s_tsFd.reset(); }
