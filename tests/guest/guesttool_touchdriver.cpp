// guesttool touchdriver LOG: the board's touch driver node, /dev/ts_lumo, which the guest's kernel
// does not have, served from user space (guesttool_cuse.h) for the calibration: raw mode on
// (CAL_START), the calibration record (CAL_DONE), and the last raw touch (RAWDATA), which is the
// touch screen's last position as the kernel's input core keeps it for the guest's panel that is
// plugged in (guesttool devices). The panels report screen pixels, so the raw points are those.
// Every request is logged: "start", "done A1 B1 C1 A2 B2 C2 Delta", "raw X Y".
#include "guesttool.h"
#include "guesttool_cuse.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/input.h>

namespace {

// The driver's requests; each moves a record of seven ints whatever its size bits say.
constexpr uint32_t kStart = _IO('t', 1);
constexpr uint32_t kDone = _IOW('t', 2, int);
constexpr uint32_t kRawData = _IOR('t', 3, int);
constexpr size_t kRecordBytes = 7 * sizeof(int32_t);

FILE* s_log = nullptr;

void logLine(const std::string& line)
{
    std::fprintf(s_log, "%s\n", line.c_str());
    std::fflush(s_log);
}

// The last position of the plugged touch screen: ABS_X and ABS_Y where it has them (single touch,
// and type B's pointer emulation), else the multi-touch position.
bool lastTouch(int32_t& x, int32_t& y)
{
    for (const char* name : {"guest type-B touch screen", "guest single-touch screen", "guest touch screen"}) {
        const std::string node = guest::findEventNode(name);
        if (node.empty()) continue;
        const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const bool single = std::strcmp(name, "guest touch screen") != 0;
        input_absinfo ax{}, ay{};
        const bool read = ioctl(fd, EVIOCGABS(single ? ABS_X : ABS_MT_POSITION_X), &ax) == 0 &&
                          ioctl(fd, EVIOCGABS(single ? ABS_Y : ABS_MT_POSITION_Y), &ay) == 0;
        close(fd);
        if (!read) continue;
        x = ax.value;
        y = ay.value;
        return true;
    }
    return false;
}

}  // namespace

int guest::touchDriver(const char* log)
{
    s_log = std::fopen(log, "a");
    if (!s_log) return fail(log);
    guest::CuseDriver driver;
    driver.name = "ts_lumo";
    driver.sizes = [](uint32_t command, guest::CuseRequestSize& size) {
        if (command == kStart) size = {0, 0};
        else if (command == kDone) size = {kRecordBytes, 0};
        else if (command == kRawData) size = {0, kRecordBytes};
        else return false;
        return true;
    };
    driver.handle = [](uint32_t command, const uint8_t* in, std::vector<uint8_t>& out) {
        if (command == kStart) {
            logLine("start");
            return 0;
        }
        int32_t record[7] = {};
        if (command == kDone) {
            std::memcpy(record, in, sizeof record);
            std::string line = "done";
            for (int32_t value : record) line += " " + std::to_string(value);
            logLine(line);
            return 0;
        }
        if (!lastTouch(record[0], record[1])) {
            logLine("raw: no touch screen");
            return EIO;
        }
        logLine("raw " + std::to_string(record[0]) + " " + std::to_string(record[1]));
        std::memcpy(out.data(), record, sizeof record);
        return 0;
    };
    driver.ready = [] { logLine("ready /dev/ts_lumo"); };
    return guest::serveCuse(driver);
}
