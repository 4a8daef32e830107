/*
 * Opens the input event nodes and keeps them in two places, the one touch descriptor and a table
 * of 16 slots, with -1 for closed in both. A capability query decides where a device belongs. A
 * kept descriptor comes in through watch() and leaves through release(), so its loop registration,
 * decoding state and open node begin and end together. Records of all devices meet in one sink and
 * one pointer state, which eventInit centres again. The key maps are set up before the first
 * rescan.
 */
#include "input/evdev.h"

#include "input/keys.h"
#include "input/listeners.h"
#include "input/records.h"
#include "input/source.h"
#include "lumo/display.h"
#include "lumo/guirt.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>

namespace {

// Read-write (the LEDs are written), never blocking the one thread, never inherited by a command.
constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr size_t kNameBytes = 64;  // EVIOCGNAME(63) into a zeroed buffer: the name always ends

class LinuxEventReadHandler : public InputSource {
public:
    using InputSource::InputSource;

protected:
    void deviceGone(int fd) override;
};

std::array<int, kEventSlots> closedSlots()
{
    std::array<int, kEventSlots> slots;
    // Descriptor 0 is a valid one, so a table of zeros would read as 16 open slots and the first
    // eventClose would close descriptor 0.
    slots.fill(-1);
    return slots;
}

int s_touchFd = -1;
bool s_eventInited = false;
std::array<int, kEventSlots> s_eventFd = closedSlots();

PointerState s_pointer;
LinuxEventMouse s_eventMouse;
// Statics of one file are constructed from top to bottom, so the sink stands after the mouse, and
// the handler after the sink and the pointer state it is given.
LayerSink s_sink{s_eventMouse, [](const KeyInput& key) { translateKeyEvent(key); }};
LinuxEventReadHandler s_linuxEventHandler{s_sink, s_pointer};

// Registers `fd`, a device of this touch protocol (or none), with the read handler; false without a
// running loop.
bool watch(int fd, TouchProtocol touch)
{
    GuiRT* rt = GuiRT::instance();
    // On false the descriptor is still the caller's to close. The decoding state is added only
    // once the loop has taken the descriptor, so a refusal leaves nothing to undo.
    if (!rt || rt->msgLoop().registerHandler(fd, &s_linuxEventHandler) != 0) return false;
    s_linuxEventHandler.addDevice(fd, touch);
    return true;
}

// Stops watching `fd` and closes it.
void release(int fd)
{
    // Closing comes last: the kernel gives a closed number to the next open, which could then meet
    // the old registration or decoding state.
    if (GuiRT* rt = GuiRT::instance()) rt->msgLoop().unregisterHandler(fd);
    s_linuxEventHandler.removeDevice(fd);
    sysio::close(fd);
}

std::string slotPath(int index) { return devroot::path(("/dev/input/event" + std::to_string(index)).c_str()); }

// The capability bits of event type `type` (0: the event types themselves), zeroed when the query fails.
template <size_t N>
void queryBits(int fd, int type, uint8_t (&bits)[N])
{
    // The kernel writes no more than the length of its own bitmap, so the bytes behind it must be
    // zero beforehand.
    std::memset(bits, 0, N);
    if (sysio::ioctl(fd, EVIOCGBIT(type, N), bits) < 0) std::memset(bits, 0, N);
}

void queryName(int fd, char (&name)[kNameBytes])
{
    std::memset(name, 0, sizeof name);
    if (sysio::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0) std::memset(name, 0, sizeof name);
}

// Runs once, at the first eventInit or eventTerm.
void setUpOnce()
{
    if (s_eventInited) return;
    s_eventInited = true;
    // setDefaultMap clears the whole map, so the overrides that setCustomizedMap writes into it
    // must come afterwards.
    setDefaultMap();
    setShiftMap();
    setCustomizedMap();
    s_eventMouse.setStatus(1);
}

void LinuxEventReadHandler::deviceGone(int fd)
{
    // The descriptor is closed by way of its owner, the touch screen or a slot, so that the
    // owner's entry becomes -1 too. One that neither holds changes nothing.
    std::printf("[Linux Event] fd = %d is gone\n", fd);
    if (fd == s_touchFd) {
        closeEventTouchScreen();
        return;
    }
    for (int index = 0; index < kEventSlots; ++index)
        if (s_eventFd[index] == fd) eventClose(index);
}

}  // namespace

int LinuxEventMouse::open(const char*)
{
    std::puts("Linux Event mouse adapter open");
    return 0;
}

bool hasCapabilityBit(const uint8_t* bits, size_t bytes, int bit)
{
    // ABS_MT_POSITION_X is 53, so it is bit 5 of byte 6. A bit behind the buffer counts as not
    // set. The negative test is needed by itself: -1 / 8 is 0, which passes the length test and
    // would lead to a shift by -1.
    return bit >= 0 && static_cast<size_t>(bit / 8) < bytes && (bits[bit / 8] >> (bit % 8)) & 1;
}

bool isMultiTouchScreen(const uint8_t* absBits, size_t bytes)
{
    return hasCapabilityBit(absBits, bytes, ABS_MT_TOUCH_MAJOR) && hasCapabilityBit(absBits, bytes, ABS_MT_POSITION_X) &&
           hasCapabilityBit(absBits, bytes, ABS_MT_POSITION_Y);
}

TouchProtocol touchProtocolOf(const uint8_t* absBits, size_t absBytes, const uint8_t* keyBits, size_t keyBytes)
{
    auto abs = [&](int axis) { return hasCapabilityBit(absBits, absBytes, axis); };
    auto key = [&](int code) { return hasCapabilityBit(keyBits, keyBytes, code); };
    const bool mtPositions = abs(ABS_MT_POSITION_X) && abs(ABS_MT_POSITION_Y);
    // A screen with slots may report ABS_MT_TOUCH_MAJOR as well and would then pass the type-A
    // test too, so type B is asked first.
    if (mtPositions && abs(ABS_MT_SLOT) && abs(ABS_MT_TRACKING_ID)) return TouchProtocol::MultiTouchB;
    if (isMultiTouchScreen(absBits, absBytes)) return TouchProtocol::MultiTouchA;
    // A pen tablet reports the same axes and BTN_TOUCH, and its pen besides.
    if (!mtPositions && abs(ABS_X) && abs(ABS_Y) && key(BTN_TOUCH) && !key(BTN_TOOL_PEN)) return TouchProtocol::SingleTouch;
    return TouchProtocol::None;
}

// REL_X is 0 and REL_Y is 1, so the mask is 3 and either axis is enough. REL_WHEEL is 8, in the
// next byte, so a wheel alone makes no mouse.
bool isPointerMouse(uint8_t relBits) { return relBits & ((1u << REL_X) | (1u << REL_Y)); }

TouchProtocol touchProtocol(int fd)
{
    if (fd < 0) return TouchProtocol::None;
    // Eight bytes hold axes 0 to 63, enough for the highest one asked about, ABS_MT_TRACKING_ID
    // (57).
    uint8_t absBits[8];
    uint8_t keyBits[KEY_MAX / 8 + 1];
    queryBits(fd, EV_ABS, absBits);
    queryBits(fd, EV_KEY, keyBits);
    return touchProtocolOf(absBits, sizeof absBits, keyBits, sizeof keyBits);
}

int isTouchDevice(int fd) { return touchProtocol(fd) != TouchProtocol::None ? 0 : -1; }

int initEventTouchScreen()
{
    // open_device closes the old screen only when it has found a new one; without this call a scan
    // that finds none would keep the old descriptor.
    closeEventTouchScreen();
    scan_dir(devroot::path("/dev/input").c_str());
    return 0;
}

int closeEventTouchScreen()
{
    if (s_touchFd >= 0) release(s_touchFd);
    s_touchFd = -1;
    return 0;
}

int scan_dir(const char* dir)
{
    DIR* listing = opendir(dir);
    if (!listing) return -1;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::string path = std::string(dir) + "/" + entry->d_name;
        // A refused entry does not end the scan. A subdirectory such as by-id cannot be opened
        // read-write and is passed over in the same way.
        if (open_device(path.c_str()) == 0) break;
    }
    closedir(listing);
    return 0;
}

int open_device(const char* path)
{
    int fd = sysio::open(path, kOpenFlags);
    if (fd < 0) {
        std::printf("[--I] could not open %s, %s\n", path, std::strerror(errno));
        return -1;
    }
    const TouchProtocol touch = touchProtocol(fd);
    if (touch == TouchProtocol::None) {
        sysio::close(fd);
        return -1;
    }
    std::printf("[--I]open %s Two TouchScreen event.\n", path);
    // The old screen goes first, so when watch then fails, s_touchFd stays -1 and no touch screen
    // is open.
    closeEventTouchScreen();
    if (!watch(fd, touch)) {
        sysio::close(fd);
        return -1;
    }
    s_touchFd = fd;
    return 0;
}

int eventInit()
{
    setUpOnce();
    // Must come before the first eventOpen: the mouse test clears its result here, and eventInfo
    // may announce a mouse for any slot in the loop.
    announceInput(&InputListener::scanStarted);
    bool anyOpened = false;
    for (int index = 0; index < kEventSlots; ++index) {
        if (eventOpen(index) == 0) anyOpened = true;
        eventInfo(index);
    }
    // The LEDs below repeat the state that KeyLocks starts with, Num Lock on and Caps Lock off.
    // They come after the loop because setKeyLed reaches open slots only.
    resetKeyLocks();
    setKeyLed(LED_NUML, 1);
    setKeyLed(LED_CAPSL, 0);
    setKeyLed(LED_SCROLLL, 0);
    s_pointer.screenWidth = Display::getParam(Display::WIDTH);
    s_pointer.screenHeight = Display::getParam(Display::HEIGHT);
    // Integer halves: a screen of 1280 by 800 puts the pointer at 640, 400.
    s_pointer.mouseX = s_pointer.screenWidth / 2;
    s_pointer.mouseY = s_pointer.screenHeight / 2;
    announceInput(&InputListener::scanEnded);
    return anyOpened ? 0 : -1;
}

int eventTerm()
{
    setUpOnce();
    for (int index = 0; index < kEventSlots; ++index) eventClose(index);
    return 0;
}

int eventOpen(int index)
{
    // Clamped, not refused: 20 means event15, whose slot is closed and opened again. eventClose
    // and eventInfo ignore such an index instead.
    index = std::clamp(index, 0, kEventSlots - 1);
    eventClose(index);
    std::string path = slotPath(index);
    int fd = sysio::open(path.c_str(), kOpenFlags);
    if (fd < 0) return -1;
    std::printf("[Linux Event] open \"%s\", fd = %d\n", path.c_str(), fd);
    // Touch screens are read through the touch screen's own descriptor only.
    if (isTouchDevice(fd) == 0) {
        sysio::close(fd);
        return 0;
    }
    if (!watch(fd, TouchProtocol::None)) {
        sysio::close(fd);
        return -1;
    }
    s_eventFd[index] = fd;
    return 0;
}

int eventClose(int index)
{
    if (index < 0 || index >= kEventSlots || s_eventFd[index] < 0) return 0;
    release(s_eventFd[index]);
    // Makes a second close do nothing; with the old number left here it would hit whatever had
    // been given that number since.
    s_eventFd[index] = -1;
    return 0;
}

int eventInfo(int index)
{
    if (index < 0 || index >= kEventSlots || s_eventFd[index] < 0) return 0;
    const int fd = s_eventFd[index];
    char name[kNameBytes];
    queryName(fd, name);
    std::printf("[Linux Event] name: [%s]\n", name);

    // Four bytes hold event types 0 to 31, the whole range (EV_MAX is 31).
    uint8_t types[4];
    queryBits(fd, 0, types);
    std::printf("[Linux Event] cap: %s|%s|%s\n", hasCapabilityBit(types, sizeof types, EV_KEY) ? "EV_KEY" : "",
                hasCapabilityBit(types, sizeof types, EV_ABS) ? "EV_ABS" : "",
                hasCapabilityBit(types, sizeof types, EV_REL) ? "EV_REL" : "");

    uint8_t relBits[1];
    queryBits(fd, EV_REL, relBits);
    const bool mouse = isPointerMouse(relBits[0]);
    if (mouse) announceInput(&InputListener::pointerDeviceFound);
    std::printf("[Linux Event] is pointer mouse? %s.\n", mouse ? "yes" : "no");
    return 0;
}

int eventexist(const char* name)
{
    for (int fd : s_eventFd) {
        if (fd < 0) continue;
        char deviceName[kNameBytes];
        // At most 63 characters are read, so a device with a longer name is found only by its
        // first 63.
        queryName(fd, deviceName);
        if (std::strcmp(deviceName, name) == 0) return 1;
    }
    return 0;
}

int setKeyLed(int led, int value)
{
    uint8_t record[kInputRecordSize];
    encodeRecord(InputRecord{EV_LED, static_cast<uint16_t>(led), value}, record);
    for (int fd : s_eventFd) {
        // A keyboard without LEDs refuses the record: nothing to do about it.
        if (fd >= 0) (void)sysio::write(fd, record, sizeof record);
    }
    return 0;
}

int touchScreenFd() { return s_touchFd; }

int eventSlotFd(int index) { return index >= 0 && index < kEventSlots ? s_eventFd[index] : -1; }
