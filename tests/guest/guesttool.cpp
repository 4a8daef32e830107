// guesttool: the guest tests' helper, built static for the device. It plays the parts that busybox
// cannot (a datagram sender, the operator's input devices, the other end of the sound loopback, the
// flash driver's variables) and shows the kernel facts that the programs rely on, straight from the
// real drivers:
//   guesttool send SOCKET DELAY_MS   each line of standard input as one datagram to SOCKET
//   guesttool fb [NODE]              the framebuffer's geometry and pixel layout (/dev/fb0 by default)
//   guesttool fb16 NODE, guesttool fbgrab NODE FILE   a 16-bit screen (guesttool_fb16.cpp)
//   guesttool evdev                  the size of an input record, read back through uinput and evdev
//   guesttool vivid WIDTH HEIGHT     the capture format the camera driver makes of WIDTHxHEIGHT
//   guesttool vividframe FILE        one frame as the camera test gets it (320x240 asked), the
//                                    driver set to one frame a second and no text over the picture
//   guesttool console                the mode of the text console (text or graphics)
//   guesttool peek ADDRESS COUNT     COUNT bytes of physical memory (/dev/mem), in hexadecimal
//   guesttool poke ADDRESS BYTE...   writes bytes to physical memory
//   guesttool devices FIFO LOG       input devices driven by commands (guesttool_input.cpp)
//   guesttool flashenv FILE LOG      the flash driver's boot variables (guesttool_flashenv.cpp)
//   guesttool touchdriver LOG        the touch driver's calibration node (guesttool_touchdriver.cpp)
//   guesttool loopback FILE SECONDS  the other end of the sound loopback (guesttool_audio.cpp)
//   guesttool countingrun FILE, guesttool repeatedrun FILE N RECORDING   what the loopback carried
// Prints its findings; exit status 0 when the conversation with the driver worked.
#include "guesttool.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <linux/fb.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/uinput.h>
#include <linux/videodev2.h>

using guest::fail;
using guest::ioctlRetry;
using guest::sleepMs;

int guest::fail(const char* what)
{
    std::printf("guesttool: %s: %s\n", what, std::strerror(errno));
    return 1;
}

void guest::sleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int guest::ioctlRetry(int fd, unsigned long request, void* argument)
{
    int result;
    do result = ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

std::string guest::findEventNode(const char* name)
{
    std::string found;
    DIR* dir = opendir("/dev/input");
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        std::string path = std::string("/dev/input/") + entry->d_name;
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        char deviceName[256] = {};
        if (ioctlRetry(fd, EVIOCGNAME(sizeof deviceName), deviceName) >= 0 && std::strcmp(deviceName, name) == 0)
            found = path;
        close(fd);
    }
    closedir(dir);
    return found;
}

namespace {

// kiosker may still be starting: the socket is waited for, up to 60 s.
int send(const char* path, long delayMs)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (fd < 0) return fail("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    char line[2048];
    bool first = true;
    while (std::fgets(line, sizeof line, stdin)) {
        size_t length = std::strcspn(line, "\n");
        if (!first) sleepMs(delayMs);
        first = false;
        for (int waited = 0;; waited += 100) {
            if (sendto(fd, line, length, 0, reinterpret_cast<sockaddr*>(&address), sizeof address) >= 0) break;
            if ((errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN) || waited >= 60000) return fail("sendto");
            sleepMs(100);
        }
    }
    close(fd);
    return 0;
}

}  // namespace

int guest::openFramebuffer(const char* node, int flags, fb_var_screeninfo& var, fb_fix_screeninfo& fix)
{
    const int fd = open(node, flags);
    if (fd < 0) {
        fail(node);
        return -1;
    }
    const char* refused = ioctlRetry(fd, FBIOGET_VSCREENINFO, &var) < 0   ? "FBIOGET_VSCREENINFO"
                          : ioctlRetry(fd, FBIOGET_FSCREENINFO, &fix) < 0 ? "FBIOGET_FSCREENINFO"
                                                                           : nullptr;
    if (!refused) return fd;
    fail(refused);
    close(fd);
    return -1;
}

int guest::framebuffer(const char* node)
{
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    const int fd = openFramebuffer(node, O_RDWR, var, fix);
    if (fd < 0) return 1;
    const char* name = std::strrchr(node, '/');
    std::printf("%s id=%.16s %ux%u virtual=%ux%u offset=%u,%u bpp=%u line_length=%u smem_len=%u "
                "red=%u/%u green=%u/%u blue=%u/%u transp=%u/%u\n",
                name ? name + 1 : node, fix.id, var.xres, var.yres, var.xres_virtual, var.yres_virtual, var.xoffset, var.yoffset,
                var.bits_per_pixel, fix.line_length, fix.smem_len, var.red.offset, var.red.length,
                var.green.offset, var.green.length, var.blue.offset, var.blue.length, var.transp.offset,
                var.transp.length);
    close(fd);
    return 0;
}

namespace {

int evdev()
{
    const char* name = "guesttool keyboard";
    int uinput = open("/dev/uinput", O_WRONLY);
    if (uinput < 0) return fail("/dev/uinput");
    ioctl(uinput, UI_SET_EVBIT, EV_KEY);
    ioctl(uinput, UI_SET_KEYBIT, KEY_A);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::snprintf(setup.name, sizeof setup.name, "%s", name);
    if (ioctlRetry(uinput, UI_DEV_SETUP, &setup) < 0) return fail("UI_DEV_SETUP");
    if (ioctlRetry(uinput, UI_DEV_CREATE, nullptr) < 0) return fail("UI_DEV_CREATE");
    std::string node;
    for (int waited = 0; node.empty() && waited < 10000; waited += 50) {
        node = guest::findEventNode(name);
        if (node.empty()) sleepMs(50);
    }
    if (node.empty()) return fail("no event node for the uinput device");
    int events = open(node.c_str(), O_RDONLY | O_NONBLOCK);
    if (events < 0) return fail(node.c_str());
    input_event records[2]{};
    records[0].type = EV_KEY;
    records[0].code = KEY_A;
    records[0].value = 1;
    records[1].type = EV_SYN;
    records[1].code = SYN_REPORT;
    if (write(uinput, records, sizeof records) != static_cast<ssize_t>(sizeof records)) return fail("write uinput");
    pollfd ready{events, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return fail("nothing to read from the event node");
    char buffer[256];
    ssize_t got = read(events, buffer, sizeof buffer);
    if (got < 0) return fail("read event node");
    input_event first{};
    std::memcpy(&first, buffer, sizeof first);
    std::printf("input_event=%zu bytes; %s gave %zd bytes, first record type=%u code=%u value=%d\n",
                sizeof(input_event), node.c_str(), got, first.type, first.code, first.value);
    ioctlRetry(uinput, UI_DEV_DESTROY, nullptr);
    close(events);
    close(uinput);
    return 0;
}

int vivid(unsigned width, unsigned height)
{
    int fd = open("/dev/video0", O_RDWR);
    if (fd < 0) return fail("/dev/video0");
    v4l2_capability capability{};
    if (ioctlRetry(fd, VIDIOC_QUERYCAP, &capability) < 0) return fail("VIDIOC_QUERYCAP");
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (ioctlRetry(fd, VIDIOC_S_FMT, &format) < 0) return fail("VIDIOC_S_FMT");
    std::printf("%s asked %ux%u got %ux%u bytesperline=%u sizeimage=%u\n", capability.driver, width, height,
                format.fmt.pix.width, format.fmt.pix.height, format.fmt.pix.bytesperline, format.fmt.pix.sizeimage);
    close(fd);
    return 0;
}

// The id of vivid's control named `name` and the index of its menu item `item`; false when absent.
bool findMenuControl(int fd, const char* name, const char* item, uint32_t& id, int& index)
{
    v4l2_queryctrl control{};
    control.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (ioctlRetry(fd, VIDIOC_QUERYCTRL, &control) == 0) {
        if (std::strcmp(reinterpret_cast<const char*>(control.name), name) == 0) {
            for (int i = control.minimum; i <= control.maximum; ++i) {
                v4l2_querymenu menu{};
                menu.id = control.id;
                menu.index = static_cast<uint32_t>(i);
                if (ioctlRetry(fd, VIDIOC_QUERYMENU, &menu) == 0 &&
                    std::strcmp(reinterpret_cast<const char*>(menu.name), item) == 0) {
                    id = control.id;
                    index = i;
                    return true;
                }
            }
            return false;
        }
        control.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return false;
}

// The driver keeps its frame interval and controls between openings: the camera test, which sets
// neither, then gets a still picture, once a second.
int vividFrame(const char* path)
{
    int fd = open("/dev/video0", O_RDWR);
    if (fd < 0) return fail("/dev/video0");
    uint32_t osd = 0;
    int none = 0;
    if (!findMenuControl(fd, "OSD Text Mode", "None", osd, none)) return fail("no control \"OSD Text Mode\" with \"None\"");
    v4l2_control noText{osd, none};
    if (ioctlRetry(fd, VIDIOC_S_CTRL, &noText) < 0) return fail("VIDIOC_S_CTRL");
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = 320;
    format.fmt.pix.height = 240;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    if (ioctlRetry(fd, VIDIOC_S_FMT, &format) < 0) return fail("VIDIOC_S_FMT");
    v4l2_streamparm rate{};
    rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rate.parm.capture.timeperframe = {1, 1};
    if (ioctlRetry(fd, VIDIOC_S_PARM, &rate) < 0) return fail("VIDIOC_S_PARM");
    std::vector<uint8_t> frame(format.fmt.pix.sizeimage);
    ssize_t got;
    do got = read(fd, frame.data(), frame.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) return fail("read /dev/video0");
    FILE* out = std::fopen(path, "wb");
    if (!out || std::fwrite(frame.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) return fail(path);
    std::fclose(out);
    std::printf("vivid frame %ux%u bytesperline=%u, %zd bytes; %u/%u s a frame\n", format.fmt.pix.width, format.fmt.pix.height,
                format.fmt.pix.bytesperline, got, rate.parm.capture.timeperframe.numerator,
                rate.parm.capture.timeperframe.denominator);
    close(fd);
    return 0;
}

int console()
{
    int fd = open("/dev/tty0", O_RDONLY);
    if (fd < 0) return fail("/dev/tty0");
    int mode = -1;
    if (ioctlRetry(fd, KDGETMODE, &mode) < 0) return fail("KDGETMODE");
    std::printf("console mode %s\n", mode == KD_GRAPHICS ? "graphics" : mode == KD_TEXT ? "text" : "other");
    close(fd);
    return 0;
}

// Physical memory at `address`, `count` bytes of it, mapped through /dev/mem.
uint8_t* mapPhysical(unsigned long address, size_t count, int& fd, size_t& length)
{
    fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (fd < 0) return nullptr;
    const unsigned long page = address & ~0xfffUL;
    length = address - page + count;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(page));
    return map == MAP_FAILED ? nullptr : static_cast<uint8_t*>(map) + (address - page);
}

int peek(unsigned long address, size_t count)
{
    int fd;
    size_t length;
    volatile uint8_t* bytes = mapPhysical(address, count, fd, length);
    if (!bytes) return fail("/dev/mem");
    for (size_t i = 0; i < count; ++i) std::printf("%s%02x", i ? " " : "", bytes[i]);
    std::printf("\n");
    return 0;
}

int poke(unsigned long address, int count, char** values)
{
    int fd;
    size_t length;
    volatile uint8_t* bytes = mapPhysical(address, static_cast<size_t>(count), fd, length);
    if (!bytes) return fail("/dev/mem");
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(std::strtoul(values[i], nullptr, 16));
    return 0;
}

int usage()
{
    std::printf("usage: guesttool send SOCKET DELAY_MS | fb [NODE] | fb16 NODE | fbgrab NODE FILE | evdev | vivid WIDTH HEIGHT | vividframe FILE | console |\n"
                "  peek ADDRESS COUNT | poke ADDRESS BYTE... | devices FIFO LOG | flashenv FILE LOG | touchdriver LOG |\n"
                "  loopback FILE SECONDS | countingrun FILE | repeatedrun FILE N RECORDING\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "send" && argc == 4) return send(argv[2], std::atol(argv[3]));
    if (command == "fb" && argc <= 3) return guest::framebuffer(argc == 3 ? argv[2] : "/dev/fb0");
    if (command == "fb16" && argc == 3) return guest::framebuffer16(argv[2]);
    if (command == "fbgrab" && argc == 4) return guest::grabFramebuffer(argv[2], argv[3]);
    if (command == "evdev" && argc == 2) return evdev();
    if (command == "console" && argc == 2) return console();
    if (command == "vivid" && argc == 4) return vivid(std::atoi(argv[2]), std::atoi(argv[3]));
    if (command == "vividframe" && argc == 3) return vividFrame(argv[2]);
    if (command == "peek" && argc == 4) return peek(std::strtoul(argv[2], nullptr, 0), std::strtoul(argv[3], nullptr, 0));
    if (command == "poke" && argc >= 4) return poke(std::strtoul(argv[2], nullptr, 0), argc - 3, argv + 3);
    if (command == "devices" && argc == 4) return guest::devices(argv[2], argv[3]);
    if (command == "flashenv" && argc == 4) return guest::flashEnv(argv[2], argv[3]);
    if (command == "touchdriver" && argc == 3) return guest::touchDriver(argv[2]);
    if (command == "loopback" && argc == 4) return guest::loopback(argv[2], std::atol(argv[3]));
    if (command == "countingrun" && argc == 3) return guest::countingRun(argv[2]);
    if (command == "repeatedrun" && argc == 5) return guest::repeatedRun(argv[2], std::atoi(argv[3]), argv[4]);
    return usage();
}
