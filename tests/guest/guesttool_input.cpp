// guesttool devices FIFO LOG: the operator's input devices, made with uinput and driven by command
// lines written to FIFO (one at a time; the caller waits for the answer in LOG):
//   plug KIND, unplug KIND         creates or removes the device: keyboard (three LEDs), mouse (a
//                                  relative mouse with three buttons), touch (a type-A multi-touch
//                                  screen of 800x480), touch-b (type B: slots and tracking ids, with
//                                  the pointer emulation ABS_X/ABS_Y), touch-single (ABS_X, ABS_Y,
//                                  BTN_TOUCH)
//   press CODE                     a key down and up on the keyboard
//   tap X Y                        a finger down and up on the type-A screen, as its driver reports it
//   tapon SCREEN X Y               the same on one of the three screens
//   drag SCREEN X1 Y1 X2 Y2        a finger down at X1 Y1, twenty steps to X2 Y2 30 ms apart, held
//                                  there 400 ms, lifted
//   down SCREEN X Y                a finger comes down and stays
//   flood SCREEN X Y COUNT         that finger moves COUNT times as fast as it goes, then lifts: a
//                                  reader that is stopped meanwhile overflows its buffer
//   move DX DY / click             mouse motion / the left button down and up
//   quit                           removes every device and ends
// Each command is answered in LOG with "done <command> [what was made]" or "failed <command>: why".
// What a program writes to the keyboard's LEDs comes back on the uinput descriptor and is logged as
// "led <code> <value>".
#include "guesttool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/input.h>
#include <linux/uinput.h>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;
constexpr int kTouchWidth = 30;  // ABS_MT_TOUCH_MAJOR while the finger is down

struct Device {
    const char* name;
    int fd = -1;
};

std::map<std::string, Device> s_devices{{"keyboard", {"guest keyboard"}},
                                        {"mouse", {"guest mouse"}},
                                        {"touch", {"guest touch screen"}},
                                        {"touch-b", {"guest type-B touch screen"}},
                                        {"touch-single", {"guest single-touch screen"}}};
int s_trackingId = 1;
FILE* s_log = nullptr;

void logLine(const std::string& line)
{
    std::fprintf(s_log, "%s\n", line.c_str());
    std::fflush(s_log);
}

bool setBit(int fd, unsigned long request, int bit) { return ioctl(fd, request, bit) == 0; }

bool absAxis(int fd, int code, int maximum)
{
    uinput_abs_setup axis{};
    axis.code = static_cast<uint16_t>(code);
    axis.absinfo.maximum = maximum;
    return setBit(fd, UI_SET_ABSBIT, code) && ioctl(fd, UI_ABS_SETUP, &axis) == 0;
}

// The capabilities of each kind, as the board's devices have them.
bool describe(const std::string& kind, int fd)
{
    bool ok = true;
    if (kind == "keyboard") {
        ok = setBit(fd, UI_SET_EVBIT, EV_KEY) && setBit(fd, UI_SET_EVBIT, EV_LED);
        for (int code = KEY_ESC; ok && code < BTN_MISC; ++code) ok = setBit(fd, UI_SET_KEYBIT, code);
        for (int led : {LED_NUML, LED_CAPSL, LED_SCROLLL}) ok = ok && setBit(fd, UI_SET_LEDBIT, led);
    } else if (kind == "mouse") {
        ok = setBit(fd, UI_SET_EVBIT, EV_KEY) && setBit(fd, UI_SET_EVBIT, EV_REL);
        for (int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) ok = ok && setBit(fd, UI_SET_KEYBIT, button);
        for (int axis : {REL_X, REL_Y, REL_WHEEL}) ok = ok && setBit(fd, UI_SET_RELBIT, axis);
    } else if (kind == "touch-b") {
        ok = setBit(fd, UI_SET_EVBIT, EV_ABS) && setBit(fd, UI_SET_EVBIT, EV_KEY) && setBit(fd, UI_SET_KEYBIT, BTN_TOUCH) &&
             setBit(fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT) && absAxis(fd, ABS_X, kScreenWidth - 1) &&
             absAxis(fd, ABS_Y, kScreenHeight - 1) && absAxis(fd, ABS_MT_SLOT, 9) && absAxis(fd, ABS_MT_TRACKING_ID, 65535) &&
             absAxis(fd, ABS_MT_POSITION_X, kScreenWidth - 1) && absAxis(fd, ABS_MT_POSITION_Y, kScreenHeight - 1);
    } else if (kind == "touch-single") {
        ok = setBit(fd, UI_SET_EVBIT, EV_ABS) && setBit(fd, UI_SET_EVBIT, EV_KEY) && setBit(fd, UI_SET_KEYBIT, BTN_TOUCH) &&
             setBit(fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT) && absAxis(fd, ABS_X, kScreenWidth - 1) &&
             absAxis(fd, ABS_Y, kScreenHeight - 1) && absAxis(fd, ABS_PRESSURE, 255);
    } else {
        ok = setBit(fd, UI_SET_EVBIT, EV_ABS) && setBit(fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT) &&
             absAxis(fd, ABS_MT_TOUCH_MAJOR, 255) && absAxis(fd, ABS_MT_POSITION_X, kScreenWidth - 1) &&
             absAxis(fd, ABS_MT_POSITION_Y, kScreenHeight - 1);
    }
    return ok;
}

std::string plug(const std::string& kind)
{
    Device& device = s_devices.at(kind);
    if (device.fd >= 0) return "already plugged";
    int fd = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("/dev/uinput: ") + std::strerror(errno);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x1d6b;
    setup.id.product = kind == "keyboard" ? 1 : kind == "mouse" ? 2 : kind == "touch" ? 3 : kind == "touch-b" ? 4 : 5;
    std::snprintf(setup.name, sizeof setup.name, "%s", device.name);
    if (!describe(kind, fd) || guest::ioctlRetry(fd, UI_DEV_SETUP, &setup) < 0 ||
        guest::ioctlRetry(fd, UI_DEV_CREATE, nullptr) < 0) {
        std::string why = std::strerror(errno);
        close(fd);
        return "uinput refused the device: " + why;
    }
    device.fd = fd;
    char sysname[64] = {};
    ioctl(fd, UI_GET_SYSNAME(sizeof sysname), sysname);
    std::string node;
    for (int waited = 0; node.empty() && waited < 10000; waited += 50) {
        node = guest::findEventNode(device.name);
        if (node.empty()) guest::sleepMs(50);
    }
    return std::string(sysname) + " " + (node.empty() ? "no event node" : node);
}

std::string unplug(const std::string& kind)
{
    Device& device = s_devices.at(kind);
    if (device.fd < 0) return "not plugged";
    guest::ioctlRetry(device.fd, UI_DEV_DESTROY, nullptr);
    close(device.fd);
    device.fd = -1;
    return {};
}

// Writes the records, then a report; an empty text when the device took them.
std::string report(const std::string& kind, std::vector<input_event> records)
{
    const Device& device = s_devices.at(kind);
    if (device.fd < 0) return kind + " not plugged";
    input_event end{};
    end.type = EV_SYN;
    end.code = SYN_REPORT;
    records.push_back(end);
    const ssize_t bytes = static_cast<ssize_t>(records.size() * sizeof(input_event));
    if (write(device.fd, records.data(), records.size() * sizeof(input_event)) != bytes)
        return std::string("write: ") + std::strerror(errno);
    return {};
}

input_event record(int type, int code, int value)
{
    input_event event{};
    event.type = static_cast<uint16_t>(type);
    event.code = static_cast<uint16_t>(code);
    event.value = value;
    return event;
}

// The touch screen's driver reports a finger as one type-A contact and its lift as a zero width.
std::string tap(int x, int y)
{
    std::string error = report("touch", {record(EV_ABS, ABS_MT_TOUCH_MAJOR, kTouchWidth), record(EV_ABS, ABS_MT_POSITION_X, x),
                                         record(EV_ABS, ABS_MT_POSITION_Y, y), record(EV_SYN, SYN_MT_REPORT, 0)});
    if (!error.empty()) return error;
    guest::sleepMs(100);
    return report("touch", {record(EV_ABS, ABS_MT_TOUCH_MAJOR, 0), record(EV_SYN, SYN_MT_REPORT, 0)});
}

// A finger's report on `screen`, in that screen's protocol: coming down, moving, lifting.
std::string finger(const std::string& screen, const char* what, int x = 0, int y = 0)
{
    const bool down = std::strcmp(what, "down") == 0, up = std::strcmp(what, "up") == 0;
    std::vector<input_event> records;
    if (screen == "touch") {
        if (up) records = {record(EV_ABS, ABS_MT_TOUCH_MAJOR, 0)};
        else records = {record(EV_ABS, ABS_MT_TOUCH_MAJOR, kTouchWidth), record(EV_ABS, ABS_MT_POSITION_X, x),
                        record(EV_ABS, ABS_MT_POSITION_Y, y)};
        records.push_back(record(EV_SYN, SYN_MT_REPORT, 0));
    } else if (screen == "touch-b") {
        if (up) {
            records = {record(EV_ABS, ABS_MT_SLOT, 0), record(EV_ABS, ABS_MT_TRACKING_ID, -1), record(EV_KEY, BTN_TOUCH, 0)};
        } else {
            if (down) records = {record(EV_ABS, ABS_MT_SLOT, 0), record(EV_ABS, ABS_MT_TRACKING_ID, s_trackingId++)};
            records.insert(records.end(), {record(EV_ABS, ABS_MT_POSITION_X, x), record(EV_ABS, ABS_MT_POSITION_Y, y)});
            if (down) records.push_back(record(EV_KEY, BTN_TOUCH, 1));
            records.insert(records.end(), {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y)});
        }
    } else if (screen == "touch-single") {
        if (up) records = {record(EV_KEY, BTN_TOUCH, 0), record(EV_ABS, ABS_PRESSURE, 0)};
        else {
            if (down) records = {record(EV_KEY, BTN_TOUCH, 1), record(EV_ABS, ABS_PRESSURE, 200)};
            records.insert(records.end(), {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y)});
        }
    } else {
        return "no such screen";
    }
    return report(screen, records);
}

std::string tapOn(const std::string& screen, int x, int y)
{
    std::string error = finger(screen, "down", x, y);
    if (!error.empty()) return error;
    guest::sleepMs(100);
    return finger(screen, "up");
}

std::string drag(const std::string& screen, int x1, int y1, int x2, int y2)
{
    constexpr int kSteps = 20;
    std::string error = finger(screen, "down", x1, y1);
    for (int step = 1; step <= kSteps && error.empty(); ++step) {
        guest::sleepMs(30);
        error = finger(screen, "move", x1 + (x2 - x1) * step / kSteps, y1 + (y2 - y1) * step / kSteps);
    }
    if (!error.empty()) return error;
    guest::sleepMs(400);
    return finger(screen, "up");
}

std::string flood(const std::string& screen, int x, int y, int count)
{
    std::string error;
    for (int i = 0; i < count && error.empty(); ++i) error = finger(screen, "move", x + 1 - i % 2, y);
    return error.empty() ? finger(screen, "up") : error;
}

std::string press(const std::string& kind, int code)
{
    std::string error = report(kind, {record(EV_KEY, code, 1)});
    if (!error.empty()) return error;
    guest::sleepMs(50);
    return report(kind, {record(EV_KEY, code, 0)});
}

// Runs one command line; "failed ..." or "done ..." goes to the log.
bool command(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, kind;
    words >> verb;
    std::string error, made;
    if (verb == "plug" || verb == "unplug") {
        words >> kind;
        if (!s_devices.count(kind)) error = "no such device";
        else if (verb == "plug") {
            made = plug(kind);
            if (made.rfind("input", 0) != 0) std::swap(error, made);
        } else {
            error = unplug(kind);
        }
    } else if (verb == "press") {
        int code = -1;
        words >> code;
        error = code > 0 ? press("keyboard", code) : "no key code";
    } else if (verb == "tap") {
        int x = -1, y = -1;
        words >> x >> y;
        error = x >= 0 && y >= 0 ? tap(x, y) : "no position";
    } else if (verb == "tapon") {
        int x = -1, y = -1;
        words >> kind >> x >> y;
        error = x >= 0 && y >= 0 ? tapOn(kind, x, y) : "no position";
    } else if (verb == "drag") {
        int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
        words >> kind >> x1 >> y1 >> x2 >> y2;
        error = y2 >= 0 ? drag(kind, x1, y1, x2, y2) : "no positions";
    } else if (verb == "down") {
        int x = -1, y = -1;
        words >> kind >> x >> y;
        error = y >= 0 ? finger(kind, "down", x, y) : "no position";
    } else if (verb == "flood") {
        int x = -1, y = -1, count = 0;
        words >> kind >> x >> y >> count;
        error = count > 0 ? flood(kind, x, y, count) : "no count";
    } else if (verb == "move") {
        int dx = 0, dy = 0;
        words >> dx >> dy;
        error = report("mouse", {record(EV_REL, REL_X, dx), record(EV_REL, REL_Y, dy)});
    } else if (verb == "click") {
        error = press("mouse", BTN_LEFT);
    } else if (verb == "quit") {
        for (auto& entry : s_devices) unplug(entry.first);
        logLine("done quit");
        return false;
    } else {
        error = "unknown command";
    }
    logLine(error.empty() ? "done " + line + (made.empty() ? "" : " " + made) : "failed " + line + ": " + error);
    return true;
}

// The LED writes that reached the keyboard.
void readLeds(int fd)
{
    input_event events[16];
    ssize_t got;
    while ((got = read(fd, events, sizeof events)) > 0) {
        for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(input_event)); ++i)
            if (events[i].type == EV_LED) logLine("led " + std::to_string(events[i].code) + " " + std::to_string(events[i].value));
    }
}

}  // namespace

int guest::devices(const char* fifo, const char* log)
{
    s_log = std::fopen(log, "a");
    if (!s_log) return fail(log);
    // Read-write: the FIFO stays open between the writers, so no end of file comes.
    int commands = open(fifo, O_RDWR | O_CLOEXEC);
    if (commands < 0) return fail(fifo);
    logLine("ready");
    std::string pending;
    for (;;) {
        pollfd ready[2] = {{commands, POLLIN, 0}, {s_devices.at("keyboard").fd, POLLIN, 0}};
        if (poll(ready, ready[1].fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return fail("poll");
        }
        if (ready[1].fd >= 0 && (ready[1].revents & POLLIN)) readLeds(ready[1].fd);
        if (!(ready[0].revents & POLLIN)) continue;
        char buffer[512];
        ssize_t got = read(commands, buffer, sizeof buffer);
        if (got <= 0) continue;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && !command(line)) return 0;
        }
    }
}
