// guesttool devices FIFO LOG: the operator's input devices, made with uinput and driven by command
// lines written to FIFO (one at a time; the caller waits for the answer in LOG):
//   plug keyboard|mouse|touch      creates the device (a keyboard with three LEDs, a relative mouse
//   unplug keyboard|mouse|touch    with three buttons, a type-A multi-touch screen of 800x480)
//   press CODE                     a key down and up on the keyboard
//   tap X Y                        a finger down and up on the touch screen, as its driver reports it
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

std::map<std::string, Device> s_devices{
    {"keyboard", {"guest keyboard"}}, {"mouse", {"guest mouse"}}, {"touch", {"guest touch screen"}}};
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
    setup.id.product = kind == "keyboard" ? 1 : kind == "mouse" ? 2 : 3;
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
